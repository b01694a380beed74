#include "graphics/text/text_style.h"

#include <cstring>

#include "platform/sjis.h"

namespace {
constexpr std::string_view mincho_name = "\x96\xbe\x92\xa9";  // "明朝"
}

void text_style_set_face(text_style& style, std::string_view face) {
    face = up_to_nul(face);
    std::string_view kept = sjis_cut(face, text_face_size - 1);
    std::memset(style.face, 0, sizeof style.face);
    std::memcpy(style.face, kept.data(), kept.size());
    style.mincho = sjis_find(kept, mincho_name) != std::string_view::npos ? 1 : 0;
}
