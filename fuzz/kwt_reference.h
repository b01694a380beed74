// A second decoder of KWT and KW8 coded data for the fuzz targets, written for plainness rather than
// speed: one pixel at a time, every read checked before it is made. The engine's decoder must agree
// with it on every byte of the output and on whether the data was whole, damaged data included
// (pixels after the damage stay as the buffer held them).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "graphics/image/kwt_codec.h"

struct kwt_reference_format {
    std::size_t pixel_bytes;     // in the coded data: 3 (KWT) or 1 (KW8)
    std::size_t out_bytes;       // in the output: 4 (blue, green, red, 0) or 1
    uint8_t copy_length_mask;    // 3 or 7
    uint64_t short_copy_base;    // 1 or 3: a copy of (k & mask) + base pixels
    uint64_t long_copy_base;     // 4 or 10: with its u16 n, a copy of n + base pixels
    unsigned neighbour_shift;    // 2 or 3
    uint8_t neighbour_mask;      // 0x1F or 0x0F
    std::span<const kwt_neighbour> neighbours;
};
inline constexpr kwt_reference_format kwt_reference{3, 4, 3, 1, 4, 2, 0x1F, kwt_neighbours};
inline constexpr kwt_reference_format kw8_reference{1, 1, 7, 3, 10, 3, 0x0F, kw8_neighbours};

inline bool reference_decode(const kwt_reference_format& f, std::span<const uint8_t> data, int32_t width,
                             int32_t height, uint8_t* out) {
    const uint64_t total = uint64_t(width) * uint64_t(height);
    std::size_t at = 0;
    uint64_t p = 0;
    auto literal = [&] {
        if (p == total || data.size() - at < f.pixel_bytes) return false;
        uint8_t* to = out + f.out_bytes * p;
        std::memset(to, 0, f.out_bytes);
        std::memcpy(to, data.data() + at, f.pixel_bytes);
        at += f.pixel_bytes;
        ++p;
        return true;
    };
    auto u16 = [&](uint64_t& n) {
        if (data.size() - at < 2) return false;
        n = uint64_t(data[at]) | uint64_t(data[at + 1]) << 8;
        at += 2;
        return true;
    };
    if (total == 0) return true;
    if (!literal()) return false;
    while (p < total) {
        if (at == data.size()) return false;
        const uint8_t k = data[at++];
        uint64_t n = 0;
        if (k < 0x80) {
            n = uint64_t(k) + 1;
            if (k == 0x7F) {
                if (!u16(n)) return false;
                n += 128;
            }
            for (uint64_t i = 0; i < n; ++i)
                if (!literal()) return false;
            continue;
        }
        n = uint64_t(k & f.copy_length_mask) + f.short_copy_base;
        if ((k & f.copy_length_mask) == f.copy_length_mask) {
            if (!u16(n)) return false;
            n += f.long_copy_base;
        }
        const kwt_neighbour nb = f.neighbours[(k >> f.neighbour_shift) & f.neighbour_mask];
        const int64_t offset = int64_t(nb.dx) + int64_t(nb.dy) * width;
        if (offset >= 0 || uint64_t(-offset) > p) return false;
        for (uint64_t i = 0; i < n; ++i, ++p) {
            if (p == total) return false;
            std::memcpy(out + f.out_bytes * p, out + f.out_bytes * uint64_t(int64_t(p) + offset), f.out_bytes);
        }
    }
    return true;
}

// Decodes with both decoders into buffers filled alike; traps when they differ. Pictures of more than
// a million pixels take no path a smaller one does not, only time, and are left out.
inline void check_against_reference(bool kw8, std::span<const uint8_t> data, int32_t width, int32_t height) {
    if (uint64_t(width) * uint64_t(height) > (uint64_t(1) << 20)) return;
    const kwt_reference_format& f = kw8 ? kw8_reference : kwt_reference;
    const std::size_t size = std::size_t(width) * std::size_t(height) * f.out_bytes;
    std::vector<uint8_t> engine(size, 0xA5), reference(size, 0xA5);
    bool whole = kw8 ? kw8_decode_pixels(data, width, height, engine.data())
                     : kwt_decode_pixels(data, width, height, engine.data());
    if (whole != reference_decode(f, data, width, height, reference.data())) __builtin_trap();
    if (engine != reference) __builtin_trap();
}
