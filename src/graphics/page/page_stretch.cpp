// The nearest-neighbour stretch and the exact half-size copy.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/page/page_internal.h"
#include "graphics/page/page_scale.h"

namespace {

int32_t saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Clips the two rects of a stretch against their pages, keeping the scale: a cut on one side moves
// and shortens the other side in proportion (integer division, with the caller's sizes). False when
// nothing is visible.
bool stretch_clip(const page& source, const page_rect& sr, const page& destination, const page_rect& dr, page_rect& s,
                  page_rect& d) {
    if (sr.w <= 0 || sr.h <= 0 || dr.w <= 0 || dr.h <= 0) return false;
    s = sr;
    d = dr;
    if (clip_rect(source, s)) return false;
    if (s.w != sr.w) {
        if (sr.x < 0) d.x = saturate(int64_t(d.x) + -int64_t(sr.x) * dr.w / sr.w);
        d.w = int32_t(int64_t(dr.w) * s.w / sr.w);
    }
    if (s.h != sr.h) {
        if (sr.y < 0) d.y = saturate(int64_t(d.y) + -int64_t(sr.y) * dr.h / sr.h);
        d.h = int32_t(int64_t(dr.h) * s.h / sr.h);
    }
    if (clip_rect(destination, d)) return false;
    if (d.w != dr.w) {
        if (dr.x < 0) s.x = saturate(int64_t(s.x) + -int64_t(dr.x) * sr.w / dr.w);
        s.w = int32_t(int64_t(d.w) * sr.w / dr.w);
    }
    if (d.h != dr.h) {
        if (dr.y < 0) s.y = saturate(int64_t(s.y) + -int64_t(dr.y) * sr.h / dr.h);
        s.h = int32_t(int64_t(d.h) * sr.h / dr.h);
    }
    // A source cut on one side and a destination cut on the other can move the source past its page:
    // keep it inside.
    return clip_rect(source, s) == 0;
}

// For each of `to` positions, the source position (0 .. from - 1) the error-term walk picks.
std::vector<int32_t> pick_positions(int32_t from, int32_t to) {
    std::vector<int32_t> pick(size_t(to), 0);
    if (from == to) {
        for (int32_t k = 0; k < to; ++k) pick[k] = k;
    } else if (from < to) {
        // Enlarging: the first position takes the first source; the term starts at to - 1, loses
        // `from` per further position and, on going negative, moves to the next source and gains `to`.
        int64_t term = to - 1;
        int32_t at = 0;
        for (int32_t k = 1; k < to; ++k) {
            term -= from;
            if (term < 0) {
                ++at;
                term += to;
            }
            pick[k] = at;
        }
    } else {
        // Shrinking: the term starts at from / 2 and loses `to` per source; going negative emits that
        // source and gains `from`.
        int64_t term = from / 2;
        int32_t k = 0;
        for (int32_t at = 0; at < from && k < to; ++at) {
            term -= to;
            if (term < 0) {
                pick[k++] = at;
                term += from;
            }
        }
        for (; k < to; ++k) pick[k] = from - 1;
    }
    return pick;
}

}  // namespace

void page_stretch_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect) {
    const int sb = source.bits, db = destination.bits;
    const bool supported = (sb == 32 && db == 32) || (sb == 8 && (db == 32 || db == 8));
    if (!supported) return;
    page_rect s, d;
    if (!stretch_clip(source, source_rect, destination, destination_rect, s, d)) return;

    std::unique_ptr<page> own_copy;
    const page* from = &source;
    if (&source == &destination) {
        own_copy = page_detached_copy(source);
        if (!own_copy) return;
        from = own_copy.get();
    }
    const std::vector<int32_t> columns = pick_positions(s.w, d.w);
    const std::vector<int32_t> rows = pick_positions(s.h, d.h);
    const size_t out_bytes = size_t(d.w) * size_t(page_pixel_bytes(destination));
    const uint8_t* previous = nullptr;
    int32_t previous_row = -1;
    for (int32_t i = 0; i < d.h; ++i) {
        uint8_t* out = page_row(destination, d.y + i) + int64_t(d.x) * page_pixel_bytes(destination);
        if (rows[i] == previous_row) {
            std::memcpy(out, previous, out_bytes);
        } else {
            const uint8_t* in = page_row(*from, s.y + rows[i]) + int64_t(s.x) * page_pixel_bytes(*from);
            if (sb == 32) {
                for (int32_t k = 0; k < d.w; ++k) std::memcpy(out + 4 * k, in + 4 * int64_t(columns[k]), 4);
            } else if (db == 32) {
                const palette_entry* palette = from->palette.data();
                for (int32_t k = 0; k < d.w; ++k) std::memcpy(out + 4 * k, &palette[in[columns[k]]], 4);
            } else {
                for (int32_t k = 0; k < d.w; ++k) out[k] = in[columns[k]];
            }
        }
        previous = out;
        previous_row = rows[i];
    }
}

void page_half_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect) {
    if (source.bits != 32 || destination.bits != 32) {
        page_stretch_copy(source, source_rect, destination, destination_rect);
        return;
    }
    page_rect s, d;
    if (!stretch_clip(source, source_rect, destination, destination_rect, s, d)) return;
    std::unique_ptr<page> own_copy;
    const page* from = &source;
    if (&source == &destination) {
        own_copy = page_detached_copy(source);
        if (!own_copy) return;
        from = own_copy.get();
    }
    // The pixels j of the caller's rect whose destination dx + j and source sx + 2j, sx + 2j + 1 exist.
    auto range = [](int64_t dx, int64_t count, int64_t dlimit, int64_t sx, int64_t slimit, int64_t& lo, int64_t& hi) {
        lo = std::max<int64_t>({0, -dx, (-sx + 1) / 2 > 0 ? (-sx + 1) / 2 : 0});
        hi = std::min<int64_t>({count, dlimit - dx, slimit - sx >= 2 ? (slimit - sx - 2) / 2 + 1 : 0});
    };
    int64_t j0, j1, i0, i1;
    range(destination_rect.x, destination_rect.w, destination.width, source_rect.x, source.width, j0, j1);
    range(destination_rect.y, destination_rect.h, destination.height, source_rect.y, source.height, i0, i1);
    if (j0 >= j1) return;
    for (int64_t i = i0; i < i1; ++i) {
        const uint8_t* top = page_row(*from, int32_t(source_rect.y + 2 * i)) + 4 * (source_rect.x + 2 * j0);
        const uint8_t* bottom = page_row(*from, int32_t(source_rect.y + 2 * i + 1)) + 4 * (source_rect.x + 2 * j0);
        uint8_t* out = page_row(destination, int32_t(destination_rect.y + i)) + 4 * (destination_rect.x + j0);
        for (int64_t j = j0; j < j1; ++j, top += 8, bottom += 8, out += 4) {
            for (int k = 0; k < 3; ++k) out[k] = uint8_t((top[k] + top[4 + k] + bottom[k] + bottom[4 + k]) / 4);
        }
    }
}
