// The rotate-and-scale copy: source positions in 16.16 fixed point stepped along each destination
// row and from row to row. Whole turns take the unrotated paths (a plain copy at scale 1, else the
// bilinear HQGrpModifyCopy).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/page/page_internal.h"
#include "graphics/page/page_ops.h"
#include "graphics/page/page_scale.h"

namespace {

constexpr int64_t one = 65536;

// Sets a rect of a transparency page to 0 (opaque), clipped to it.
void make_opaque(page& alfa, page_rect rect) {
    if (clip_rect(alfa, rect)) return;
    for (int32_t y = 0; y < rect.h; ++y) std::memset(page_row(alfa, rect.y + y) + rect.x, 0, size_t(rect.w));
}

// Works backwards: each destination pixel of the clipped rect is mapped to one source position, so
// no drawn pixel is missed at any angle or scale. Pixels that map outside the source rect keep
// their old contents. Source and destination must be different pages in memory, because rows are
// written while others are still to be read.
void rotate_general(const page& source, const page* source_alfa, page_rect sr, page& destination,
                    page* destination_alfa, page_rect dr, double angle, double scale_x, double scale_y) {
    // The centres come from the unclipped rects, so a rect hanging over a page edge still turns
    // about its own centre. Clipping below only limits what is read and written.
    const int64_t scx = int64_t(sr.x) + sr.w / 2, scy = int64_t(sr.y) + sr.h / 2;
    const int64_t dcx = int64_t(dr.x) + dr.w / 2, dcy = int64_t(dr.y) + dr.h / 2;
    page_rect box = sr, d = dr;
    if (clip_rect(source, box) || clip_rect(destination, d)) return;
    const int64_t left = box.x * one, right = (int64_t(box.x) + box.w) * one;
    const int64_t top = box.y * one, bottom = (int64_t(box.y) + box.h) * one;

    const double theta = -angle * 3.1415926535 / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    // Steps in the source for one pixel right (pixel_x, pixel_y) and one row down (row_x, row_y).
    // At 90 degrees and scale 1, c is about 0 and s is -1, giving pixel steps (0, -65536) and row
    // steps (65536, 0): going right climbs the source, so positive angles turn clockwise.
    const int64_t pixel_x = int64_t(c * 65536 / scale_x), pixel_y = int64_t(s * 65536 / scale_y);
    const int64_t row_x = int64_t(-s * 65536 / scale_x), row_y = int64_t(c * 65536 / scale_y);
    // Walks back from the centre to the top-left pixel of the clipped destination. With dcx 50,
    // d.x 0, no rotation and scale 1, the row starts 50 source pixels left of scx.
    int64_t start_x = scx * one - (dcx - d.x) * pixel_x - (dcy - d.y) * row_x;
    int64_t start_y = scy * one - (dcx - d.x) * pixel_y - (dcy - d.y) * row_y;

    const bool both_alfa = source_alfa && destination_alfa;
    for (int32_t r = 0; r < d.h; ++r, start_x += row_x, start_y += row_y) {
        uint8_t* out = page_row(destination, d.y + r) + int64_t(d.x) * page_pixel_bytes(destination);
        uint8_t* out_alfa = destination_alfa ? page_row(*destination_alfa, d.y + r) + d.x : nullptr;
        int64_t x = start_x, y = start_y;
        bool drawn = false;
        for (int32_t k = 0; k < d.w; ++k, x += pixel_x, y += pixel_y) {
            if (x < left || x >= right || y < top || y >= bottom) {
                // The source rect is convex, so the inside pixels of a row form a single run;
                // after leaving it the rest of the row cannot hit it again.
                if (drawn) break;
                continue;
            }
            drawn = true;
            // Inside the box x and y are not negative, so the division rounds down to the pixel.
            const int32_t px = int32_t(x / one), py = int32_t(y / one);
            const uint8_t* in = page_row(source, py);
            if (source.bits == 32) {
                std::memcpy(out + 4 * k, in + 4 * int64_t(px), 4);
            } else if (destination.bits == 32) {
                std::memcpy(out + 4 * k, &source.palette[in[px]], 4);
            } else {
                out[k] = in[px];
            }
            // The alfapage is read at the colour pixel's own coordinates without a check of its
            // own, so it has to cover the colour page.
            if (both_alfa)
                out_alfa[k] = page_row(*source_alfa, py)[px];
            else if (out_alfa)
                out_alfa[k] = 0;
        }
    }
}

}  // namespace

void page_rotate_scale_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                            double angle, double scale_x, double scale_y) {
    if (!std::isfinite(angle) || !std::isfinite(scale_x) || !std::isfinite(scale_y)) return;
    // The limit also bounds the steps: 65536 / 0.002 is under 2^25, which keeps the 16.16 products
    // within 64 bits.
    if (std::fabs(scale_x) <= 0.002 || std::fabs(scale_y) <= 0.002) return;
    const int sb = source.bits, db = destination.bits;
    if (!((sb == 32 && db == 32) || (sb == 8 && (db == 32 || db == 8)))) return;
    const page* source_alfa = page_alfapage(source);
    page* destination_alfa = page_alfapage(destination);

    // The angle counts in thousandths of a degree, cut toward zero: 720.0004 gives 720000 and is a
    // whole turn.
    if (std::fmod(std::trunc(angle * 1000), 360000.0) == 0) {
        if (scale_x == 1 && scale_y == 1) {
            page_rect s = source_rect;
            // Centres the source in the destination rect: widths 100 and 41 give an offset of (100
            // - 41 + 1) / 2 = 30.
            page_rect d{
                int32_t(std::clamp<int64_t>(destination_rect.x + (int64_t(destination_rect.w) - source_rect.w + 1) / 2,
                                            INT32_MIN, INT32_MAX)),
                int32_t(std::clamp<int64_t>(destination_rect.y + (int64_t(destination_rect.h) - source_rect.h + 1) / 2,
                                            INT32_MIN, INT32_MAX)),
                source_rect.w, source_rect.h};
            if (clip_copy_rects(source, s, destination, d) == 0) {
                page_copy(source, s, destination, d);
                if (source_alfa && destination_alfa) page_copy(*source_alfa, s, *destination_alfa, d);
            }
            if (destination_alfa && !source_alfa) make_opaque(*destination_alfa, destination_rect);
            return;
        }
        // A negative scale mirrors the image, which the bilinear copy does not take; it falls
        // through to rotate_general.
        if (scale_x > 0 && scale_y > 0) {
            HQGrpModifyCopy(source, source_rect, destination, destination_rect, scale_x, scale_y);
            if (source_alfa && destination_alfa) {
                HQGrpModifyCopy(*source_alfa, source_rect, *destination_alfa, destination_rect, scale_x, scale_y);
            } else if (destination_alfa) {
                make_opaque(*destination_alfa, destination_rect);
            }
            return;
        }
    }

    // A copy within one page reads the source as it was.
    std::unique_ptr<page> own_copy, own_alfa;
    const page* from = &source;
    if (&source == &destination) {
        own_copy = page_detached_copy(source);
        if (!own_copy) return;
        from = own_copy.get();
    }
    // Two different pages can share one alfapage, so this is tested apart from the colour pages.
    if (source_alfa && destination_alfa && source_alfa == destination_alfa) {
        own_alfa = page_detached_copy(*source_alfa);
        if (!own_alfa) return;
        source_alfa = own_alfa.get();
    }
    rotate_general(*from, source_alfa, source_rect, destination, destination_alfa, destination_rect, angle, scale_x,
                   scale_y);
}
