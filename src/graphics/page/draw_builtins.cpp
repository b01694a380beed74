// The drawing built-ins.
//
// Every built-in looks its page handles up first (the source before the destination), reports a
// missing page or a refused depth with its own text, clips, draws with the page operations and flags
// what changed with page_invalidate, so that the sprites showing the page are repainted. Each pushes
// 0 but grp_point_get, rgb and rgba. Colours are 0x00BBGGRR; on 32-bit pages blue is byte 0.
//
// Nothing a script passes reaches the pages unchecked: the page operations clip every rect again,
// sizes below 1 count as 1, levels and weights are taken within their ranges, and a scale or angle
// that is not a finite number counts as 1 or 0.
#include "graphics/page/draw_builtins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/builtins/builtins_internal.h"
#include "core/diag/report_error.h"
#include "core/vm/random.h"
#include "core/vm/value.h"
#include "graphics/page/page.h"
#include "graphics/page/page_ops.h"
#include "graphics/page/page_scale.h"
#include "graphics/sprite/sprite.h"

using namespace builtins;

namespace {

// The entries an array argument must hold.
constexpr uint32_t table_entries = 256;

uint32_t handle_arg(const builtin_call& call, int k) { return uint32_t(arg_int(call, k)); }

page_rect rect_args(const builtin_call& call, int k) {
    return {arg_int(call, k), arg_int(call, k + 1), arg_int(call, k + 2), arg_int(call, k + 3)};
}

// Reports the text when the check failed; whether it failed.
bool refused(bool failed, const char* text) {
    if (failed) report_error("%s", text);
    return failed;
}

uint8_t clamp_byte(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }

// The first 256 elements of an int array argument, or nullptr (anything but an int array of at
// least 256 elements). The pointer lasts until the next call that may create or free objects.
const uint32_t* table_arg(const builtin_call& call, int k) {
    const value_slot* s = arg_slot(call, k);
    if (!s || slot_type(*s) != type_int_array) return nullptr;
    const array_object* a = slot_array(*s);
    if (!a || array_element_count(a) < table_entries) return nullptr;
    return array_elements(a);
}

// A table of transparency bytes from the elements, each taken within 0 .. 255.
std::array<uint8_t, table_entries> byte_table(const uint32_t* elements) {
    std::array<uint8_t, table_entries> t;
    for (uint32_t i = 0; i < table_entries; ++i) t[i] = clamp_byte(int32_t(elements[i]));
    return t;
}

// --- The copies.

// src, sx, sy, w, h, dst [, dx = sx, dy = sy]: both pages found, or the call's text reported.
struct copy_call {
    page* source = nullptr;
    page* destination = nullptr;
    page_rect source_rect{}, destination_rect{};
};

bool read_copy(const builtin_call& call, const char* name, copy_call& c) {
    c.source = page_find(handle_arg(call, 1));
    if (!c.source) {
        report_error("%s : 転送元ページが存在しません", name);
        return false;
    }
    c.destination = page_find(handle_arg(call, 6));
    if (!c.destination) {
        report_error("%s : 転送先ページが存在しません", name);
        return false;
    }
    c.source_rect = rect_args(call, 2);
    c.destination_rect = {call.argc >= 7 ? arg_int(call, 7) : c.source_rect.x,
                          call.argc >= 8 ? arg_int(call, 8) : c.source_rect.y, 0, 0};
    return true;
}

// Clips the pair; false when nothing is left.
bool clip(copy_call& c) { return clip_copy_rects(*c.source, c.source_rect, *c.destination, c.destination_rect) == 0; }

int grp_copy(const builtin_call& call) {
    copy_call c;
    if (!read_copy(call, "grp_copy", c) || !clip(c)) return result();
    page_copy(*c.source, c.source_rect, *c.destination, c.destination_rect);
    const page* source_alfa = page_alfapage(*c.source);
    if (page* destination_alfa = page_alfapage(*c.destination); source_alfa && destination_alfa)
        page_copy(*source_alfa, c.source_rect, *destination_alfa, c.destination_rect);
    page_invalidate(c.destination, c.destination_rect);
    return result();
}

int grp_extcopy(const builtin_call& call) {
    copy_call c;
    if (!read_copy(call, "grp_extcopy", c)) return result();
    const int32_t level = call.argc >= 9 ? std::clamp(arg_int(call, 9), 0, 255) : 0;
    const page* source_alfa = page_alfapage(*c.source);
    if (refused(c.destination->bits == 8 && (c.source->bits != 8 || source_alfa),
                "grp_extcopy : 転送先に8ビットは指定できません"))
        return result();
    if (!clip(c)) return result();
    if (source_alfa)
        page_alpha_copy(*c.source, c.source_rect, *c.destination, c.destination_rect, level);
    else
        page_blend_copy(*c.source, c.source_rect, *c.destination, c.destination_rect, level);
    page_invalidate(c.destination, c.destination_rect);
    return result();
}

int grp_swap(const builtin_call& call) {
    copy_call c;
    if (!read_copy(call, "grp_swap", c)) return result();
    if (refused(c.source->bits != 8 && c.destination->bits == 8, "grp_swap : 32Bit->8Bitのコピーです")) return result();
    if (refused(c.source->bits == 8 && c.destination->bits != 8, "grp_swap : 8Bit->32Bitのコピーです")) return result();
    if (!clip(c)) return result();
    page_swap(*c.source, c.source_rect, *c.destination, c.destination_rect);
    page* source_alfa = page_alfapage(*c.source);
    if (page* destination_alfa = page_alfapage(*c.destination); source_alfa && destination_alfa)
        page_swap(*source_alfa, c.source_rect, *destination_alfa, c.destination_rect);
    page_invalidate(c.source, c.source_rect);
    page_invalidate(c.destination, c.destination_rect);
    return result();
}

// The transparency arithmetic between two 8-bit pages.
int transparency_copy(const builtin_call& call, const char* name,
                      void (*op)(const page&, page_rect, page&, page_rect)) {
    copy_call c;
    if (!read_copy(call, name, c)) return result();
    if (c.source->bits != 8 || c.destination->bits != 8) {
        report_error("%s : 転送元、転送先共にに8ビットしか指定できません", name);
        return result();
    }
    if (!clip(c)) return result();
    op(*c.source, c.source_rect, *c.destination, c.destination_rect);
    page_invalidate(c.destination, c.destination_rect);
    return result();
}

int grp_mulcopy(const builtin_call& call) { return transparency_copy(call, "grp_mulcopy", page_alpha_multiply); }
int grp_revmulcopy(const builtin_call& call) { return transparency_copy(call, "grp_revmulcopy", page_alpha_screen); }

// src, sx, sy, sw, sh, dst, dx, dy, dw, dh: the scaled copies take both rects whole.
bool read_scaled(const builtin_call& call, const char* name, copy_call& c) {
    if (!read_copy(call, name, c)) return false;
    c.destination_rect = rect_args(call, 7);
    return true;
}

int grp_modcopy(const builtin_call& call) {
    copy_call c;
    if (!read_scaled(call, "grp_modcopy", c)) return result();
    page_stretch_copy(*c.source, c.source_rect, *c.destination, c.destination_rect);
    const page* source_alfa = page_alfapage(*c.source);
    if (page* destination_alfa = page_alfapage(*c.destination); source_alfa && destination_alfa)
        page_stretch_copy(*source_alfa, c.source_rect, *destination_alfa, c.destination_rect);
    page_invalidate(c.destination, c.destination_rect);
    return result();
}

// A scale a script passed: one that is not a finite number counts as the natural size.
double scale_arg(const builtin_call& call, int k) {
    const float f = arg_float(call, k);
    return std::isfinite(f) ? double(f) : 1.0;
}

int grp_modify_copy(const builtin_call& call) {
    copy_call c;
    if (!read_scaled(call, "grp_modify_copy", c)) return result();
    const float angle = arg_float(call, 11);
    page_rotate_scale_copy(*c.source, c.source_rect, *c.destination, c.destination_rect,
                           std::isfinite(angle) ? double(angle) : 0.0, scale_arg(call, 12), scale_arg(call, 13));
    page_invalidate(c.destination, c.destination_rect);
    return result();
}

// src, sx, sy, w, h, dst, dx, dy, alpha_base, array: the source blended through a transparency made
// from alpha_base by the table. Only what alpha_base covers of the source rect is drawn.
int grp_alfa_tabled_copy(const builtin_call& call) {
    copy_call c;
    if (!read_copy(call, "grp_alfa_tabled_copy", c)) return result();
    const page* base = page_find(handle_arg(call, 9));
    if (refused(!base, "grp_alfa_tabled_copy : αのベースページが存在しません")) return result();
    if (refused(base->bits != 8, "grp_alfa_tabled_copy : αのページが８ビットでは有りません")) return result();
    if (refused(c.source->bits != 8 && c.destination->bits == 8, "grp_alfa_tabled_copy : 24Bit->8Bitのコピーです"))
        return result();
    const uint32_t* elements = table_arg(call, 10);
    if (refused(!elements, "grp_alfa_tabled_copy : 配列の要素が不足しています。")) return result();
    const std::array<uint8_t, table_entries> table = byte_table(elements);
    c.source_rect.w = int32_t(std::min<int64_t>(c.source_rect.w, int64_t(base->width) - c.source_rect.x));
    c.source_rect.h = int32_t(std::min<int64_t>(c.source_rect.h, int64_t(base->height) - c.source_rect.y));
    if (!clip(c)) return result();

    // The temporary transparency has the source's size (an alfapage of any other size counts as
    // none); the rect lies inside what the base page maps.
    const uint32_t source_id = c.source->id, destination_id = c.destination->id, base_id = base->id;
    const int32_t w = c.source->width, h = c.source->height;
    page* mapped = page_create8_clear(w, h, 0);
    if (!mapped) return result();
    const uint32_t mapped_id = mapped->id;
    page_map(*page_find(base_id), *mapped, table);
    page* source = page_find(source_id);
    page* destination = page_find(destination_id);
    const uint32_t own_alfa = source->alfapage;
    source->alfapage = mapped_id;
    page_alpha_copy(*source, c.source_rect, *destination, c.destination_rect, 0);
    source->alfapage = own_alfa;
    page_free(page_find(mapped_id), 1);
    page_invalidate(destination, c.destination_rect);
    return result();
}

// src, dst, index_page, x, y, array: the outline blit over min(index page, source) from the source's
// origin to (x, y). Each element is an entry read as a little-endian integer: blue, green, red,
// operation.
int fuchidori_copy(const builtin_call& call) {
    page* source = page_find(handle_arg(call, 1));
    if (refused(!source, "fuchidori_copy : 転送元ページが存在しません")) return result();
    page* destination = page_find(handle_arg(call, 2));
    if (refused(!destination, "fuchidori_copy : 転送先ページが存在しません")) return result();
    const page* index = page_find(handle_arg(call, 3));
    if (refused(!index, "fuchidori_copy : αテーブルページが存在しません")) return result();
    if (refused(index->bits != 8, "fuchidori_copy : αテーブルページが８ビットでは有りません")) return result();
    if (refused(source->bits != 32 || destination->bits != 32, "fuchidori_copy : 8bitには対応していません"))
        return result();
    const uint32_t* elements = table_arg(call, 6);
    if (refused(!elements, "fuchidori_copy : 配列の要素が不足しています。")) return result();
    std::array<uint8_t, 4 * table_entries> table;
    for (uint32_t i = 0; i < table_entries; ++i)
        for (uint32_t b = 0; b < 4; ++b) table[4 * i + b] = uint8_t(elements[i] >> (8 * b));
    page_rect source_rect{0, 0, std::min(index->width, source->width), std::min(index->height, source->height)};
    page_rect destination_rect{arg_int(call, 4), arg_int(call, 5), 0, 0};
    if (clip_copy_rects(*source, source_rect, *destination, destination_rect)) return result();
    fuchidori_blit(*source, source_rect, *destination, destination_rect, *index, table);
    page_invalidate(destination, destination_rect);
    return result();
}

int make_alfa_table(const builtin_call& call) {
    const page* source = page_find(handle_arg(call, 1));
    if (refused(!source, "make_alfa_table : 転送元ページが存在しません")) return result();
    page* destination = page_find(handle_arg(call, 2));
    if (refused(!destination, "make_alfa_table : 転送先ページが存在しません")) return result();
    if (refused(source->bits != 8, "make_alfa_table : 転送元αのページが８ビットでは有りません")) return result();
    if (refused(destination->bits != 8, "make_alfa_table : 転送先αのページが８ビットでは有りません")) return result();
    const uint32_t* elements = table_arg(call, 3);
    if (refused(!elements, "make_alfa_table : 配列の要素が不足しています。")) return result();
    page_map(*source, *destination, byte_table(elements));
    page_invalidate(destination, {0, 0, destination->width, destination->height});
    return result();
}

// src, sx, sy, w, h, dst, dx, dy, size: the destination rect cut into size x size blocks on a grid
// centred over the rect (columns outer, rows inner), each block the mean of three pixels drawn at
// random from its source area, in the order row, column of each. A block that clipping leaves empty
// draws nothing.
int make_mosaic(const builtin_call& call) {
    copy_call c;
    if (!read_copy(call, "make_mosaic", c)) return result();
    c.source_rect.w = std::max(c.source_rect.w, 1);
    c.source_rect.h = std::max(c.source_rect.h, 1);
    if (refused(c.source->bits != 32 || c.destination->bits != 32, "make_mosaic : 8Bitには対応していません"))
        return result();
    if (!clip(c)) return result();
    const int64_t size = std::max(arg_int(call, 9), 1);
    const page_rect sr = c.source_rect, dr = c.destination_rect;

    // One page at another place reads the source as it was: earlier blocks may cover later sources.
    // At the same place every block reads only its own pixels before writing them.
    std::vector<uint8_t> snapshot;
    const uint8_t* source_base = nullptr;
    std::ptrdiff_t source_pitch = 0;
    if (c.source == c.destination && (sr.x != dr.x || sr.y != dr.y)) {
        snapshot.resize(size_t(sr.w) * size_t(sr.h) * 4);
        for (int32_t y = 0; y < sr.h; ++y)
            std::memcpy(snapshot.data() + size_t(y) * size_t(sr.w) * 4,
                        page_row(*c.source, sr.y + y) + 4 * int64_t(sr.x), size_t(sr.w) * 4);
        source_base = snapshot.data();
        source_pitch = std::ptrdiff_t(sr.w) * 4;
    }
    // Pixel (x, y) of the source rect.
    auto source_pixel = [&](int64_t x, int64_t y) -> const uint8_t* {
        if (source_base) return source_base + y * source_pitch + 4 * x;
        return page_row(*c.source, int32_t(sr.y + y)) + 4 * (sr.x + x);
    };

    const int64_t left = dr.x, top = dr.y, right = left + dr.w, bottom = top + dr.h;
    const int64_t first_x = left + (dr.w % size) / 2 - size, first_y = top + (dr.h % size) / 2 - size;
    page& destination = *c.destination;
    for (int64_t bx = first_x; bx < right; bx += size) {
        const int64_t x0 = std::max(bx, left), x1 = std::min(bx + size, right);
        if (x1 <= x0) continue;
        const int32_t bw = int32_t(x1 - x0);
        for (int64_t by = first_y; by < bottom; by += size) {
            const int64_t y0 = std::max(by, top), y1 = std::min(by + size, bottom);
            if (y1 <= y0) continue;
            const int32_t bh = int32_t(y1 - y0);
            int32_t sum[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const int32_t row = random_below(bh);
                const int32_t column = random_below(bw);
                const uint8_t* p = source_pixel(x0 - left + column, y0 - top + row);
                for (int b = 0; b < 3; ++b) sum[b] += p[b];
            }
            uint8_t* first = page_row(destination, int32_t(y0)) + 4 * x0;
            for (int32_t x = 0; x < bw; ++x)
                for (int b = 0; b < 3; ++b) first[4 * x + b] = uint8_t(sum[b] / 3);
            for (int64_t y = y0 + 1; y < y1; ++y)
                std::memcpy(page_row(destination, int32_t(y)) + 4 * x0, first, size_t(bw) * 4);
        }
    }
    page_invalidate(&destination, dr);
    return result();
}

// --- Fills and colour effects on one page.

// page, x, y, w, h: the page, or the call's missing-page text reported.
page* fill_page(const builtin_call& call, const char* name) {
    page* p = page_find(handle_arg(call, 1));
    if (!p) report_error("%s : ページが存在しません", name);
    return p;
}

int grp_boxfill(const builtin_call& call) {
    if (page* p = fill_page(call, "grp_boxfill")) page_fill_rect(*p, rect_args(call, 2), uint32_t(arg_int(call, 6)));
    return result();
}

int grp_extboxfill(const builtin_call& call) {
    if (page* p = fill_page(call, "grp_extboxfill")) {
        const int32_t weight = int32_t(std::clamp<int64_t>(int64_t(arg_int(call, 7)) + 1, 1, 256));
        page_blend_rect(*p, rect_args(call, 2), uint32_t(arg_int(call, 6)), weight);
    }
    return result();
}

// Runs fn(pixel, colour) over the clipped rect of a 32-bit page and invalidates it; an 8-bit page is
// refused with the call's text.
template <class Fn>
int colour_effect(const builtin_call& call, const char* name, Fn fn) {
    page* p = fill_page(call, name);
    if (!p) return result();
    if (p->bits != 32) {
        report_error("%s : 256色には対応していません。", name);
        return result();
    }
    page_rect rect = rect_args(call, 2);
    if (clip_rect(*p, rect)) return result();
    const uint32_t colour = uint32_t(arg_int(call, 6));
    // Blue, green, red of the colour, in the pixel's byte order.
    const int32_t k[3] = {int32_t(colour >> 16 & 255), int32_t(colour >> 8 & 255), int32_t(colour & 255)};
    for (int32_t y = 0; y < rect.h; ++y) {
        uint8_t* q = page_row(*p, rect.y + y) + 4 * int64_t(rect.x);
        for (int32_t x = 0; x < rect.w; ++x, q += 4) fn(q, k);
    }
    page_invalidate(p, rect);
    return result();
}

int grp_mulboxfill(const builtin_call& call) {
    return colour_effect(call, "grp_mulboxfill", [](uint8_t* q, const int32_t* k) {
        for (int b = 0; b < 3; ++b) q[b] = uint8_t(q[b] * (k[b] + 1) >> 8);
    });
}

int grp_overlay_boxfill(const builtin_call& call) {
    return colour_effect(call, "grp_overlay_boxfill", [](uint8_t* q, const int32_t* k) {
        for (int b = 0; b < 3; ++b) {
            const int32_t v = q[b];
            q[b] = uint8_t(v < 128 ? 2 * v * k[b] / 255 : 2 * (v + k[b] - v * k[b] / 255) - 255);
        }
    });
}

int grp_reverse(const builtin_call& call) {
    return colour_effect(call, "grp_reverse", [](uint8_t* q, const int32_t*) {
        for (int b = 0; b < 3; ++b) q[b] = uint8_t(255 - q[b]);
    });
}

// page, x, y, w, h, dark, light [, keep]: a gradient from dark to light by luminance, blended with
// what was there by keep when it is given. An 8-bit page has its palette mapped instead, which
// changes every pixel of the page.
int grp_sepia(const builtin_call& call) {
    page* p = fill_page(call, "grp_sepia");
    if (!p) return result();
    page_rect rect = rect_args(call, 2);
    if (clip_rect(*p, rect)) return result();
    const uint32_t dark = uint32_t(arg_int(call, 6)), light = uint32_t(arg_int(call, 7));
    const bool keep = call.argc >= 8;
    const int32_t h = keep ? std::clamp(arg_int(call, 8), 0, 255) + 1 : 0;
    // Component b (0 blue, 1 green, 2 red) of a 0x00BBGGRR colour.
    auto part = [](uint32_t colour, int b) { return int32_t(colour >> (16 - 8 * b) & 255); };
    auto map = [&](uint8_t& blue, uint8_t& green, uint8_t& red) {
        const int32_t o = 2 * red + 4 * green + blue + 1, t = 2049 - o;
        uint8_t* channel[3] = {&blue, &green, &red};
        for (int b = 0; b < 3; ++b) {
            int32_t v = (part(light, b) * o + part(dark, b) * t) >> 11;
            if (keep) v = (h * *channel[b] + v * (257 - h)) / 256;
            *channel[b] = uint8_t(v);
        }
    };
    if (p->bits == 8) {
        for (palette_entry& e : p->palette) map(e.blue, e.green, e.red);
        page_invalidate(p, {0, 0, p->width, p->height});
        return result();
    }
    if (p->bits != 32) return result();
    for (int32_t y = 0; y < rect.h; ++y) {
        uint8_t* q = page_row(*p, rect.y + y) + 4 * int64_t(rect.x);
        for (int32_t x = 0; x < rect.w; ++x, q += 4) map(q[0], q[1], q[2]);
    }
    page_invalidate(p, rect);
    return result();
}

// --- Single pixels and colours.

int grp_point_get(const builtin_call& call) {
    const page* p = fill_page(call, "grp_point_get");
    if (!p) return result();
    const int32_t x = arg_int(call, 2), y = arg_int(call, 3);
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return result(-1);
    const uint8_t* q = page_row(*p, y) + int64_t(x) * page_pixel_bytes(*p);
    uint32_t blue = q[0], green = 0, red = 0;
    if (p->bits == 8) {
        const palette_entry& e = p->palette[*q];
        blue = e.blue, green = e.green, red = e.red;
    } else {
        green = q[1], red = q[2];
    }
    return result(int32_t(blue << 16 | green << 8 | red));
}

int grp_point_set(const builtin_call& call) {
    page* p = fill_page(call, "grp_point_set");
    if (!p) return result();
    const int32_t x = arg_int(call, 2), y = arg_int(call, 3);
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return result();
    const uint32_t colour = uint32_t(arg_int(call, 4));
    uint8_t* q = page_row(*p, y) + int64_t(x) * page_pixel_bytes(*p);
    if (p->bits == 8) {
        *q = uint8_t(colour);
    } else {
        q[0] = uint8_t(colour >> 16);
        q[1] = uint8_t(colour >> 8);
        q[2] = uint8_t(colour);
    }
    page_invalidate(p, {x, y, 1, 1});
    return result();
}

int rgb(const builtin_call& call) {
    const uint32_t r = clamp_byte(arg_int(call, 1)), g = clamp_byte(arg_int(call, 2)), b = clamp_byte(arg_int(call, 3));
    return result(int32_t(b << 16 | g << 8 | r));
}

int rgba(const builtin_call& call) {
    const uint32_t r = clamp_byte(arg_int(call, 1)), g = clamp_byte(arg_int(call, 2)), b = clamp_byte(arg_int(call, 3));
    const uint32_t a = clamp_byte(arg_int(call, 4));
    return result(int32_t(a << 24 | b << 16 | g << 8 | r));
}

constexpr std::array draw_builtin_table = {
    builtin("grp_copy", grp_copy),
    builtin("grp_extcopy", grp_extcopy),
    builtin("grp_swap", grp_swap),
    builtin("grp_mulcopy", grp_mulcopy),
    builtin("grp_revmulcopy", grp_revmulcopy),
    builtin("grp_modcopy", grp_modcopy),
    builtin("grp_modify_copy", grp_modify_copy),
    builtin("grp_alfa_tabled_copy", grp_alfa_tabled_copy),
    builtin("fuchidori_copy", fuchidori_copy),
    builtin("make_alfa_table", make_alfa_table),
    builtin("make_mosaic", make_mosaic),
    builtin("grp_boxfill", grp_boxfill),
    builtin("grp_extboxfill", grp_extboxfill),
    builtin("grp_mulboxfill", grp_mulboxfill),
    builtin("grp_overlay_boxfill", grp_overlay_boxfill),
    builtin("grp_reverse", grp_reverse),
    builtin("grp_sepia", grp_sepia),
    builtin("grp_point_get", grp_point_get),
    builtin("grp_point_set", grp_point_set),
    builtin("rgb", rgb),
    builtin("rgba", rgba),
};
static_assert(names_unique(draw_builtin_table));
static_assert(draw_builtin_table.size() == 21);

}  // namespace

std::span<const builtin_entry> draw_builtins() { return draw_builtin_table; }

void draw_builtins_register() { builtin_register_table(draw_builtin_table); }
