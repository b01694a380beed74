// The vertical forms of a face through HarfBuzz: a character shaped alone, top to bottom, as
// Japanese, with the vert and vrt2 features.
#include <hb-ft.h>
#include <hb.h>

#include "platform/os_font_internal.h"

struct font_shaper {
    hb_font_t* font = nullptr;
};

namespace {

font_shaper* shaper_create(FT_Face face) {
    hb_face_t* shaper_face = hb_ft_face_create_referenced(face);
    auto* shaper = new font_shaper{hb_font_create(shaper_face)};  // holds its own reference to the face
    hb_face_destroy(shaper_face);
    return shaper;
}

void shaper_destroy(font_shaper* shaper) {
    if (!shaper) return;
    hb_font_destroy(shaper->font);
    delete shaper;
}

uint32_t shaper_vertical_glyph(font_shaper* shaper, char32_t c) {
    hb_buffer_t* buffer = hb_buffer_create();
    uint32_t text = c;
    hb_buffer_add_utf32(buffer, &text, 1, 0, 1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
    hb_buffer_guess_segment_properties(buffer);
    constexpr hb_feature_t features[] = {{HB_TAG('v', 'e', 'r', 't'), 1, 0, ~0u},
                                         {HB_TAG('v', 'r', 't', '2'), 1, 0, ~0u}};
    hb_shape(shaper->font, buffer, features, 2);
    unsigned int count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const uint32_t glyph = count > 0 ? info[0].codepoint : 0;
    hb_buffer_destroy(buffer);
    return glyph;
}

}  // namespace

namespace hb_shaper {
const os_font_shaper_ops ops = {shaper_create, shaper_destroy, shaper_vertical_glyph};
}
