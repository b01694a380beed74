// What the image decoders produce, and where their bytes come from.
//
// The decoders read untrusted bytes and know nothing of pages, data sources or boxes: each fills
// decoded_image records laid out exactly as a page of that depth (rows of the page stride, top row
// first), and its loader copies them into pages. So the decoders can be fuzzed on their own.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Limits on the size a file may declare. Every size from a header is checked against them in 64 bits
// before anything is allocated.
inline constexpr int64_t image_max_side = 32767;
inline constexpr int64_t image_max_pixels = int64_t(1) << 26;

inline bool image_size_allowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= image_max_side && height <= image_max_side &&
           width * height <= image_max_pixels;
}

// Bytes per row of a page of this depth: 8 and 24 bits round up to a multiple of 4, 32 bits do not.
inline int64_t image_stride(int64_t width, int bits) {
    if (bits == 32) return 4 * width;
    return (width * (bits / 8) + 3) & ~int64_t(3);
}

// Where a decoder puts its pixels: by default a buffer of the record's own; a loader may have them
// written straight into memory of its own (a page), saving a copy of every image it loads.
struct image_target {
    void* context = nullptr;
    // Memory for image_stride(width, bits) x height bytes, rows top first; nullptr when there is none.
    uint8_t* (*allocate)(void* context, int32_t width, int32_t height, int32_t bits) = nullptr;
};

struct decoded_image {
    int32_t width = 0, height = 0;
    int32_t bits = 0;              // 8, 24 or 32; 0 when there is no image
    int32_t stride = 0;            // image_stride(width, bits)
    uint8_t* data = nullptr;       // stride x height bytes, top row first, row padding zero
    std::vector<uint8_t> buffer;   // the pixels, when no target took them
    std::vector<uint8_t> palette;  // 8-bit images: 256 entries of blue, green, red, 0

    decoded_image() = default;
    decoded_image(decoded_image&&) = default;  // a vector keeps its block when moved
    decoded_image& operator=(decoded_image&&) = default;
    decoded_image(const decoded_image&) = delete;
    decoded_image& operator=(const decoded_image&) = delete;

    explicit operator bool() const { return bits != 0; }
    std::size_t size() const { return std::size_t(stride) * std::size_t(height); }
    uint8_t* row(int64_t y) { return data + std::size_t(y) * std::size_t(stride); }
};

// Sets up an image of the size and depth (sizes already checked): its pixels in the target's memory
// (padding cleared, pixels left for the decoder to write) or all zero in the record's own buffer.
// 8-bit images get an all-zero palette. False, and the record left empty, when the target has no
// memory.
inline bool decoded_image_make(decoded_image& image, int32_t width, int32_t height, int32_t bits,
                               const image_target* target = nullptr) {
    image = decoded_image{};
    const int32_t stride = int32_t(image_stride(width, bits));
    if (target && target->allocate) {
        image.data = target->allocate(target->context, width, height, bits);
        if (!image.data) return false;
        const std::size_t used = std::size_t(width) * std::size_t(bits / 8);
        if (used < std::size_t(stride))
            for (int32_t y = 0; y < height; ++y)
                std::memset(image.data + std::size_t(y) * std::size_t(stride) + used, 0, std::size_t(stride) - used);
    } else {
        image.buffer.assign(std::size_t(stride) * std::size_t(height), 0);
        image.data = image.buffer.data();
    }
    image.width = width;
    image.height = height;
    image.bits = bits;
    image.stride = stride;
    image.palette.assign(bits == 8 ? 1024 : 0, 0);
    return true;
}

// A grey ramp palette (entry i = i, i, i, 0).
inline void decoded_image_grey_palette(decoded_image& image) {
    image.palette.resize(1024);
    for (int i = 0; i < 256; ++i) {
        image.palette[4 * i] = image.palette[4 * i + 1] = image.palette[4 * i + 2] = uint8_t(i);
        image.palette[4 * i + 3] = 0;
    }
}

// Blue, green, red to blue, green, red, 0: count pixels of a row, four at a time from three 32-bit
// loads.
inline void image_bgr_to_bgr0(const uint8_t* from, uint8_t* to, int64_t count) {
    auto load = [](const uint8_t* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    int64_t x = 0;
    for (; x + 4 <= count; x += 4, from += 12, to += 16) {
        const uint32_t a = load(from), b = load(from + 4), c = load(from + 8);
        const uint32_t out[4] = {a & 0xFFFFFF, a >> 24 | (b & 0xFFFF) << 8, b >> 16 | (c & 0xFF) << 16, c >> 8};
        std::memcpy(to, out, 16);
    }
    for (; x < count; ++x, from += 3, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = 0;
    }
}

// Copies bytes to memory that is written once and not read again soon (a new image), past the cache
// where the target starts on a 16-byte boundary: it saves reading every line of the target from
// memory before writing it. Call image_stream_done after the last copy of an image.
inline void image_stream_copy(const uint8_t* from, uint8_t* to, std::size_t bytes) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if ((reinterpret_cast<std::uintptr_t>(to) & 15) == 0)
        for (; i + 16 <= bytes; i += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
#endif
    if (i < bytes) std::memcpy(to + i, from + i, bytes - i);
}

inline void image_stream_done() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// A source of bytes that a streaming decoder (PNG, JPEG) pulls from: read gives up to count bytes,
// fewer only at the end. size is the total number of bytes the source holds.
struct image_source {
    void* context = nullptr;
    std::size_t (*read)(void* context, uint8_t* bytes, std::size_t count) = nullptr;
    uint64_t size = 0;
};

// A source over bytes in memory; the span and the cursor must outlive the source.
struct image_memory_cursor {
    std::span<const uint8_t> bytes;
    std::size_t position = 0;
};
inline image_source image_memory_source(image_memory_cursor& cursor) {
    image_source source;
    source.context = &cursor;
    source.size = cursor.bytes.size();
    source.read = [](void* context, uint8_t* out, std::size_t count) -> std::size_t {
        auto& c = *static_cast<image_memory_cursor*>(context);
        std::size_t n = std::min(count, c.bytes.size() - c.position);
        if (n) std::memcpy(out, c.bytes.data() + c.position, n);
        c.position += n;
        return n;
    };
    return source;
}
