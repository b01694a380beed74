// Shared by the pixel operations of this folder: the row walk of a two-page operation.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/page/page.h"

// Clips the pair (as the callers should have) and walks its rows, top to bottom. Within one page they
// go bottom to top when the destination lies below the source, so that no source row is read after it
// was written; when both rects share their rows, each source row is first taken
// into a buffer. fn(source row, destination row, row index, width in pixels) gets pointers to the
// clipped rect's first pixel of the row.
// False when nothing is left after clipping.
template <class RowFn>
bool walk_rows(const page& source, page_rect source_rect, page& destination, page_rect destination_rect, RowFn&& fn) {
    if (clip_copy_rects(source, source_rect, destination, destination_rect)) return false;
    const int32_t sb = page_pixel_bytes(source), db = page_pixel_bytes(destination);
    const bool buffer_rows = &source == &destination && source_rect.y == destination_rect.y;
    std::vector<uint8_t> row_copy;
    if (buffer_rows) row_copy.resize(size_t(source_rect.w) * size_t(sb));
    auto one = [&](int32_t i) {
        const uint8_t* s = page_row(source, source_rect.y + i) + int64_t(source_rect.x) * sb;
        uint8_t* d = page_row(destination, destination_rect.y + i) + int64_t(destination_rect.x) * db;
        if (buffer_rows) {
            std::memcpy(row_copy.data(), s, row_copy.size());
            s = row_copy.data();
        }
        fn(s, d, i, source_rect.w);
    };
    if (&source != &destination || destination_rect.y < source_rect.y) {
        for (int32_t i = 0; i < source_rect.h; ++i) one(i);
    } else {
        for (int32_t i = source_rect.h - 1; i >= 0; --i) one(i);
    }
    return true;
}

// The clipped pair, for operations that need the rects after walking (alfapage passes).
inline bool clip_pair(const page& source, page_rect& source_rect, const page& destination,
                      page_rect& destination_rect) {
    return clip_copy_rects(source, source_rect, destination, destination_rect) == 0;
}

// A copy of a page's pixels in a record outside the page list (no id), for operations whose readers
// must not see their own writes.
std::unique_ptr<page> page_detached_copy(const page& source);
