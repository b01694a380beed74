// Drawing text onto a page: glyphs rendered at four times their size (or one) and reduced by the
// engine's own 4 x 4 filter, or copied from the glyph cache, thickened for bold, then painted in the
// text colour after the style's shadow or outline.
//
// The style's face, size, width and proportional field choose the font; it is rebuilt only when one
// of them (or the scale) changes. The message engine and direct text call text_draw_string; the line
// breaker measures with text_char_advance.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "core/hook_table.h"
#include "graphics/page/page.h"
#include "graphics/text/text_style.h"

// The anti-alias mode of the font built-in: 0 off, 2 off while skipping, anything else on; 1 at start.
void text_set_antialias_mode(int32_t mode);
int32_t text_antialias_mode();
// The scale glyphs are rendered at: 1 or 4. Vertical writing always renders at 4.
int32_t text_scale();

// Builds (or keeps) the font of the style at scale s; returns whether the glyph cache may serve it.
int32_t glyph_font_select(const text_style& style, int32_t s);

// The advance of one character at scale s with the font of glyph_font_select: the cached one when
// use_cache is set and the cache holds it, else the font's extent, at s = 4 reduced to
// (extent + 3) / 4. This is the line breaker's advance.
int32_t text_char_advance(uint16_t code, int32_t s, bool use_cache);

// Total advance of the text and the style's size as its height. With store, each character's drawing
// advance (single-byte characters one pixel less at s = 4) goes into the drawing advance table.
int32_t text_measure(const text_style& style, std::string_view text, bool store, int32_t* height);
std::span<const int32_t> text_drawing_advances();

// Draws the text with the style onto the page at the style's cursor (horizontal: the cursor is the
// top left; vertical: the top right). Gives the length along the line in pixels; rect, when not null,
// receives the drawn area grown by the shadow (left unset for an empty text, which gives 0). A null
// style means the default record.
int32_t text_draw_string(const text_style* style, uint32_t page, std::string_view text, page_rect* rect, bool store);

// Paints the colour through the mask's source rect onto the page at the destination rect's origin,
// both rects clipped together first.
void text_mask_paint(const page& mask, page_rect source, page& destination, page_rect destination_rect,
                     uint32_t colour);

// The glyph mask page of that size (sides below 1 become 1), cleared to 255.
page* glyph_scratch_page(int32_t width, int32_t height);
// Frees the glyph mask page (each script reset); the next string makes it again.
void glyph_scratch_free();

// Adds a game's font file for the rest of the run: the path as given when it names a file inside the
// game's folder (relative, no ".."), else "font\" + the name. False when neither is a font file.
bool text_load_font_file(std::string_view file);

// Forgets the font, the glyph page and the anti-alias mode. Test hook.
void text_render_clear();

// What text needs of the user-settings subsystem, which comes later.
struct text_render_hook_table {
    // Whether the face is one of the names added for the font dialog; those fonts take the style's
    // pitch. Fallback: 0.
    int (*font_is_listed)(const char* face);
    // The proportional flag of the user's text font. Fallback: 0.
    int (*font_is_proportional)();
};
inline constexpr text_render_hook_table text_render_hooks_fallbacks = {
    .font_is_listed = hook_nothing<int, const char*>,
    .font_is_proportional = hook_nothing<int>,
};
inline constexpr std::array text_render_hooks_members = {"font_is_listed", "font_is_proportional"};
static_assert(hook_members_match<text_render_hook_table>(text_render_hooks_members));
extern text_render_hook_table text_render_hooks;
void text_render_hooks_reset();
