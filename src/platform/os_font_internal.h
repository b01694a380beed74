// The fonts and the vertical forms of a face as tables. fontconfig and FreeType (fonts/ft_fonts.cpp)
// fill the first, which os_font.cpp forwards the functions of os_font.h through; HarfBuzz
// (shaper/hb_shaper.cpp) fills the second, which the fonts ask for the glyphs of vertical ("@")
// faces.
#pragma once
#include <cstdint>

#include "platform/os_font.h"

// FreeType's face handle, as its header declares it, so that the forwarding code needs no FreeType.
struct FT_FaceRec_;
typedef FT_FaceRec_* FT_Face;

struct os_font_ops {
    uint32_t (*open)(std::string_view face, int32_t height, int32_t width, os_font_pitch pitch);
    void (*close)(uint32_t font);
    int32_t (*extent)(uint32_t font, uint16_t code);
    void (*draw)(uint32_t font, uint16_t code, const os_font_target& target, int32_t x, int32_t y);
    bool (*add_file)(std::string_view path);
    std::vector<std::string> (*japanese_families)();
    std::vector<os_font_family> (*japanese_family_list)();
    std::optional<os_font_file> (*face_file)(std::string_view face);
};

namespace ft_fonts {
extern const os_font_ops ops;
}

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
