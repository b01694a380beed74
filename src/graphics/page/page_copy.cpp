// Copies, exchange, table mapping and solid fills between and on pages.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/page/page_internal.h"
#include "graphics/page/page_ops.h"
#include "graphics/sprite/sprite.h"
#include "platform/os_cpu.h"

void page_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect) {
    const int32_t sb = source.bits, db = destination.bits;
    if (sb == db && (sb == 8 || sb == 32)) {
        // Within one page, rects on the same rows arrive buffered (the overlap-safe move); other rows
        // of one page are ordered so that no source row has been overwritten yet.
        const size_t pixel_bytes = size_t(page_pixel_bytes(source));
        walk_rows(
            source, source_rect, destination, destination_rect,
            [&](const uint8_t* s, uint8_t* d, int32_t, int32_t w) { std::memmove(d, s, pixel_bytes * size_t(w)); });
    } else if (sb == 8 && db == 32) {
        const std::vector<palette_entry>& palette = source.palette;
        walk_rows(source, source_rect, destination, destination_rect,
                  [&](const uint8_t* s, uint8_t* d, int32_t, int32_t w) {
                      for (int32_t x = 0; x < w; ++x, d += 4) {
                          const palette_entry& e = palette[s[x]];
                          d[0] = e.blue;
                          d[1] = e.green;
                          d[2] = e.red;
                      }
                  });
    } else if (sb == 32 && db == 8) {
        walk_rows(source, source_rect, destination, destination_rect,
                  [](const uint8_t* s, uint8_t* d, int32_t, int32_t w) {
                      for (int32_t x = 0; x < w; ++x) d[x] = s[4 * x + 2];
                  });
    }
}

void page_swap(page& source, page_rect source_rect, page& destination, page_rect destination_rect) {
    if (source.bits != destination.bits || (source.bits != 8 && source.bits != 32)) return;
    if (clip_copy_rects(source, source_rect, destination, destination_rect)) return;
    const size_t pixel_bytes = size_t(page_pixel_bytes(source));
    const size_t row_bytes = pixel_bytes * size_t(source_rect.w);
    std::vector<uint8_t> temp(row_bytes);
    for (int32_t i = 0; i < source_rect.h; ++i) {
        uint8_t* s = page_row(source, source_rect.y + i) + pixel_bytes * size_t(source_rect.x);
        uint8_t* d = page_row(destination, destination_rect.y + i) + pixel_bytes * size_t(destination_rect.x);
        std::memcpy(temp.data(), d, row_bytes);
        std::memmove(d, s, row_bytes);
        std::memmove(s, temp.data(), row_bytes);
    }
}

void page_map(const page& source, page& destination, std::span<const uint8_t, 256> table) {
    if (source.bits != 8 || destination.bits != 8) return;
    const int32_t w = std::min(source.width, destination.width);
    const int32_t h = std::min(source.height, destination.height);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = page_row(source, y);
        uint8_t* d = page_row(destination, y);
        for (int32_t x = 0; x < w; ++x) d[x] = table[s[x]];
    }
}

page* page_map_create(const page& source, std::span<const uint8_t, 256> table) {
    if (source.bits != 8) return nullptr;
    page* mapped = page_create8_clear(source.width, source.height, 0);
    if (mapped) page_map(source, *mapped, table);
    return mapped;
}

namespace {

// Blue, green, red of a colour 0x00BBGGRR: the bytes of a pixel in memory order.
struct fill_colour {
    uint8_t blue, green, red;
    explicit fill_colour(uint32_t colour)
        : blue(uint8_t(colour >> 16)), green(uint8_t(colour >> 8)), red(uint8_t(colour)) {}
};

// 24-bit: 16 pixels make 48 bytes, a whole number of 16-byte stores; the last piece is cut short.
void fill_first_row24(uint8_t* row, int32_t w, fill_colour c) {
    uint8_t pattern[48];
    for (int k = 0; k < 48; k += 3) {
        pattern[k] = c.blue;
        pattern[k + 1] = c.green;
        pattern[k + 2] = c.red;
    }
    const size_t n = size_t(w) * 3;
    size_t i = 0;
    for (; i + sizeof pattern <= n; i += sizeof pattern) std::memcpy(row + i, pattern, sizeof pattern);
    std::memcpy(row + i, pattern, n - i);
}

// 32-bit: each pixel as one word, its fourth byte kept. The word and mask are made from bytes, so
// the loop does not depend on the machine's byte order.
void fill_first_row32(uint8_t* row, int32_t w, fill_colour c) {
    const uint8_t colour_bytes[4] = {c.blue, c.green, c.red, 0}, keep_bytes[4] = {0, 0, 0, 0xFF};
    uint32_t colour_word, keep_mask;
    std::memcpy(&colour_word, colour_bytes, 4);
    std::memcpy(&keep_mask, keep_bytes, 4);
    for (int32_t x = 0; x < w; ++x) {
        uint32_t v;
        std::memcpy(&v, row + 4 * size_t(x), 4);
        v = (v & keep_mask) | colour_word;
        std::memcpy(row + 4 * size_t(x), &v, 4);
    }
}

#if OS_CPU_KERNELS
// Copies n >= 32 bytes between rows that do not overlap. The stores are aligned, so none of them
// splits a cache line; the first and last 32 bytes are stored unaligned, overlapping the aligned
// ones with the same bytes. Rows apart from each other cannot share one large copy, and per row
// this beats memcpy, whose checks and set-up are paid again on every row.
__attribute__((target("avx2"))) inline void copy32(uint8_t* d, const uint8_t* s, bool aligned) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    if (aligned)
        _mm256_store_si256(reinterpret_cast<__m256i*>(d), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
}
__attribute__((target("avx2"))) void copy_row_avx2(uint8_t* d, const uint8_t* s, size_t n) {
    copy32(d, s, false);
    size_t i = 32 - (reinterpret_cast<uintptr_t>(d) & 31);
    for (; i + 128 <= n; i += 128)
        for (size_t k = 0; k < 128; k += 32) copy32(d + i + k, s + i + k, true);
    for (; i + 32 <= n; i += 32) copy32(d + i, s + i, true);
    copy32(d + n - 32, s + n - 32, false);
}
#endif

// Copies the first row over the rows below it one by one (rows apart in memory); x0 is the rect's
// byte offset within a row.
void repeat_rows(page& p, page_rect rect, size_t x0, size_t row_bytes) {
    const uint8_t* first = page_row(p, rect.y) + x0;
#if OS_CPU_KERNELS
    if (row_bytes >= 32 && os_cpu_has_avx2()) {
        for (int32_t y = 1; y < rect.h; ++y) copy_row_avx2(page_row(p, rect.y + y) + x0, first, row_bytes);
        return;
    }
#endif
    for (int32_t y = 1; y < rect.h; ++y) std::memcpy(page_row(p, rect.y + y) + x0, first, row_bytes);
}

// Rows that fill whole lines of a page without padding make one block of equal rows. Its first row
// in memory (the top one, or the bottom one of a bottom-up page) is copied over the rest in pieces
// that double until they reach about 64 KiB, always from the block's start, which stays in the
// cache. memcpy moves such pieces with the processor's string copy, whose set-up would cost more
// than the copy itself if it were paid on every row. Every piece starts a whole number of rows
// into the block, so it lands on the same bytes it was copied from.
void repeat_block(uint8_t* block, size_t row_bytes, size_t rows) {
    const size_t total = row_bytes * rows;
    const size_t piece = std::max<size_t>(1, (size_t(64) << 10) / row_bytes) * row_bytes;
    for (size_t done = row_bytes; done < total;) {
        const size_t n = std::min({done, piece, total - done});
        std::memcpy(block + done, block, n);
        done += n;
    }
}

}  // namespace

// The first row gets the colour (on 32-bit pages its fourth bytes stay); every further row is a copy
// of it, fourth bytes included.
void page_fill_rect(page& p, page_rect rect, uint32_t colour) {
    if (clip_rect(p, rect)) return;
    const size_t pixel_bytes = size_t(page_pixel_bytes(p));
    const size_t x0 = pixel_bytes * size_t(rect.x), row_bytes = pixel_bytes * size_t(rect.w);
    uint8_t* first = page_row(p, rect.y) + x0;
    if (p.bits == 8)
        std::memset(first, int(colour & 0xFF), row_bytes);
    else if (p.bits == 24)
        fill_first_row24(first, rect.w, fill_colour(colour));
    else
        fill_first_row32(first, rect.w, fill_colour(colour));
    if (row_bytes != size_t(p.stride)) {
        repeat_rows(p, rect, x0, row_bytes);
    } else {
        // Whole lines without padding (so x0 is 0) lie back to back: one block, from its lowest row.
        uint8_t* block = std::min(first, page_row(p, rect.y + rect.h - 1));
        if (p.bits == 8) {
            std::memset(block, int(colour & 0xFF), row_bytes * size_t(rect.h));
        } else {
            if (block != first) std::memcpy(block, first, row_bytes);
            repeat_block(block, row_bytes, size_t(rect.h));
        }
    }
    page_invalidate(&p, rect);
}
