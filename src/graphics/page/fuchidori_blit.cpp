// The palette-operation blit behind edge colouring of text: an 8-bit index page picks, per pixel,
// an entry of a 256-entry table that holds a colour and the operation to apply.
//
// Table entry (four bytes): blue, green, red, operation. op = operation, v = op & 15,
// kind = op & 0x30:
//   0            D := S, transparency copied
//   1 .. 63      kind 0: D := (D v + S (15 - v)) / 15; 0x10: min(255, e + S); 0x20: max(0, S - e);
//                kind 0x30: nothing. Transparency copied for the first three.
//   64 .. 127    kind 0x10: D := min(255, e + D); 0x20: max(0, D - e); others nothing
//   128          D := e; transparency D := D x S >> 8
//   129 .. 191   D := e; transparency D := min(D, S, v x 17)
//   192 .. 255   nothing
// The colour changes are per channel (the fourth byte stays, except for op 0); transparency is
// touched only when both pages have an alfapage.
#include <algorithm>

#include "graphics/page/page_internal.h"
#include "graphics/page/page_ops.h"

void fuchidori_blit(const page& source, page_rect source_rect, page& destination, page_rect destination_rect,
                    const page& index, std::span<const uint8_t, 1024> table) {
    if (source.bits != 32 || destination.bits != 32 || index.bits != 8) return;
    if (!clip_pair(source, source_rect, destination, destination_rect)) return;
    // The index page is read at the source coordinates: the rect ends where it ends.
    source_rect.w = std::min(source_rect.w, index.width - source_rect.x);
    source_rect.h = std::min(source_rect.h, index.height - source_rect.y);
    if (source_rect.w <= 0 || source_rect.h <= 0) return;
    const page* source_alfa = page_alfapage(source);
    page* destination_alfa = page_alfapage(destination);
    const bool with_alfa = source_alfa && destination_alfa;

    walk_rows(
        source, source_rect, destination, destination_rect, [&](const uint8_t* s, uint8_t* d, int32_t i, int32_t w) {
            const uint8_t* ix = page_row(index, source_rect.y + i) + source_rect.x;
            const uint8_t* sa = with_alfa ? page_row(*source_alfa, source_rect.y + i) + source_rect.x : nullptr;
            uint8_t* da =
                with_alfa ? page_row(*destination_alfa, destination_rect.y + i) + destination_rect.x : nullptr;
            for (int32_t x = 0; x < w; ++x, s += 4, d += 4) {
                const uint8_t* e = table.data() + 4 * ix[x];
                const int op = e[3], v = op & 15, kind = op & 0x30;
                bool copy_transparency = false;
                if (op == 0) {
                    d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = s[3];
                    copy_transparency = true;
                } else if (op < 64) {
                    if (kind == 0x30) continue;
                    for (int k = 0; k < 3; ++k) {
                        if (kind == 0)
                            d[k] = uint8_t((d[k] * v + s[k] * (15 - v)) / 15);
                        else if (kind == 0x10)
                            d[k] = uint8_t(std::min(255, e[k] + s[k]));
                        else
                            d[k] = uint8_t(std::max(0, s[k] - e[k]));
                    }
                    copy_transparency = true;
                } else if (op < 128) {
                    if (kind == 0x10) {
                        for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::min(255, e[k] + d[k]));
                    } else if (kind == 0x20) {
                        for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::max(0, d[k] - e[k]));
                    }
                } else if (op < 192) {
                    d[0] = e[0], d[1] = e[1], d[2] = e[2];
                    if (with_alfa) {
                        da[x] = op == 128 ? uint8_t((da[x] * sa[x]) >> 8) : std::min({da[x], sa[x], uint8_t(v * 17)});
                    }
                }
                if (copy_transparency && with_alfa) da[x] = sa[x];
            }
        });
}
