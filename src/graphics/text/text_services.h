// What the line breaker, the escapes and the backlog replay ask of the rest of the text engine: the
// fonts and glyph cache (measuring) and the message step (laying a replayed text out).
//
// Those pieces live beside this folder's code but are built on their own; each member names the
// function it stands for, and the text engine's install puts that function in. Tests put in their
// own (a box font of fixed advances). The fallbacks measure nothing and lay nothing out: every
// advance is 0 and no glyph is cached.
#pragma once
#include <cstdint>

struct text_style;

struct text_service_table {
    // The glyph scale s: 1 with anti-aliasing off (or off while skipping and skipping now), else 4
    // (the font code's scale rule). Fallback: 4.
    int (*glyph_scale)();
    // glyph_font_select(style, s): makes the style's font at scale s current for the two members
    // below; the style's glyph_cache_match (whether the glyph cache may be used). Fallback: 0.
    int32_t (*glyph_font_select)(const text_style& style, int scale);
    // The advance the glyph cache holds for the character code (first byte + second x 256), or -1
    // when it holds none. Fallback: -1.
    int32_t (*glyph_cache_advance)(uint32_t code);
    // The rendered extent of the character code with the current font, in pixels at the current
    // scale (the extent of text_measure before its reduction). Fallback: 0.
    int32_t (*glyph_extent)(uint32_t code);
    // Whether the glyph cache holds the style's face and size, as evaluated when a font is set.
    // Fallback: 0.
    int32_t (*glyph_cache_match)(const text_style& style);
    // message(instruction_length): one message step over the console's pending text; 1 when it moved
    // the current frame's code position back to run again. Fallback: 0 (the text is used up).
    int (*message_step)(uint32_t instruction_length);
};

extern text_service_table text_services;
// The fallbacks back.
void text_services_reset();
