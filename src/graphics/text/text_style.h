// The look and place of text: one record per message window, per direct-text stack entry, and the
// built-in default.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr std::size_t text_face_size = 32;  // the face name's field, NUL included

struct text_style {
    char face[text_face_size];   // Shift-JIS, NUL-terminated, at most 31 bytes cut on a character boundary
    int32_t proportional;        // nonzero asks for a proportional font
    int32_t mincho;              // 1 when the face name holds "明朝": glyphs are struck twice
    int32_t size;                // glyph height in pixels
    int32_t width;               // width of a half-width character; a full-width one is twice this
    int32_t pitch;               // distance between lines
    int32_t colour;              // 0x00BBGGRR
    int32_t shadow;              // colour in bits 0-23, style number in bits 24-30; -1 none
    int32_t no_wait;             // nonzero while the rest of the text shows without waiting
    int32_t speed;               // text speed for the script; -1 the default
    uint32_t page;               // target page handle
    int32_t cursor_x, cursor_y;  // where the next line or glyph goes, in page pixels
    int32_t origin_x, origin_y;  // top left of the text area
    int32_t area_width, area_height;
    int32_t indent;             // hanging indent of the current quotation, from the origin; 0 none
    int32_t glyph_cache_match;  // the glyph cache holds this face and size
    text_style* next;           // the next record on a direct-text stack
};

// The built-in default record ("ＭＳ ゴシック", 20 pixels high, 10 wide, lines 25 apart, white, no
// shadow, default speed, a 640 x 480 area).
inline constexpr text_style text_style_default = {
    .face = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e",
    .proportional = 0,
    .mincho = 0,
    .size = 20,
    .width = 10,
    .pitch = 25,
    .colour = 0x00FFFFFF,
    .shadow = -1,
    .no_wait = 0,
    .speed = -1,
    .page = 0,
    .cursor_x = 0,
    .cursor_y = 0,
    .origin_x = 0,
    .origin_y = 0,
    .area_width = 640,
    .area_height = 480,
    .indent = 0,
    .glyph_cache_match = 0,
    .next = nullptr,
};

// The text before its first NUL: every text this engine keeps ends there.
constexpr std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Sets the face (cut on a character boundary to 31 bytes) and mincho from it.
void text_style_set_face(text_style& style, std::string_view face);
