// The font functions forward to the fonts on fontconfig and FreeType. The program holds them in a
// module of its own, loaded at the first use, so a run that draws no text never loads those
// libraries; test programs link them in (platform_direct). Without the module no face opens and no
// family is listed.
#include "platform/os_font.h"

#include "platform/os_font_internal.h"
#include "platform/os_module.h"

namespace ft_fonts {
extern const os_font_ops ops __attribute__((weak));  // there only when linked in
}

namespace {

const os_font_ops* fonts() {
    static const os_font_ops* const ops =
        static_cast<const os_font_ops*>(os_module_table(&ft_fonts::ops, "brivel_fonts.so", "brivel_fonts_ops", "fonts"));
    return ops;
}

}  // namespace

uint32_t os_font_open(std::string_view face, int32_t height, int32_t width, os_font_pitch pitch) {
    const os_font_ops* ops = fonts();
    return ops ? ops->open(face, height, width, pitch) : 0;
}

// A font exists only once the fonts are there, so the calls on one need not load them.
void os_font_close(uint32_t font) {
    if (font) fonts()->close(font);
}

int32_t os_font_extent(uint32_t font, uint16_t code) { return font ? fonts()->extent(font, code) : 0; }

void os_font_draw(uint32_t font, uint16_t code, const os_font_target& target, int32_t x, int32_t y) {
    if (font) fonts()->draw(font, code, target, x, y);
}

bool os_font_add_file(std::string_view path) {
    const os_font_ops* ops = fonts();
    return ops && ops->add_file(path);
}

std::vector<std::string> os_font_japanese_families() {
    const os_font_ops* ops = fonts();
    return ops ? ops->japanese_families() : std::vector<std::string>{};
}

std::vector<os_font_family> os_font_japanese_family_list() {
    const os_font_ops* ops = fonts();
    return ops ? ops->japanese_family_list() : std::vector<os_font_family>{};
}

std::optional<os_font_file> os_font_face_file(std::string_view face) {
    const os_font_ops* ops = fonts();
    return ops ? ops->face_file(face) : std::nullopt;
}
