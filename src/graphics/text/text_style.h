// The look and place of text: one record per message window, per direct-text stack entry, and the
// built-in default.
#pragma once
#include <cstdint>
#include <string_view>

struct text_style {
    char face[32] = {};       // Shift-JIS face name, NUL-terminated; "@" in front for vertical writing
    int32_t proportional = 0;  // nonzero asks for a proportional font
    int32_t mincho = 0;        // 1 when the face name holds "明朝": glyphs are double-struck
    int32_t size = 0;          // glyph height in pixels
    int32_t width = 0;         // width of a half-width character in pixels
    int32_t pitch = 0;         // distance between lines in pixels
    int32_t colour = 0;        // text colour 0x00BBGGRR
    int32_t shadow = 0;        // shadow or outline colour in bits 0-23, the shadow style in bits 24-30
    int32_t no_wait = 0;
    int32_t speed = 0;   // -1: the default speed
    uint32_t page = 0;   // the target page's id
    int32_t cursor_x = 0, cursor_y = 0;
    int32_t origin_x = 0, origin_y = 0;
    int32_t area_width = 0, area_height = 0;
    int32_t indent = 0;             // hanging indent of the current quotation, from the origin
    int32_t glyph_cache_match = 0;  // the glyph cache held this face and size when the font was set
    text_style* next = nullptr;     // the next record of a direct-text stack
};

// The default record: "ＭＳ ゴシック" at size 20, width 10, pitch 25, white, no shadow (-1), the
// default speed, a 640 x 480 area.
const text_style& text_style_default();

// Sets the face, cut at a character boundary to 31 bytes, and the mincho field with it.
void text_style_set_face(text_style& style, std::string_view face);
