/*
 * Draws Shift-JIS strings as 8-bit masks, 255 for blank and darker for ink, and paints colours
 * through them onto a page. text_draw_string leads: it takes the scratch mask, lets text_measure
 * select the font and fill the drawing advances, has glyph_render place the glyphs by those
 * advances, then paints shadow, outline and text from that one mask. The font, the working glyph
 * page, the advances and the scratch page id are file-wide state, so measuring must come just
 * before rendering the same text. Glyphs are copied from the cache or drawn at scale 1 or 4; at 4,
 * glyph_reduce averages them down.
 */
#include "graphics/text/text_render.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/vm/skip_state.h"
#include "graphics/page/page_ops.h"
#include "graphics/sprite/sprite.h"
#include "graphics/text/glyph_cache.h"
#include "graphics/text/text_internal.h"
#include "platform/os_files.h"
#include "platform/os_font.h"
#include "platform/sjis.h"

text_render_hook_table text_render_hooks = text_render_hooks_fallbacks;
void text_render_hooks_reset() { text_render_hooks = text_render_hooks_fallbacks; }

namespace {

// Sizes and widths beyond any screen draw nothing; they would only make huge glyph pages.
constexpr int32_t max_text_size = 1024;

// The font last built and the scale it was built for. It is rebuilt only when one of these changes.
struct glyph_font_state {
    uint32_t font = 0;
    std::string face;
    // Height and width are in scaled pixels: size 20 at scale 4 is kept as 80.
    int32_t height = 0;
    int32_t width = 0;
    int32_t proportional = 0;
    int32_t scale = 0;
    bool vertical = false;
};
glyph_font_state font_state;

glyph_dib dib;
// Kept as an id and looked up with page_find at each use, so no pointer to the page is held
// between calls.
uint32_t scratch_page_id = 0;
// One entry per character of the string last measured with store set; glyph_render walks it by
// character, not by byte.
std::vector<int32_t> drawing_advances;
int32_t antialias_mode = 1;

// 1024 passes; 1025, zero and negative values become 0, which glyph_render takes as nothing to
// draw.
int32_t size_in_range(int32_t v) { return v > 0 && v <= max_text_size ? v : 0; }

bool vertical_writing() { return env_tategaki() != 0; }

// Calls f(code, bytes) for each character of the text up to its first NUL.
template <class F>
void for_each_char(std::string_view text, F f) {
    text = text.substr(0, text.find('\0'));
    for (std::size_t i = 0; i < text.size();) {
        // The loop relies on a length of at least 1 to end, and on a length of 2 only when the
        // second byte lies inside the text.
        std::size_t n = sjis_char_len(text, i);
        uint16_t code = uint8_t(text[i]);
        // The lead byte is the low half: bytes 0x82 0xA0 give 0xA082. The glyph cache is indexed
        // by the same code.
        if (n == 2) code = uint16_t(code | uint8_t(text[i + 1]) << 8);
        f(code);
        i += n;
    }
}

// The glyph of one character at scale 1 drawn into the cleared glyph page at (advance, 0), struck again
// one pixel right for mincho faces, and its size rows of advance columns from column advance / 2.
void render1(uint16_t code, int32_t advance, int32_t size, bool twice, uint8_t* out) {
    // The page may be wider than asked for, so the row steps below use dib.width. The columns kept
    // are centred on the drawing column: with advance 10 the glyph is drawn at 10 and columns 5 to
    // 14 are copied.
    glyph_dib_clear(dib, std::max(2 * advance + 2, dib.width), std::max(size + 1, dib.height));
    os_font_target target{dib.pixels.data(), dib.width, dib.width, dib.height};
    os_font_draw(font_state.font, code, target, advance, 0);
    if (twice) os_font_draw(font_state.font, code, target, advance + 1, 0);
    for (int32_t r = 0; r < size; ++r)
        std::memcpy(out + std::ptrdiff_t(r) * advance, dib.pixels.data() + std::ptrdiff_t(r) * dib.width + advance / 2,
                    std::size_t(advance));
}

// Copies rows x cols of a glyph into the mask at (x, y), dropping what lies outside it.
void put_clipped(page& mask, const uint8_t* glyph, int32_t rows, int32_t cols, int32_t x, int32_t y) {
    // At x = -3 copying starts at glyph column 3; 10 columns at x = 635 on a mask 640 wide stop
    // after 5.
    int32_t c0 = std::max(0, -x), c1 = std::min(cols, mask.width - x);
    // Without this return a glyph beside the mask would give a negative count, which memcpy would
    // take as a huge size.
    if (c1 <= c0) return;
    for (int32_t r = std::max(0, -y); r < rows && y + r < mask.height; ++r)
        std::memcpy(page_row(mask, y + r) + x + c0, glyph + std::ptrdiff_t(r) * cols + c0, std::size_t(c1 - c0));
}

// Whole-glyph test for the cache: nothing clipped and the glyph inside the mask.
bool fits(const page& mask, int32_t x, int32_t y, int32_t cols, int32_t rows) {
    // The sums are made in 64 bits so that a large position cannot overflow and pass as inside.
    return x >= 0 && y >= 0 && int64_t(x) + cols <= mask.width && int64_t(y) + rows <= mask.height;
}

// The two-by-two minimum that widens ink by one pixel to the right and down, over rows x cols from
// (x, y), in place: each pixel reads neighbours not yet changed.
void embolden(page& mask, int32_t x, int32_t y, int32_t cols, int32_t rows) {
    // The loops stop one short of the area's end because each step reads column c + 1 and row r +
    // 1. Ink is dark, so the minimum spreads it: ink at column 5, row 3 also marks column 4 and
    // row 2.
    int32_t x1 = std::min(x + cols - 1, mask.width - 1), y1 = std::min(y + rows - 1, mask.height - 1);
    for (int32_t r = std::max(0, y); r < y1; ++r) {
        uint8_t* row = page_row(mask, r);
        const uint8_t* below = page_row(mask, r + 1);
        for (int32_t c = std::max(0, x); c < x1; ++c)
            row[c] = std::min({row[c], row[c + 1], below[c], below[c + 1]});
    }
}

// Needs text_measure to have run with store on the same text: the scale comes from the font
// selected there and the advances from its table. A character without a positive advance leaves no
// ink. For vertical text pos runs down y, and a glyph is size wide and advance high.
void glyph_render(int32_t x, int32_t y, std::string_view text, const text_style& style, page& mask, bool vertical) {
    const int32_t s = font_state.scale;
    const int32_t size = size_in_range(style.size);
    const bool use_cache = glyph_font_select(style, s) != 0;
    glyph_cache& cache = glyph_cache_engine();
    std::vector<uint8_t> glyph;
    int32_t pos = vertical ? y : x;
    std::size_t index = 0;
    for_each_char(text, [&](uint16_t code) {
        int32_t advance = index < drawing_advances.size() ? drawing_advances[index] : 0;
        ++index;
        int32_t gx = vertical ? x : pos, gy = vertical ? pos : y;
        int32_t cols = vertical ? size : advance, rows = vertical ? advance : size;
        pos += advance;
        if (advance <= 0 || size == 0) return;
        bool whole = fits(mask, gx, gy, cols, rows);
        // The cached advance must equal the measured one, or the copied glyph would not match the
        // space left for it. The copy calls get no mask bounds, so only a glyph that fits whole
        // may take this path.
        if (use_cache && whole && glyph_cache_holds(cache, code) && cache.advance[code] == advance) {
            uint8_t* at = page_row(mask, gy) + gx;
            if (vertical) glyph_copy_columns(cache, code, at, page_pitch(mask));
            else glyph_copy_rows(cache, code, at, page_pitch(mask));
            return;
        }
        const bool twice = style.mincho != 0 && env_fontcachesmart() == 0;
        glyph.assign(std::size_t(rows) * std::size_t(cols), 255);
        if (s == 4 && vertical) {
            // The width is exactly the font height, not the larger of it and the old width:
            // glyph_render4 draws at d.width and reduces from column 0, so a wider page would
            // shift the glyph. Size 20 uses 80 columns.
            glyph_dib_clear(dib, font_state.height, std::max(4 * advance + 4, dib.height));
            glyph_render4(font_state.font, code, advance, size, twice, true, dib, 2 * advance, glyph.data());
        } else if (s == 4) {
            // With advance 10 the page is at least 64 wide, the centre is 40, and the columns
            // reduced are 20 to 59, with room on both sides for ink that overhangs.
            glyph_dib_clear(dib, std::max(6 * advance + 4, dib.width), font_state.height + 1);
            glyph_render4(font_state.font, code, advance, size, twice, false, dib, 4 * advance, glyph.data());
        } else {
            // text_scale gives 4 for vertical writing, so this branch gets horizontal text, where
            // rows is size and cols is advance, as render1 lays them out.
            render1(code, advance, size, twice, glyph.data());
        }
        put_clipped(mask, glyph.data(), rows, cols, gx, gy);
        // A code already held with another advance keeps its old entry; this glyph is then drawn
        // but not stored.
        if (use_cache && whole && !glyph_cache_holds(cache, code)) {
            if (vertical) glyph_cache_store_columns(cache, code, advance, glyph.data(), cols);
            else glyph_cache_store_rows(cache, code, advance, glyph.data(), cols);
        }
    });
    // Bold is applied once to the finished line, so cached and fresh glyphs thicken alike and the
    // cache keeps the plain shapes.
    if (reg_value_int(reg_value::FontBold) != 0) {
        int32_t length = pos - (vertical ? y : x);
        if (vertical) embolden(mask, x, y, size, length);
        else embolden(mask, x, y, length, size);
    }
}

// Shadow and outline styles: how the drawn rectangle grows and what is painted before the text.
enum class paint_kind : uint8_t { offset, outline };
enum class paint_when : uint8_t { always, font_shadow, fuchidori };
// One pass of the mask in a single colour. Passes run in table order, later ones covering earlier
// ones, and the text itself comes last.
struct shadow_paint {
    paint_kind kind;
    paint_when when;
    int8_t dx_m, dx_one;  // offset: dx = dx_m * m + dx_one, or J when dx_m is -1
    int8_t dy_m;          // dy = dy_m * m
    uint32_t colour_or;
};
struct shadow_style {
    int8_t grow;  // the rectangle grows by (grow x J + 1, grow x m); 0: not at all
    uint8_t count;
    std::array<shadow_paint, 3> paints;
};
constexpr shadow_paint outline{paint_kind::outline, paint_when::always, 0, 0, 0, 0};
// Styles 2 and 3 make the same three passes in a different order: 3 raises the colour of its
// offset passes with the OR and lays the plain outline over them.
constexpr shadow_style shadow_styles[] = {
    /* 0 */ {1, 1, {{{paint_kind::offset, paint_when::always, -1, 0, 1, 0}}}},
    /* 1 */ {1, 1, {{outline}}},
    /* 2 */
    {2, 3,
     {{outline,
       {paint_kind::offset, paint_when::always, 2, 0, 2, 0},
       {paint_kind::offset, paint_when::always, 2, 0, 1, 0}}}},
    /* 3 */
    {2, 3,
     {{{paint_kind::offset, paint_when::always, 2, 0, 2, 0x808080},
       {paint_kind::offset, paint_when::always, 2, 0, 1, 0x808080},
       outline}}},
    /* 4 */
    {2, 3,
     {{{paint_kind::offset, paint_when::font_shadow, 2, 0, 2, 0x505050},
       {paint_kind::offset, paint_when::font_shadow, 2, 0, 2, 0x505050},
       {paint_kind::outline, paint_when::fuchidori, 0, 0, 0, 0}}}},
    /* 5 */
    {2, 3,
     {{{paint_kind::offset, paint_when::font_shadow, 2, 1, 2, 0x505050},
       {paint_kind::offset, paint_when::font_shadow, 2, 1, 2, 0x505050},
       {paint_kind::outline, paint_when::fuchidori, 0, 0, 0, 0}}}},
    /* 6 */
    {2, 3,
     {{{paint_kind::offset, paint_when::font_shadow, 2, 0, 2, 0},
       {paint_kind::offset, paint_when::font_shadow, 2, 0, 2, 0},
       {paint_kind::outline, paint_when::fuchidori, 0, 0, 0, 0}}}},
};
// Pairs of dx, dy in units of m: the four diagonals, then the four sides.
constexpr std::array<int8_t, 16> outline_offsets = {1, 1, -1, 1, 1, -1, -1, -1, 1, 0, -1, 0, 0, -1, 0, 1};

const shadow_style* shadow_style_of(int32_t shadow) {
    // The mask drops the sign bit, so the default shadow of -1 gives 127, which is past the table
    // and means no shadow. 0x08FFFFFF gives 8 and is drawn as style 2.
    int32_t number = (shadow >> 24) & 0x7F;
    if (number == 7) number = 6;
    if (number == 8) number = 2;
    return number < int32_t(std::size(shadow_styles)) ? &shadow_styles[number] : nullptr;
}

}  // namespace

void glyph_dib_clear(glyph_dib& d, int32_t width, int32_t height) {
    d.width = std::max(1, width);
    d.height = std::max(1, height);
    d.pixels.assign(std::size_t(d.width) * std::size_t(d.height), 255);
}

void glyph_reduce(const glyph_dib& d, int32_t x0, int32_t y0, int32_t rows, int32_t cols, uint8_t* out,
                  std::ptrdiff_t stride) {
    // Per source column: the sum of the block's four rows and, again, of its two middle rows; each
    // output pixel then adds four of the first and the middle two of the second. Samples outside the
    // page are 255.
    const int32_t span = 4 * cols;
    // The weights of a block add up to 20: sixteen pixels once and the middle four once more. A
    // blank block gives 5100 / 20 = 255; one black pixel in a corner gives 4845 / 20 = 242, and
    // one in the middle 4590 / 20 = 229.
    std::vector<int32_t> all(std::size_t(span) + 4), middle(std::size_t(span) + 4);
    for (int32_t i = 0; i < rows; ++i) {
        std::fill(all.begin(), all.end(), 0);
        std::fill(middle.begin(), middle.end(), 0);
        for (int32_t dy = 0; dy < 4; ++dy) {
            const int32_t y = y0 + 4 * i + dy;
            const bool centre = dy == 1 || dy == 2;
            if (y < 0 || y >= d.height) {
                for (int32_t k = 0; k < span; ++k) all[std::size_t(k)] += 255;
                if (centre)
                    for (int32_t k = 0; k < span; ++k) middle[std::size_t(k)] += 255;
                continue;
            }
            const uint8_t* row = d.pixels.data() + std::ptrdiff_t(y) * d.width;
            // Columns before k0 lie left of the page and those from k1 on lie right of it; x0 = -3
            // makes k0 3. Keeping k1 at or above k0 stops the runs from overlapping when the span
            // misses the page.
            const int32_t k0 = std::clamp(-x0, 0, span), k1 = std::clamp(d.width - x0, k0, span);
            for (int32_t k = 0; k < k0; ++k) all[std::size_t(k)] += 255;
            for (int32_t k = k1; k < span; ++k) all[std::size_t(k)] += 255;
            for (int32_t k = k0; k < k1; ++k) all[std::size_t(k)] += row[x0 + k];
            if (!centre) continue;
            for (int32_t k = 0; k < k0; ++k) middle[std::size_t(k)] += 255;
            for (int32_t k = k1; k < span; ++k) middle[std::size_t(k)] += 255;
            for (int32_t k = k0; k < k1; ++k) middle[std::size_t(k)] += row[x0 + k];
        }
        uint8_t* o = out + std::ptrdiff_t(i) * stride;
        for (int32_t j = 0; j < cols; ++j) {
            const std::size_t k = std::size_t(4 * j);
            const int32_t sum = all[k] + all[k + 1] + all[k + 2] + all[k + 3] + middle[k + 1] + middle[k + 2];
            o[j] = uint8_t(sum / 20);
        }
    }
}

void glyph_render4(uint32_t font, uint16_t code, int32_t advance, int32_t size, bool twice, bool vertical,
                   glyph_dib& d, int32_t centre, uint8_t* out) {
    // The caller must have cleared the page and sized it for the direction, since for vertical
    // text the page width is itself the drawing position.
    os_font_target target{d.pixels.data(), d.width, d.width, d.height};
    const int32_t x = vertical ? d.width : centre + 1, y = vertical ? centre + 1 : 1;
    os_font_draw(font, code, target, x, y);
    // The extra strikes lie two source pixels back, half a final pixel. Across the centre they
    // fall at centre + 1 and centre - 1, evenly around it.
    if (twice) {
        os_font_draw(font, code, target, x - 2, y);
        os_font_draw(font, code, target, x, y - 2);
        os_font_draw(font, code, target, x - 2, y - 2);
    }
    if (vertical) glyph_reduce(d, 0, centre - 2 * advance, advance, size, out, size);
    else glyph_reduce(d, centre - 2 * advance, 0, size, advance, out, advance);
}

void text_set_antialias_mode(int32_t mode) { antialias_mode = mode; }
int32_t text_antialias_mode() { return antialias_mode; }

int32_t text_scale() {
    // Vertical writing is tested first because it overrides the mode, even mode 0. In mode 2 the
    // scale can change from one string to the next as skipping starts or stops, and the font is
    // then built again.
    if (vertical_writing()) return 4;
    if (antialias_mode == 0) return 1;
    if (antialias_mode == 2) return is_skipping() ? 1 : 4;
    return 4;
}

int32_t glyph_font_select(const text_style& style, int32_t s) {
    const int32_t size = size_in_range(style.size);
    const int32_t height = size * s;
    // An odd size widens the font by half a final pixel: size 21 and width 10 at scale 4 give
    // height 84 and width 42. At scale 1, s / 2 is 0 and the width stays 10.
    const int32_t width = size_in_range(style.width) * s + (size % 2 ? s / 2 : 0);
    std::string_view face(style.face, strnlen(style.face, sizeof style.face));
    // A zero handle counts as no font, so after a failed open the next call tries again even with
    // the same style.
    if (!font_state.font || font_state.face != face || font_state.height != height || font_state.width != width ||
        font_state.proportional != style.proportional || font_state.scale != s) {
        if (font_state.font) os_font_close(font_state.font);
        font_state.face = std::string(face);
        font_state.height = height;
        font_state.width = width;
        font_state.proportional = style.proportional;
        font_state.scale = s;
        font_state.vertical = !face.empty() && face[0] == '@';
        os_font_pitch pitch = os_font_pitch::any;
        if (text_render_hooks.font_is_listed(font_state.face.c_str()))
            pitch = style.proportional ? os_font_pitch::variable : os_font_pitch::fixed;
        // A proportional font at height 80 is asked for as -76 with width 0, so the style's width
        // does not shape it.
        int32_t font_height = style.proportional ? -(height * 96 / 100) : height;
        font_state.font = os_font_open(face, font_height, style.proportional ? 0 : width, pitch);
    }
    // A style's match is kept from when its font was set; the cache may hold another font since.
    return style.glyph_cache_match && glyph_cache_matches(style) ? 1 : 0;
}

int32_t text_char_advance(uint16_t code, int32_t s, bool use_cache) {
    const glyph_cache& cache = glyph_cache_engine();
    if (use_cache && glyph_cache_holds(cache, code)) return cache.advance[code];
    // This measures with the font last selected, so glyph_font_select must have run with the same
    // s. At scale 4 an extent of 41 rounds up to 11.
    int32_t extent = os_font_extent(font_state.font, code);
    return s == 4 ? (extent + 3) / 4 : extent;
}

int32_t text_measure(const text_style& style, std::string_view text, bool store, int32_t* height) {
    const int32_t s = text_scale();
    const bool use_cache = glyph_font_select(style, s) != 0;
    const glyph_cache& cache = glyph_cache_engine();
    // Cleared so that entry 0 belongs to this text's first character. Without store the table of
    // an earlier text stays.
    if (store) drawing_advances.clear();
    int32_t total = 0;
    for_each_char(text, [&](uint16_t code) {
        int32_t advance;
        if (use_cache && glyph_cache_holds(cache, code)) {
            advance = cache.advance[code];
        } else {
            advance = text_char_advance(code, s, false);
            // An extent of 40 gives 10 and then 9 for drawing, while text_char_advance still gives
            // 10; an extent of 0 stays 0. A cached advance is not lessened again, as glyph_render
            // stores the drawing advance.
            if (s == 4 && code <= 256) advance = std::max(0, advance - 1);
        }
        total += advance;
        if (store) drawing_advances.push_back(advance);
    });
    if (height) *height = style.size;
    return total;
}

// The view holds until the next stored measure or text_render_clear changes the table.
std::span<const int32_t> text_drawing_advances() { return drawing_advances; }

// There is one such page, so each call wipes or replaces the mask handed out before. A request for
// the same size reuses it.
page* glyph_scratch_page(int32_t width, int32_t height) {
    width = std::max(1, width);
    height = std::max(1, height);
    page* p = page_find(scratch_page_id);
    if (p && (p->width != width || p->height != height || p->bits != 8)) {
        page_free(p, 1);
        p = nullptr;
    }
    if (!p) {
        p = page_create8(width, height, 1);
        if (!p) return nullptr;
        scratch_page_id = p->id;
    }
    for (int32_t y = 0; y < p->height; ++y) std::memset(page_row(*p, y), 255, std::size_t(p->width));
    return p;
}

void glyph_scratch_free() {
    if (page* p = page_find(scratch_page_id)) page_free(p, 1);
    scratch_page_id = 0;
}

void text_mask_paint(const page& mask, page_rect source, page& destination, page_rect destination_rect,
                     uint32_t colour) {
    // Both rects are copies, so clipping in one pass leaves the caller's source whole for the
    // next.
    if (clip_copy_rects(mask, source, destination, destination_rect)) return;
    page_mask_fill(mask, source, destination, destination_rect, colour);
}

int32_t text_draw_string(const text_style* style_in, uint32_t page_id, std::string_view text, page_rect* rect_out,
                         bool store) {
    const text_style& style = style_in ? *style_in : text_style_default;
    text = text.substr(0, text.find('\0'));
    if (text.empty()) return 0;
    const bool vertical = vertical_writing();
    const int32_t size = size_in_range(style.size);
    // The mask is as long as the client area, so glyphs beyond that are cut off, yet the returned
    // length still counts them.
    page* mask = vertical ? glyph_scratch_page(size, env_client_height()) : glyph_scratch_page(env_client_width(), size);
    if (!mask) return 0;
    const uint32_t mask_id = mask->id;
    // The drawing advances are measured again for every string, so a draw never takes another
    // text's advances.
    (void)store;
    int32_t height = 0;
    int32_t length = text_measure(style, text, true, &height);
    page_rect rect = vertical ? page_rect{style.cursor_x - size, style.cursor_y, size, length}
                              : page_rect{style.cursor_x, style.cursor_y, length, size};
    glyph_render(0, 0, text, style, *mask, vertical);
    // Both pages are looked up by id after the drawing. Without a target nothing is painted but
    // the length and rect are still given; without the mask rect_out is left unset.
    mask = page_find(mask_id);
    page* target = page_find(page_id);
    if (!mask) return length;
    page_rect source{0, 0, std::min(rect.w, mask->width), std::min(rect.h, mask->height)};
    // For size 20, j is 2 and m is 1: style 0 paints its shadow at (+2, +1) and the rect grows by
    // 3 and 1. The lower bound of 1 keeps shadows of small text visible beside it.
    const int32_t j = std::max(1, size / 9), m = std::max(1, size / 18);
    page_rect grown = rect;
    if (const shadow_style* shadow = shadow_style_of(style.shadow)) {
        // The growth is added even when the registry settings skip passes, so the reported size
        // does not depend on them.
        grown.w += shadow->grow * j + 1;
        grown.h += shadow->grow * m;
        const bool font_shadow = reg_value_int(reg_value::FontShadow) != 0;
        const bool fuchidori = reg_value_int(reg_value::Fuchidori) != 0;
        const uint32_t base = uint32_t(style.shadow) & 0xFFFFFF;
        for (uint8_t i = 0; target && i < shadow->count; ++i) {
            const shadow_paint& p = shadow->paints[i];
            if ((p.when == paint_when::font_shadow && !font_shadow) || (p.when == paint_when::fuchidori && !fuchidori))
                continue;
            const uint32_t colour = (base | p.colour_or) & 0xFFFFFF;
            if (p.kind == paint_kind::outline) {
                for (std::size_t k = 0; k < outline_offsets.size(); k += 2)
                    text_mask_paint(*mask, source, *target,
                                    {rect.x + outline_offsets[k] * m, rect.y + outline_offsets[k + 1] * m, 0, 0},
                                    colour);
            } else {
                int32_t dx = p.dx_m < 0 ? j : p.dx_m * m + p.dx_one;
                text_mask_paint(*mask, source, *target, {rect.x + dx, rect.y + p.dy_m * m, 0, 0}, colour);
            }
        }
    }
    if (target) {
        text_mask_paint(*mask, source, *target, {rect.x, rect.y, 0, 0}, uint32_t(style.colour) & 0xFFFFFF);
        page_invalidate(target, grown);
    }
    if (rect_out) *rect_out = grown;
    return length;
}

bool text_load_font_file(std::string_view file) {
    file = file.substr(0, file.find('\0'));
    if (!file.empty() && os_path_is_contained(file) && os_is_file(file) && os_font_add_file(file)) return true;
    // The second try needs its own empty test, since the joined path is not empty even when the
    // name is.
    std::string in_font_folder = "font\\" + std::string(file);
    return !file.empty() && os_path_is_contained(in_font_folder) && os_is_file(in_font_folder) &&
           os_font_add_file(in_font_folder);
}

void text_render_clear() {
    // The handle must be closed before font_state is reset, or it would be lost.
    if (font_state.font) os_font_close(font_state.font);
    font_state = {};
    dib = {};
    glyph_scratch_free();
    drawing_advances.clear();
    antialias_mode = 1;
}
