// Rectangle operations between pages: copies, exchange, blends, transparency arithmetic, table
// mapping, fills and the outline blit.
//
// Every two-page operation takes (source, source rect, destination, destination rect): the
// destination rect's x and y give where the source rect's top-left pixel lands, and its w and h are
// not used. Callers clip both rects with clip_copy_rects first; each operation clips again, which
// leaves a clipped pair unchanged and keeps every read and write inside the two pages whatever the
// caller passes. A copy within one page reads the source as it was before the call.
//
// Levels follow the transparency sense of an alfapage: 0 is the full effect, 255 none. A 32-bit pixel
// is blue, green, red, fourth byte; "per channel" leaves the fourth byte as it was.
//
// Main thread only (HQGrpModifyCopy's workers use the row blend below on their own rows).
#pragma once
#include <cstdint>
#include <span>

#include "graphics/page/page.h"

// 8->8, 32->32: rows moved as they are. 8->32: blue, green, red from the palette, fourth byte left.
// 32->8: the red byte. Other depths: nothing.
void page_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect);

// Exchanges the two rects row by row (8<->8, 32<->32); pages of different depth: nothing.
void page_swap(page& source, page_rect source_rect, page& destination, page_rect destination_rect);

// Constant-level blend. 8->8 and 32->32, every byte: d := (s * (256 - L) + d * (L + 1)) >> 8.
// 8->32 through the palette, per channel. Other depths: nothing. L is taken within 0 .. 255.
void page_blend_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                     int32_t level);

// Blend through the source's alfapage (nothing when it has none) with an extra level; then, when the
// destination has an alfapage, its bytes in the rect are multiplied by (source transparency + 1) >> 8.
// 32->32 and 8->32. A negative level counts as 0.
void page_alpha_copy(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                     int32_t level);

// Paints a colour (0x00BBGGRR) through an 8-bit mask onto a 32-bit page, then multiplies the
// destination's alfapage by the mask.
void page_mask_fill(const page& mask, page_rect mask_rect, page& destination, page_rect destination_rect,
                    uint32_t colour);

// The blends of the page draw modes, 32->32 only.
void page_add_blend(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                    int32_t level);
void page_multiply_blend(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                         int32_t level);
void page_lighten_blend(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                        int32_t level);

// Transparency arithmetic, 8->8: d := d * (s + 1) >> 8, and d := 255 - ((255 - d) * (256 - s) >> 8).
void page_alpha_multiply(const page& source, page_rect source_rect, page& destination, page_rect destination_rect);
void page_alpha_screen(const page& source, page_rect source_rect, page& destination, page_rect destination_rect);

// 8->8 over min(widths) x min(heights) from the top-left corner: destination := table[source].
void page_map(const page& source, page& destination, std::span<const uint8_t, 256> table);
// A new cleared grey-palette 8-bit page of the source's size (keep 0), mapped from the source.
page* page_map_create(const page& source, std::span<const uint8_t, 256> table);

// Fills the rect (clipped to the page) with a colour 0x00BBGGRR (8-bit pages: its low byte) and
// invalidates it.
void page_fill_rect(page& p, page_rect rect, uint32_t colour);
// Blends a colour into the rect (clipped to the page) with weight b (taken within 1 .. 256):
// d := (b * d + (257 - b) * c) >> 8, per channel on 32-bit pages; then invalidates it.
void page_blend_rect(page& p, page_rect rect, uint32_t colour, int32_t weight);

// The palette-operation blit behind edge colouring of text. source and destination 32-bit, index an
// 8-bit page read at the source coordinates (the rect is also clipped to it); table holds 256 entries
// of blue, green, red, operation.
void fuchidori_blit(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                    const page& index, std::span<const uint8_t, 1024> table);

// The row blend: out[i] := (upper[i] * (256 - w) + lower[i] * (w + 1)) >> 8 for w in 0 .. 255. out may
// be lower or upper. Any thread.
void blend_bytes(const uint8_t* upper, const uint8_t* lower, uint8_t* out, int64_t count, int32_t w);
