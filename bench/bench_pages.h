// Page helpers of the benchmarks against pixman: random contents and a pixman image over a page's
// own pixel memory, so that both sides work on the same bytes.
#pragma once
#include <pixman.h>

#include <cstdint>
#include <random>

#include "graphics/page/page.h"

// Every pixel byte (not the row padding) from a generator of that seed.
inline void fill_random(page& p, uint32_t seed) {
    std::mt19937 rng(seed);
    const int32_t row_bytes = p.width * page_pixel_bytes(p);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < row_bytes; ++x) page_row(p, y)[x] = uint8_t(rng());
}

// A 32-bit page as pixman reads it: blue, green, red, fourth byte is a8r8g8b8 (x8r8g8b8 where the
// fourth byte means nothing).
inline pixman_image_t* wrap(page& p, pixman_format_code_t format) {
    return pixman_image_create_bits(format, p.width, p.height, reinterpret_cast<uint32_t*>(p.pixels.get()), p.stride);
}
