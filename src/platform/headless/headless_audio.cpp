// The headless sound device: the mixer rendered for exactly the frames the clock passed, kept as one
// recording of the whole run and written at exit as a WAV file.
//
// The recording counts frames from time 0 at the device's rate, the rate of the first format accepted
// (before one is, the time passed is kept and turned into silence at that rate once it is known). A
// later format of another rate goes on at its own rate from the time it is set. While the device is
// closed or has no format, the mixer renders silence.
//
// The file: a canonical 44-byte header, then the frames.
//   0  "RIFF", u32 36 + data bytes, "WAVE"
//   12 "fmt ", u32 16, u16 1 (PCM), u16 2 channels, u32 rate, u32 rate * 4, u16 4, u16 16
//   36 "data", u32 data bytes, then s16 left, s16 right per frame, little-endian
#include <algorithm>
#include <bit>
#include <cstdio>
#include <mutex>

#include "platform/headless/headless_control.h"
#include "platform/headless/headless_internal.h"
#include "platform/os_audio_internal.h"

namespace {

constexpr uint32_t default_rate = 44100;

// Guards everything below; taken before the mixer's lock.
std::mutex lock;
bool fail_open = false;
std::vector<os_audio_format> refused;
uint64_t rendered_ms = 0;  // passed time the recording reaches
uint32_t rate = 0;         // 0 until a format is accepted
uint64_t base_ms = 0, base_frames = 0;
std::vector<int16_t> recording;
std::string wav_path;
// Off in a program run without a WAV file: the mix is still rendered (cursors move), then dropped.
bool keep = true;
uint64_t dropped_frames = 0;
std::vector<int16_t> scratch;

bool same_format(const os_audio_format& a, const os_audio_format& b) {
    return a.rate == b.rate && a.channels == b.channels && a.bits == b.bits;
}

// Renders the recording up to rendered_ms at the rate.
uint64_t frames_recorded() { return recording.size() / 2 + dropped_frames; }

void render_due() {
    if (rate == 0) return;
    const uint64_t due = base_frames + (rendered_ms - base_ms) * rate / 1000;
    const uint64_t have = frames_recorded();
    if (due <= have) return;
    if (keep) {
        recording.resize(std::size_t(due) * 2);
        os_audio_mix(recording.data() + (have - dropped_frames) * 2, uint32_t(due - have));
        return;
    }
    for (uint64_t left = due - have; left > 0;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(left, 4096));
        scratch.resize(std::size_t(n) * 2);
        os_audio_mix(scratch.data(), n);
        left -= n;
    }
    dropped_frames = due;
}

bool h_open() {
    std::lock_guard guard(lock);
    return !fail_open;
}

bool h_set_format(const os_audio_format& format) {
    std::lock_guard guard(lock);
    for (const os_audio_format& f : refused)
        if (same_format(f, format)) return false;
    if (rate == 0) {
        // The time passed so far was silence; it becomes frames now.
        rate = format.rate;
        if (keep)
            recording.assign(std::size_t(rendered_ms * rate / 1000) * 2, 0);
        else
            dropped_frames = rendered_ms * rate / 1000;
    } else if (format.rate != rate) {
        base_ms = rendered_ms;
        base_frames = frames_recorded();
        rate = format.rate;
    }
    return true;
}

void h_close() {}

const os_audio_backend headless_audio_backend = {h_open, h_set_format, h_close};

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put_tag(std::vector<uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

void headless_audio_install() { os_audio_install(&headless_audio_backend); }

void headless_audio_render_to(uint64_t elapsed_ms) {
    std::lock_guard guard(lock);
    rendered_ms = std::max(rendered_ms, elapsed_ms);
    render_due();
}

void headless_audio_reset() {
    {
        std::lock_guard guard(lock);
        fail_open = false;
        refused.clear();
        rendered_ms = 0;
        rate = 0;
        base_ms = base_frames = 0;
        recording.clear();
        recording.shrink_to_fit();
        dropped_frames = 0;
        keep = true;
        wav_path.clear();
    }
    headless_audio_install();
}

void headless_audio_exiting() {
    std::lock_guard guard(lock);
    if (wav_path.empty()) return;
    if (rate == 0) {
        rate = default_rate;
        render_due();
    }
    if (!headless_write_wav(recording, rate, wav_path))
        std::fprintf(stderr, "brivel: BRIVEL_HEADLESS_AUDIO: %s cannot be written\n", wav_path.c_str());
}

bool headless_write_wav(const std::vector<int16_t>& stereo, uint32_t rate_hz, const std::string& path) {
    // A RIFF size field holds at most 4 GiB; a longer run keeps its first frames.
    const std::size_t max_samples = (0xFFFFFFFFu - 36) / 2 & ~std::size_t(1);
    const std::size_t samples = std::min(stereo.size() & ~std::size_t(1), max_samples);
    const uint32_t data_bytes = uint32_t(samples * 2);
    std::vector<uint8_t> header;
    put_tag(header, "RIFF");
    put32(header, 36 + data_bytes);
    put_tag(header, "WAVE");
    put_tag(header, "fmt ");
    put32(header, 16);
    put16(header, 1);
    put16(header, 2);
    put32(header, rate_hz);
    put32(header, rate_hz * 4);
    put16(header, 4);
    put16(header, 16);
    put_tag(header, "data");
    put32(header, data_bytes);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    // Samples are written as the little-endian host holds them.
    static_assert(std::endian::native == std::endian::little);
    if (ok && samples) ok = std::fwrite(stereo.data(), 2, samples, f) == samples;
    return std::fclose(f) == 0 && ok;
}

void headless_audio_set_wav_path(const std::string& path) {
    std::lock_guard guard(lock);
    wav_path = path;
}

void headless_audio_keep_recording(bool on) {
    std::lock_guard guard(lock);
    keep = on;
}

void headless_audio_fail_open(bool fail) {
    std::lock_guard guard(lock);
    fail_open = fail;
}

void headless_audio_refuse_formats(std::vector<os_audio_format> formats) {
    std::lock_guard guard(lock);
    refused = std::move(formats);
}

void headless_audio_fail_locks(bool fail) { os_audio_fail_locks(fail); }
void headless_audio_fail_positions(bool fail) { os_audio_fail_positions(fail); }

std::optional<os_audio_buffer_state> headless_audio_buffer(os_audio_buffer buffer) {
    return os_audio_buffer_state_of(buffer);
}

uint32_t headless_audio_rate() {
    std::lock_guard guard(lock);
    return rate;
}

std::vector<int16_t> headless_audio_mix() {
    std::lock_guard guard(lock);
    return recording;
}
