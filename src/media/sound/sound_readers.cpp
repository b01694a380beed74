// What the WAV and Ogg readers share: the non-prompting lookup of a part, the choice of reader for
// a part, conversion to the ring's format, and the per-stream buffers.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "core/files/vfs.h"
#include "media/sound/sound_readers_internal.h"

namespace {

// Held for the map lookup or erase only, not while a state is used.
std::mutex reader_states_lock;
std::map<const sound_stream*, stream_reader_state> reader_states;

// Only text is folded to lower case, so part must be given in lower case. A match anywhere counts,
// not just at the end.
bool contains_ignoring_case(const char* text, const char* part) {
    std::size_t n = std::strlen(text), m = std::strlen(part);
    for (std::size_t i = 0; i + m <= n; ++i) {
        std::size_t k = 0;
        while (k < m && (text[i + k] | 0x20) == part[k]) ++k;
        if (k == m) return true;
    }
    return false;
}

// One frame of input as 16-bit values (both channels; mono repeats its one).
void frame_at(const uint8_t* p, pcm_shape s, int32_t f[2]) {
    // 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512. 16-bit samples are read low byte first.
    for (int c = 0; c < s.channels; ++c)
        f[c] = s.bits == 8 ? (int32_t(p[c]) - 128) * 256 : int16_t(p[2 * c] | p[2 * c + 1] << 8);
    if (s.channels == 1) f[1] = f[0];
}

void put_frame(std::vector<uint8_t>& out, pcm_shape s, const int32_t f[2]) {
    int32_t v[2] = {f[0], f[1]};
    // frame_at fills both channels even for mono input, so the average leaves a mono source
    // unchanged.
    if (s.channels == 1) v[0] = (f[0] + f[1]) / 2;
    for (int c = 0; c < s.channels; ++c) {
        int32_t x = std::clamp(v[c], -32768, 32767);
        if (s.bits == 8) {
            out.push_back(uint8_t((x >> 8) + 128));
        } else {
            out.push_back(uint8_t(x));
            out.push_back(uint8_t(x >> 8));
        }
    }
}

}  // namespace

bool sound_name_is_wav(const char* name) { return contains_ignoring_case(name, ".wav"); }
bool sound_name_is_ogg(const char* name) { return contains_ignoring_case(name, ".ogg"); }

// The field must hold sound_name_size bytes, terminator included. A name that doesn't fit leaves
// it empty rather than cut short.
bool sound_name_copy(char* field, const char* text) {
    std::size_t n = std::strlen(text);
    if (n >= std::size_t(sound_name_size)) {
        field[0] = '\0';
        return false;
    }
    std::memcpy(field, text, n + 1);
    return true;
}

std::optional<located_part> sound_part_find(const char* name) {
    if (std::strlen(name) >= std::size_t(sound_name_size)) return std::nullopt;
    // One lookup under the file layer's lock, so the container named is the one opened.
    std::lock_guard guard(vfs_lock());
    std::optional<data_stream> s = vfs_open(name, "rb");
    if (!s) return std::nullopt;
    std::string container = vfs_locate(name);
    if (container.empty() || container.size() >= std::size_t(sound_name_size)) return std::nullopt;
    // Taken before the stream is moved into the result.
    uint64_t offset = s->base, size = s->length;
    return located_part{std::move(*s), std::move(container), offset, size};
}

// Any tag other than 1 (PCM) counts as 16-bit, whatever its bits field says.
pcm_shape pcm_shape_of(const pcm_format& format) {
    return {format.rate, format.channels, uint16_t(format.tag == 1 ? format.bits : 16)};
}

pcm_format pcm16_format(uint16_t channels, uint32_t rate) {
    pcm_format f{};
    f.tag = 1;
    f.channels = channels;
    f.rate = rate;
    f.block_align = uint16_t(2 * channels);
    f.bytes_per_second = rate * f.block_align;
    f.bits = 16;
    return f;
}

// Appends to out without clearing it. Bytes after the last whole input frame are dropped, so
// callers should pass whole frames. State carries the position between reads when the rates
// differ.
void pcm_convert(std::span<const uint8_t> in, pcm_shape from, pcm_shape to, resample_state& state,
                 std::vector<uint8_t>& out) {
    const std::size_t frame = std::size_t(from.channels) * from.bits / 8;
    if (frame == 0 || to.channels == 0 || to.rate == 0 || from.rate == 0) return;
    // No real sound is converted across more than this; a larger step is not followed.
    if (uint64_t(to.rate) > uint64_t(from.rate) * pcm_convert_ratio_max ||
        uint64_t(from.rate) > uint64_t(to.rate) * pcm_convert_ratio_max)
        return;
    const std::size_t frames = in.size() / frame;
    if (from == to) {
        out.insert(out.end(), in.begin(), in.begin() + std::ptrdiff_t(frames * frame));
        return;
    }
    // The kept frame and phase belong to one source shape, so another shape starts afresh.
    if (!state.started || !(state.from == from)) {
        state = resample_state{};
        state.from = from;
        state.started = true;
        // The phase is 32.32 fixed point: frame index in the high half, fraction in the low half.
        // Index 1 is used because frame 0, the previous read's last, doesn't exist yet.
        state.phase = uint64_t(1) << 32;  // the first output frame is the first input frame
    }
    out.reserve(out.size() + frames * to.channels * to.bits / 8 * to.rate / from.rate + 16);
    if (from.rate == to.rate) {
        for (std::size_t i = 0; i < frames; ++i) {
            int32_t f[2];
            frame_at(in.data() + i * frame, from, f);
            put_frame(out, to, f);
        }
        return;
    }
    // Linear between neighbouring input frames: frame 0 is the last frame of the previous read,
    // frame k the k-th frame of this one; the phase is where the next output lies among them.
    const uint64_t step = (uint64_t(from.rate) << 32) / to.rate;
    auto at = [&](uint64_t k, int32_t f[2]) {
        if (k == 0) {
            f[0] = state.last[0];
            f[1] = state.last[1];
        } else {
            frame_at(in.data() + (k - 1) * frame, from, f);
        }
    };
    uint64_t phase = state.phase;
    // Stops while frame k + 1 is still in this read. From 22050 to 44100 Hz the step is 0.5, so a
    // first read of 4 frames gives outputs at 1.0 to 3.5, six in all, and leaves the phase at 4.0.
    for (uint64_t k; (k = phase >> 32) < frames; phase += step) {
        int32_t a[2]{}, b[2]{}, f[2];
        at(k, a);
        at(k + 1, b);
        const int64_t t = int64_t(phase & 0xFFFFFFFFu);
        // The difference times a 32-bit fraction needs 64 bits.
        for (int c = 0; c < 2; ++c) f[c] = int32_t(a[c] + ((int64_t(b[c]) - a[c]) * t >> 32));
        put_frame(out, to, f);
    }
    if (frames > 0) at(frames, state.last);
    // Rebased so that this read's last frame is the next one's frame 0: 4.0 after 4 frames becomes
    // 0.0.
    state.phase = phase - (uint64_t(frames) << 32);
}

// Creates an empty state on first use. The reference outlives the lock because map nodes don't
// move when other streams come and go; it ends with stream_reader_state_drop.
stream_reader_state& stream_reader_state_of(const sound_stream* stream) {
    std::lock_guard guard(reader_states_lock);
    return reader_states[stream];
}

void stream_reader_state_drop(const sound_stream* stream) {
    std::lock_guard guard(reader_states_lock);
    // The key is an address, which a later stream may reuse; a state left behind would pass its
    // phase and last frame on to it.
    reader_states.erase(stream);
}

// The chunk points into the stream's own buffer, so it holds only until the next delivery for that
// stream or until its reader is closed. Without an output format the data keeps its shape.
void sound_chunk_deliver(sound_stream* stream, std::span<const uint8_t> data, pcm_shape from, sound_chunk* out) {
    stream_reader_state& st = stream_reader_state_of(stream);
    st.out.clear();
    pcm_shape to = stream->output_format ? pcm_shape_of(*stream->output_format) : from;
    pcm_convert(data, from, to, st.resample, st.out);
    out->data = st.out.data();
    out->size = uint32_t(st.out.size());
}

// The WAV test comes first, so a name containing both extensions opens as WAV. A name with neither
// returns 1 and opens nothing.
int sound_stream_open_part(sound_stream* stream, const char* file, const char* loop_file, char* located) {
    if (sound_name_is_wav(file)) return sound_stream_open_wav(stream, file, located);
    if (!sound_name_is_ogg(file)) return 1;
    return sound_stream_attach_ogg(stream, file, loop_file);
}

// Only times still at zero are set, so one already recorded is kept.
void sound_stream_end_data(sound_stream* stream) {
    if (stream->passed_end_time == 0) stream->passed_end_time = -1;
    if (stream->stop_time == 0) stream->stop_time = -1;
}

// Pointers are cleared as they are released, so a later call doesn't free them twice. Dropping the
// state also frees the last delivered chunk.
void sound_stream_close_reader(sound_stream* stream) {
    if (stream->file) {
        std::fclose(stream->file);
        stream->file = nullptr;
    }
    ogg_reader_close(stream->reader);
    stream->reader = nullptr;
    delete stream->source_format;
    delete stream->output_format;
    stream->source_format = stream->output_format = nullptr;
    stream_reader_state_drop(stream);
}
