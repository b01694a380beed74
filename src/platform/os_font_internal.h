// The vertical forms of a face, as one table: HarfBuzz (shaper/hb_shaper.cpp) fills it, os_font.cpp
// asks it for the glyphs of vertical ("@") faces.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

struct font_shaper;

struct os_font_shaper_ops {
    // The shaper of a face; it holds its own reference to the face.
    font_shaper* (*create)(FT_Face face);
    void (*destroy)(font_shaper* shaper);
    // The glyph that stands for c in vertical writing (the vert and vrt2 forms), 0 when none.
    uint32_t (*vertical_glyph)(font_shaper* shaper, char32_t c);
};

namespace hb_shaper {
extern const os_font_shaper_ops ops;
}
