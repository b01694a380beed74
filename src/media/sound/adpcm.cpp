// Microsoft ADPCM to 16-bit PCM.
//
// A block of a file with c channels and s samples per block:
//   c bytes       predictor index per channel (into the format's coefficient pairs)
//   c x i16       delta per channel
//   c x i16       newer header sample per channel
//   c x i16       older header sample per channel (played first)
//   ceil((s - 2) x c / 2) bytes of 4-bit codes, high nibble first, channels interleaved
// Each code predicts from the two previous samples: (s1 x c1 + s2 x c2) >> 8, plus the signed code
// times the delta, limited to 16 bits; the delta then adapts by the code's factor / 256, never
// below 16, held in 16 bits.
#include <algorithm>

#include "core/files/byte_reader.h"
#include "media/sound/sound_readers.h"

namespace {

constexpr int32_t adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

struct channel_state {
    int32_t c1, c2;
    int16_t delta;
    int32_t s1, s2;
};

inline int16_t expand(channel_state& ch, uint32_t code) {
    int32_t predicted = int32_t((int64_t(ch.s1) * ch.c1 + int64_t(ch.s2) * ch.c2) >> 8);
    int32_t sample = std::clamp(predicted + (int32_t(code ^ 8) - 8) * ch.delta, -32768, 32767);
    ch.s2 = ch.s1;
    ch.s1 = sample;
    int16_t delta = int16_t((adaptation[code] * ch.delta) >> 8);
    ch.delta = delta < 16 ? int16_t(16) : delta;
    return int16_t(sample);
}

inline void store(uint8_t*& out, int32_t v) {
    out[0] = uint8_t(v);
    out[1] = uint8_t(uint32_t(v) >> 8);
    out += 2;
}

}  // namespace

uint32_t adpcm_decode(const pcm_format& source, const uint8_t* bytes, uint32_t length, const pcm_format& output,
                      uint8_t* out) {
    const uint32_t channels = source.channels;
    if (channels < 1 || channels > 2 || output.channels != channels) return 0;
    const uint32_t extra = std::min<uint32_t>(source.extra_size, pcm_extra_max);
    if (extra < 4) return 0;
    const uint32_t samples_per_block = load_u16le(source.extra), coefficient_count = load_u16le(source.extra + 2);
    if (samples_per_block < 2 || 4 + 4 * coefficient_count > extra) return 0;
    const uint8_t* table = source.extra + 4;

    const uint32_t header = 7 * channels;
    const uint32_t codes = (samples_per_block - 2) * channels;  // nibbles per block
    uint8_t* const start = out;
    uint32_t pos = 0;
    while (length - pos >= header) {
        const uint8_t* b = bytes + pos;
        channel_state st[2];
        for (uint32_t c = 0; c < channels; ++c) {
            uint32_t index = b[c];
            if (index >= coefficient_count) return 0;
            st[c].c1 = int16_t(load_u16le(table + 4 * index));
            st[c].c2 = int16_t(load_u16le(table + 4 * index + 2));
            st[c].delta = int16_t(load_u16le(b + channels + 2 * c));
            st[c].s1 = int16_t(load_u16le(b + 3 * channels + 2 * c));
            st[c].s2 = int16_t(load_u16le(b + 5 * channels + 2 * c));
        }
        for (uint32_t c = 0; c < channels; ++c) store(out, st[c].s2);
        for (uint32_t c = 0; c < channels; ++c) store(out, st[c].s1);
        pos += header;

        // Codes until the block's samples are made or the bytes run out (whole frames only).
        uint32_t nibble = 0;
        if (channels == 1) {
            while (nibble < codes && pos < length) {
                uint8_t v = bytes[pos];
                store(out, expand(st[0], v >> 4));
                if (++nibble < codes) store(out, expand(st[0], v & 15)), ++nibble;
                ++pos;
            }
        } else {
            while (nibble < codes && pos < length) {
                uint8_t v = bytes[pos++];
                store(out, expand(st[0], v >> 4));
                store(out, expand(st[1], v & 15));
                nibble += 2;
            }
        }
    }
    return uint32_t(out - start);
}
