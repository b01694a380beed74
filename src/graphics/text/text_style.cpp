/*
 * Builds text style records, with the default made once on first use and its face set through the
 * same function that other records can use.
 */
#include "graphics/text/text_style.h"

#include <cstring>

#include "graphics/text/text_internal.h"
#include "platform/sjis.h"

bool text_holds(std::string_view text, std::string_view needle) {
    // Stepping by whole characters keeps a match from starting on a trail byte.
    for (std::size_t i = 0; i < text.size(); i += sjis_char_len(text, i))
        if (text.substr(i, needle.size()) == needle) return true;
    return false;
}

const text_style& text_style_default() {
    static const text_style style = [] {
        text_style s;
        text_style_set_face(s, "ＭＳ ゴシック");
        s.size = 20;
        s.width = 10;
        s.pitch = 25;
        s.colour = 0x00FFFFFF;
        s.shadow = -1;
        s.speed = -1;
        s.area_width = 640;
        s.area_height = 480;
        return s;
    }();
    return style;
}

void text_style_set_face(text_style& style, std::string_view face) {
    // The cut leaves room for the final NUL. The view must not point into style.face, which is
    // wiped before the copy.
    face = sjis_cut(face.substr(0, face.find('\0')), sizeof style.face - 1);
    std::memset(style.face, 0, sizeof style.face);
    std::memcpy(style.face, face.data(), face.size());
    style.mincho = text_holds(style.face, "明朝") ? 1 : 0;
}
