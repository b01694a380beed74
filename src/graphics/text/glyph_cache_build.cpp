// The start-up builders: the glyph cache files of the fonts named in the settings, made from the
// built-in character list so a game's common characters never wait for rendering.
#include <algorithm>
#include <array>
#include <string>

#include "core/config/settings.h"
#include "core/diag/machine.h"
#include "core/files/save_path.h"
#include "core/files/vfs.h"
#include "graphics/text/glyph_cache.h"
#include "graphics/text/text_internal.h"
#include "platform/os_files.h"
#include "platform/os_font.h"
#include "platform/sjis.h"

namespace {

constexpr std::size_t builtin_count = 2222;

// Shift-JIS characters as written (lead byte high) into the cache's code order (lead byte low).
constexpr uint16_t code_of(uint16_t sjis) { return uint16_t(sjis >> 8 | (sjis & 0xFF) << 8); }

// Punctuation and symbols, beginning with the full-width space, "、" and "。".
constexpr uint16_t builtin_symbols[] = {
    0x8140, 0x8141, 0x8142, 0x8143, 0x8144, 0x8145, 0x8146, 0x8147, 0x8148, 0x8149,  // 　、。，．・：；？！
    0x814A, 0x814B, 0x815B, 0x815C, 0x815D, 0x815E, 0x8160, 0x8163, 0x8165, 0x8166,  // ゛゜ー―‐／～…‘’
    0x8167, 0x8168, 0x8169, 0x816A, 0x8175, 0x8176, 0x8177, 0x8178, 0x8179, 0x817A,  // “”（）「」『』【】
};
// Kana rarely written in scripts are left to be rendered on first use.
constexpr uint16_t rare_kana[] = {0x82EC, 0x82EE, 0x82EF, 0x8361, 0x838E, 0x8390, 0x8391, 0x8395};

constexpr bool is_rare(uint16_t sjis) {
    for (uint16_t r : rare_kana)
        if (r == sjis) return true;
    return false;
}

// The list in ascending code order: the symbols, hiragana, katakana (with "ヴ" and "ヶ"), "〝" and
// "〟", then the first-level kanji from "亜" on.
constexpr std::array<uint16_t, builtin_count> make_builtin_list() {
    std::array<uint16_t, builtin_count> list{};
    std::size_t n = 0;
    for (uint16_t c : builtin_symbols) list[n++] = code_of(c);
    for (uint16_t c = 0x829F; c <= 0x82F1; ++c)
        if (!is_rare(c)) list[n++] = code_of(c);
    for (uint16_t c = 0x8340; c <= 0x8396; ++c)
        if (c != 0x837F && !is_rare(c)) list[n++] = code_of(c);
    list[n++] = code_of(0x8780);
    list[n++] = code_of(0x8781);
    for (uint16_t lead = 0x88; n < builtin_count; ++lead)
        for (uint16_t trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && n < builtin_count; ++trail)
            if (trail != 0x7F) list[n++] = code_of(uint16_t(lead << 8 | trail));
    return list;
}
constexpr std::array<uint16_t, builtin_count> builtin_list = make_builtin_list();
static_assert(builtin_list[193] == code_of(0x889F), "the kanji begin after 193 symbols and kana");

void build(const std::string& face_setting, int32_t height, int32_t width, int32_t proportional) {
    if (face_setting.empty() || height <= 0 || width <= 0 || height > 1024 || width > 1024) return;
    const bool vertical = env_tategaki() != 0;
    std::string face = std::string(sjis_cut((vertical ? "@" : "") + face_setting, glyph_face_bytes - 1));
    const std::string name = glyph_cache_file_name(face, width * 4, height * 4);
    if (vfs_exists(name) || os_is_file(glyph_cache_saved_path(name))) return;
    const bool twice = sjis_find(face, "明朝") != std::string_view::npos && env_fontcachesmart() == 0;

    glyph_cache cache;
    glyph_cache_reset(cache, face, width * 4, height * 4);
    const int32_t font_height = 4 * height, font_width = 4 * width + (height % 2 ? 2 : 0);
    uint32_t font = proportional ? os_font_open(face, -(font_height * 96 / 100), 0, os_font_pitch::any)
                                 : os_font_open(face, font_height, font_width, os_font_pitch::any);
    if (!font) return;
    glyph_dib dib;
    const int32_t dib_width = vertical ? font_height : 4 * font_width;
    const int32_t dib_height = vertical ? 4 * font_width : font_height;
    std::vector<uint8_t> glyph;
    for (uint16_t code : builtin_list) {
        const int32_t advance = (os_font_extent(font, code) + 3) / 4;
        if (advance <= 0) continue;
        glyph.assign(std::size_t(advance) * std::size_t(height), 255);
        glyph_dib_clear(dib, dib_width, dib_height);
        if (vertical) {
            glyph_render4(font, code, advance, height, twice, true, dib, dib.height / 2, glyph.data());
            glyph_cache_store_columns(cache, code, advance, glyph.data(), height);
        } else {
            glyph_render4(font, code, advance, height, twice, false, dib, dib.width / 2, glyph.data());
            glyph_cache_store_rows(cache, code, advance, glyph.data(), advance);
        }
    }
    os_font_close(font);
    make_dirs(save_path("savedata"));
    os_replace_file(glyph_cache_saved_path(name), glyph_cache_file_bytes(cache), false);
}

}  // namespace

std::span<const uint16_t> glyph_builtin_characters() { return builtin_list; }

void font_cache_build() { build(env_fc_name(), env_fc_height(), env_fc_width(), env_fc_proportional()); }
void font_cache_build2() { build(env_fc_name2(), env_fc_height2(), env_fc_width2(), env_fc_proportional2()); }
