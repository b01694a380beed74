// The software mixer behind os_audio.h, common code of both backends.
//
// A buffer's play position is a frame index with 32 fraction bits. Each output frame takes the
// buffer's two frames around the position, interpolates linearly (15 fraction bits), scales each
// side by its gain and adds into a 32-bit sum per channel; the sums are clamped to 16 bits last, so
// any number of buffers saturates once. The frame after a buffer's last is its first while it loops
// and silence otherwise. A single play that passes its end stops with its cursor back at 0, so Play
// starts it again from the start.
//
// Locks hand out a copy of the range (taken under the mixer's lock) and Unlock copies it back under
// the lock, so a writer never touches memory the mixing thread is reading.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/os_audio_internal.h"

namespace {

constexpr int32_t attenuation_min = -10000;
constexpr int32_t pan_limit = 10000;
constexpr uint32_t rate_min = 100, rate_max = 200000;
// Buffers and their rates are bounded so that a position plus a step never leaves 64 bits.
constexpr uint32_t buffer_size_max = 0x0FFFFFFF;
constexpr uint32_t buffer_rate_max = 1000000;
constexpr uint32_t mix_chunk_frames = 1024;

struct lock_record {
    os_audio_buffer buffer;
    uint32_t offset;
    uint32_t first, second;  // sizes of the two regions
    std::unique_ptr<uint8_t[]> copy;
};

struct free_words {
    void operator()(int16_t* p) const { std::free(p); }
};

struct mix_buffer {
    os_audio_format format;
    uint32_t size;    // bytes
    uint32_t block;   // bytes per frame
    uint32_t frames;  // size / block
    // The bytes, held as 16-bit words so that 16-bit samples are read as what they are.
    std::unique_ptr<int16_t[], free_words> words;
    uint64_t position = 0;  // frame << 32 | fraction
    bool playing = false, looping = false;
    int32_t volume = 0, pan = 0;
    uint32_t frequency = 0;
    int32_t gain_left = 1 << 16, gain_right = 1 << 16;

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.get()); }
};

const os_audio_backend* backend = nullptr;

// Serialises open, close and set_format; taken before mixer_lock.
std::mutex device_lock;
// Guards everything below.
std::mutex mixer_lock;
bool device_open = false;
os_audio_format device_format{};
std::map<os_audio_buffer, mix_buffer> buffers;
// Every lock not yet unlocked, by its copy. A lock outlives its buffer: a buffer released (or the
// device closed) between a lock and its unlock leaves the copy writable, and the unlock frees it.
std::map<const uint8_t*, lock_record> open_locks;
// Never reset, so an id is never given twice in a run.
os_audio_buffer next_buffer_id = 1;
bool fail_locks = false, fail_positions = false;
std::vector<int32_t> sums;

bool format_valid(const os_audio_format& f, uint32_t lo, uint32_t hi) {
    return (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) && f.rate >= lo && f.rate <= hi;
}

mix_buffer* find_buffer(os_audio_buffer id) {
    auto it = buffers.find(id);
    return it == buffers.end() ? nullptr : &it->second;
}

// Runs f on the buffer under the mixer's lock: false when there is no such buffer or f says so.
template <class F>
bool with_buffer(os_audio_buffer id, F f) {
    std::lock_guard guard(mixer_lock);
    mix_buffer* b = find_buffer(id);
    return b && f(*b);
}

void update_gains(mix_buffer& b) {
    b.gain_left = os_audio_gain_q16(b.volume + std::min(0, -b.pan));
    b.gain_right = os_audio_gain_q16(b.volume + std::min(0, b.pan));
}

// One frame of a buffer as two signed 16-bit values.
template <int bits, int channels>
inline void frame_at(const mix_buffer& b, uint32_t i, int32_t& left, int32_t& right) {
    if constexpr (bits == 16) {
        const int16_t* w = b.words.get() + std::size_t(i) * channels;
        left = w[0];
        right = channels == 2 ? w[1] : w[0];
    } else {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(b.words.get()) + std::size_t(i) * channels;
        left = (int32_t(p[0]) - 128) * 256;
        right = channels == 2 ? (int32_t(p[1]) - 128) * 256 : left;
    }
}

inline int32_t scaled(int32_t sample, int32_t gain) { return (sample * gain + 0x8000) >> 16; }

// Adds count output frames from the position on, all of whose positions lie before the end.
template <int bits, int channels>
void mix_run(mix_buffer& b, int32_t* sum, uint32_t count, uint64_t step) {
    const int32_t gl = b.gain_left, gr = b.gain_right;
    uint64_t pos = b.position;
    if (gl == 0 && gr == 0) {
        // Silent: only the cursor moves.
        b.position = pos + uint64_t(count) * step;
        return;
    }
    if (bits == 16 && channels == 2 && step == uint64_t(1) << 32 && (pos & 0xFFFFFFFFu) == 0) {
        // The common case: the device's rate, no fraction. A plain loop the compiler vectorises.
        const int16_t* w = b.words.get() + std::size_t(pos >> 32) * 2;
        for (uint32_t j = 0; j < count * 2; j += 2) {
            sum[j] += scaled(w[j], gl);
            sum[j + 1] += scaled(w[j + 1], gr);
        }
        b.position = pos + uint64_t(count) * step;
        return;
    }
    const uint32_t last = b.frames - 1;
    for (uint32_t j = 0; j < count; ++j, pos += step) {
        const uint32_t i = uint32_t(pos >> 32);
        const int32_t f = int32_t((pos >> 17) & 0x7FFF);
        int32_t l0, r0, l1 = 0, r1 = 0;
        frame_at<bits, channels>(b, i, l0, r0);
        if (i < last)
            frame_at<bits, channels>(b, i + 1, l1, r1);
        else if (b.looping)
            frame_at<bits, channels>(b, 0, l1, r1);
        const int32_t l = l0 + (((l1 - l0) * f) >> 15), r = r0 + (((r1 - r0) * f) >> 15);
        sum[2 * j] += scaled(l, gl);
        sum[2 * j + 1] += scaled(r, gr);
    }
    b.position = pos;
}

template <int bits, int channels>
void mix_buffer_into(mix_buffer& b, int32_t* sum, uint32_t frames, uint32_t device_rate) {
    const uint32_t rate = b.frequency ? b.frequency : b.format.rate;
    // Rounded to the nearest: the cursor drifts by under one frame in 2^31 either way.
    const uint64_t step = ((uint64_t(rate) << 32) + device_rate / 2) / device_rate;
    const uint64_t end = uint64_t(b.frames) << 32;
    uint32_t done = 0;
    while (done < frames) {
        if (b.position >= end) {
            if (!b.looping) {
                b.playing = false;
                b.position = 0;
                return;
            }
            b.position %= end;
        }
        // Output frames whose positions lie before the end.
        const uint64_t before_end = (end - b.position + step - 1) / step;
        const uint32_t count = uint32_t(std::min<uint64_t>(before_end, frames - done));
        mix_run<bits, channels>(b, sum + 2 * std::size_t(done), count, step);
        done += count;
    }
    // A buffer that reaches its end exactly with this mix wraps (or, played once, stops) now, so its
    // cursor never reads as its size.
    if (b.position >= end) {
        if (b.looping) {
            b.position %= end;
        } else {
            b.playing = false;
            b.position = 0;
        }
    }
}

void mix_one(mix_buffer& b, int32_t* sum, uint32_t frames, uint32_t device_rate) {
    const int kind = b.format.bits * 4 + b.format.channels;
    switch (kind) {
        case 16 * 4 + 2: mix_buffer_into<16, 2>(b, sum, frames, device_rate); break;
        case 16 * 4 + 1: mix_buffer_into<16, 1>(b, sum, frames, device_rate); break;
        case 8 * 4 + 2: mix_buffer_into<8, 2>(b, sum, frames, device_rate); break;
        default: mix_buffer_into<8, 1>(b, sum, frames, device_rate); break;
    }
}

void forget_everything() {
    buffers.clear();
    device_open = false;
    device_format = {};
}

}  // namespace

int32_t os_audio_gain_q16(int32_t attenuation) {
    if (attenuation >= 0) return 1 << 16;
    if (attenuation <= attenuation_min) return 0;
    return int32_t(std::lround(65536.0 * std::pow(10.0, attenuation / 2000.0)));
}

void os_audio_install(const os_audio_backend* b) {
    std::lock_guard device(device_lock);
    {
        std::lock_guard guard(mixer_lock);
        forget_everything();
        fail_locks = fail_positions = false;
    }
    backend = b;
}

void os_audio_mix(int16_t* out, uint32_t frames) {
    std::lock_guard guard(mixer_lock);
    if (!device_open || device_format.rate == 0) {
        std::memset(out, 0, std::size_t(frames) * 4);
        return;
    }
    sums.resize(std::size_t(mix_chunk_frames) * 2);
    while (frames > 0) {
        const uint32_t n = std::min(frames, mix_chunk_frames);
        std::fill_n(sums.begin(), std::size_t(n) * 2, 0);
        for (auto& [id, b] : buffers)
            if (b.playing) mix_one(b, sums.data(), n, device_format.rate);
        if (device_format.channels == 1)
            for (uint32_t j = 0; j < n; ++j) sums[2 * j] = sums[2 * j + 1] = (sums[2 * j] + sums[2 * j + 1]) / 2;
        for (uint32_t j = 0; j < n * 2; ++j) out[j] = int16_t(std::clamp(sums[j], -32768, 32767));
        out += std::size_t(n) * 2;
        frames -= n;
    }
}

void os_audio_fail_locks(bool fail) {
    std::lock_guard guard(mixer_lock);
    fail_locks = fail;
}

void os_audio_fail_positions(bool fail) {
    std::lock_guard guard(mixer_lock);
    fail_positions = fail;
}

std::optional<os_audio_buffer_state> os_audio_buffer_state_of(os_audio_buffer buffer) {
    std::lock_guard guard(mixer_lock);
    mix_buffer* b = find_buffer(buffer);
    if (!b) return std::nullopt;
    uint32_t locks = 0;
    for (auto& [copy, r] : open_locks) locks += r.buffer == buffer;
    return os_audio_buffer_state{b->format, b->size, b->playing,   b->looping, uint32_t(b->position >> 32) * b->block,
                                 b->volume, b->pan,  b->frequency, locks};
}

std::vector<os_audio_buffer> os_audio_buffers() {
    std::lock_guard guard(mixer_lock);
    std::vector<os_audio_buffer> out;
    for (auto& [id, b] : buffers) out.push_back(id);
    return out;
}

bool os_audio_open() {
    std::lock_guard device(device_lock);
    {
        std::lock_guard guard(mixer_lock);
        if (device_open) return true;
    }
    if (!backend || !backend->open()) return false;
    std::lock_guard guard(mixer_lock);
    device_open = true;
    device_format = {};
    return true;
}

void os_audio_close() {
    std::lock_guard device(device_lock);
    {
        std::lock_guard guard(mixer_lock);
        if (!device_open) return;
        forget_everything();
    }
    backend->close();
}

bool os_audio_is_open() {
    std::lock_guard guard(mixer_lock);
    return device_open;
}

bool os_audio_set_format(const os_audio_format& format) {
    std::lock_guard device(device_lock);
    {
        std::lock_guard guard(mixer_lock);
        if (!device_open) return false;
    }
    if (!format_valid(format, rate_min, rate_max) || !backend->set_format(format)) return false;
    std::lock_guard guard(mixer_lock);
    device_format = format;
    return true;
}

os_audio_format os_audio_format_now() {
    std::lock_guard guard(mixer_lock);
    return device_format;
}

os_audio_buffer os_audio_buffer_create(const os_audio_format& format, uint32_t size) {
    if (!format_valid(format, 1, buffer_rate_max)) return 0;
    const uint32_t block = uint32_t(format.channels) * format.bits / 8;
    if (size == 0 || size > buffer_size_max || size % block != 0) return 0;
    std::lock_guard guard(mixer_lock);
    if (!device_open) return 0;
    mix_buffer b;
    b.format = format;
    b.size = size;
    b.block = block;
    b.frames = size / block;
    // Silence: 0 in 16-bit samples (zeroed memory, which fresh pages already are), 128 in 8-bit ones.
    b.words.reset(static_cast<int16_t*>(std::calloc((std::size_t(size) + 1) / 2, sizeof(int16_t))));
    if (!b.words) return 0;
    if (format.bits == 8) std::memset(b.bytes(), 128, size);
    const os_audio_buffer id = next_buffer_id++;
    buffers.emplace(id, std::move(b));
    return id;
}

void os_audio_buffer_release(os_audio_buffer buffer) {
    std::lock_guard guard(mixer_lock);
    buffers.erase(buffer);
}

bool os_audio_buffer_lock(os_audio_buffer buffer, uint32_t offset, uint32_t size, os_audio_region regions[2]) {
    std::lock_guard guard(mixer_lock);
    mix_buffer* b = find_buffer(buffer);
    if (!b || fail_locks || size > b->size) return false;
    lock_record r;
    r.buffer = buffer;
    r.offset = offset % b->size;
    r.first = std::min(size, b->size - r.offset);
    r.second = size - r.first;
    r.copy.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(size, 1)]);
    if (!r.copy) return false;
    std::memcpy(r.copy.get(), b->bytes() + r.offset, r.first);
    std::memcpy(r.copy.get() + r.first, b->bytes(), r.second);
    regions[0] = {r.copy.get(), r.first};
    // Never a null pointer, even for an empty region, so a plain memcpy of its size is always valid.
    regions[1] = {r.copy.get() + r.first, r.second};
    open_locks.emplace(r.copy.get(), std::move(r));
    return true;
}

void os_audio_buffer_unlock(os_audio_buffer buffer, const os_audio_region regions[2]) {
    std::lock_guard guard(mixer_lock);
    auto it = open_locks.find(regions[0].data);
    if (it == open_locks.end() || it->second.buffer != buffer) return;
    const lock_record& r = it->second;
    // Only the bytes the caller says it wrote go back.
    if (mix_buffer* b = find_buffer(buffer)) {
        std::memcpy(b->bytes() + r.offset, r.copy.get(), std::min(regions[0].size, r.first));
        std::memcpy(b->bytes(), r.copy.get() + r.first, std::min(regions[1].size, r.second));
    }
    open_locks.erase(it);
}

bool os_audio_buffer_play(os_audio_buffer buffer, bool looping) {
    return with_buffer(buffer, [&](mix_buffer& b) {
        b.playing = true;
        b.looping = looping;
        return true;
    });
}

bool os_audio_buffer_stop(os_audio_buffer buffer) {
    return with_buffer(buffer, [](mix_buffer& b) {
        b.playing = false;
        return true;
    });
}

bool os_audio_buffer_set_position(os_audio_buffer buffer, uint32_t offset) {
    return with_buffer(buffer, [&](mix_buffer& b) {
        b.position = uint64_t((offset % b.size) / b.block) << 32;
        return true;
    });
}

bool os_audio_buffer_position(os_audio_buffer buffer, uint32_t* play, uint32_t* write) {
    return with_buffer(buffer, [&](mix_buffer& b) {
        if (fail_positions) return false;
        // Nothing beyond the play cursor has been mixed yet, so writing is safe from the cursor itself.
        const uint32_t cursor = uint32_t(b.position >> 32) * b.block;
        if (play) *play = cursor;
        if (write) *write = cursor;
        return true;
    });
}

bool os_audio_buffer_playing(os_audio_buffer buffer) {
    return with_buffer(buffer, [](mix_buffer& b) { return b.playing; });
}

bool os_audio_buffer_set_volume(os_audio_buffer buffer, int32_t attenuation) {
    if (attenuation < attenuation_min || attenuation > 0) return false;
    return with_buffer(buffer, [&](mix_buffer& b) {
        b.volume = attenuation;
        update_gains(b);
        return true;
    });
}

bool os_audio_buffer_set_pan(os_audio_buffer buffer, int32_t pan) {
    if (pan < -pan_limit || pan > pan_limit) return false;
    return with_buffer(buffer, [&](mix_buffer& b) {
        b.pan = pan;
        update_gains(b);
        return true;
    });
}

bool os_audio_buffer_set_frequency(os_audio_buffer buffer, uint32_t hz) {
    if (hz != 0 && (hz < rate_min || hz > rate_max)) return false;
    return with_buffer(buffer, [&](mix_buffer& b) {
        b.frequency = hz;
        return true;
    });
}
