// Copies, exchange, table mapping and solid fills between and on pages.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/page/page_internal.h"
#include "graphics/page/page_ops.h"
#include "graphics/sprite/sprite.h"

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

void page_fill_rect(page& p, page_rect rect, uint32_t colour) {
    if (clip_rect(p, rect)) return;
    const size_t x0 = size_t(rect.x) * size_t(page_pixel_bytes(p));
    if (p.bits == 8) {
        for (int32_t y = 0; y < rect.h; ++y)
            std::memset(page_row(p, rect.y + y) + x0, int(colour & 0xFF), size_t(rect.w));
    } else {
        // The first row gets the colour (its fourth bytes stay); every further row is a copy of it.
        const size_t pixel_bytes = size_t(page_pixel_bytes(p));
        uint8_t* first = page_row(p, rect.y) + x0;
        for (int32_t x = 0; x < rect.w; ++x) {
            first[pixel_bytes * x] = uint8_t(colour >> 16);
            first[pixel_bytes * x + 1] = uint8_t(colour >> 8);
            first[pixel_bytes * x + 2] = uint8_t(colour);
        }
        for (int32_t y = 1; y < rect.h; ++y)
            std::memcpy(page_row(p, rect.y + y) + x0, first, pixel_bytes * size_t(rect.w));
    }
    page_invalidate(&p, rect);
}
