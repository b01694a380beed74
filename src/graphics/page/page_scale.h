// Copies that change size or orientation: the nearest-neighbour stretch, the exact half-size copy,
// the rotate-and-scale copy and HQGrpModifyCopy, the bilinear scaled copy whose rows are spread over
// a pool of worker threads.
//
// Rects are the caller's, unclipped; each operation clips them itself, never reads or writes outside
// the two pages, and reads the source as it was before the call when both are the same page.
// Called on the main thread.
#pragma once
#include <cstdint>

#include "graphics/page/page.h"

// Nearest-neighbour scaled copy of the source rect onto the destination rect: 32->32, 8->32 (all four
// bytes of the palette entry), 8->8; other depths draw nothing. Rects of width or height below 1 draw
// nothing.
void page_stretch_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect);

// Both pages 32-bit: every pixel (j, i) of the destination rect gets, per channel, the mean (without
// remainder) of source pixels (2j, 2i) .. (2j + 1, 2i + 1) from the source rect's origin, the fourth
// byte left; only pixels whose four source pixels and destination pixel lie inside the pages are
// drawn. Other depths: page_stretch_copy.
void page_half_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect);

// Copy rotated by angle degrees and scaled about the centres of the two rects; alfapages follow the
// colours. |scale| <= 0.002 (or a value that is not finite) draws nothing, and so does a 32-bit source
// onto an 8-bit page.
void page_rotate_scale_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                            double angle, double scale_x, double scale_y);

// Bilinear scaled copy about the centres of the two rects in 14-bit fixed point, 32->32 and 8->8
// (other depths write "HQGrpModifyCopy NotSupportFormat" to the debug log and draw nothing). Scales must be positive
// and at most 2^14 px of source per destination pixel (16384 / scale < 2^30); others draw nothing.
// The fourth byte of 32-bit pixels is interpolated like the colour bytes. A clipped source of at least
// 100 rows is split among hq_worker_count workers; the bytes written do not depend on their number.
// Not re-entrant.
void HQGrpModifyCopy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                     double scale_x, double scale_y);

// Workers for a clipped source of that many rows on that many processors: 1 below 100 rows, else 8
// above 7 processors, 4 above 3, 2 above 1, otherwise 1.
int hq_worker_count(int32_t source_rows, int processors);

// The horizontal kernels of a step of exactly two source pixels (the half-size copy): the fastest one
// the processor has (automatic), the table-driven loop every other step uses, or one vector width.
enum class hq_kernel { automatic, table, sse2, avx2 };
// Forces the kernel of every later call; automatic restores the choice. For tests and benchmarks.
void hq_force_kernel(hq_kernel kernel);
// Whether this build and processor can run that kernel.
bool hq_kernel_available(hq_kernel kernel);
// Forces the number of workers of every later call (1 .. 8), whatever the rows and processors; 0
// restores the rule above. For tests and benchmarks.
void hq_force_workers(int workers);
