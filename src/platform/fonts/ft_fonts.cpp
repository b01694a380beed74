// The fonts on fontconfig and FreeType: faces found by name, glyphs measured and drawn in one
// colour. os_font.cpp forwards the functions of os_font.h here (ft_fonts::ops).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/os_files.h"
#include "platform/os_font_internal.h"
#include "platform/os_module.h"
#include "platform/sjis.h"

namespace hb_shaper {
extern const os_font_shaper_ops ops __attribute__((weak));  // there only when linked in
}

namespace {

// The program's own fontconfig configuration: the system's font folders and caches, none of the
// user's rules. The Windows Japanese faces become the IPA faces (face_aliases); every pattern ends in
// the IPA faces, so a face that is not installed still finds a Japanese font.
constexpr char8_t config_head[] = u8R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
)";
constexpr char8_t config_tail[] = u8R"(  <match target="pattern">
    <edit name="family" mode="append_last" binding="weak"><string>IPAGothic</string><string>IPAMincho</string></edit>
  </match>
</fontconfig>
)";

struct face_alias {
    const char8_t* windows;
    const char8_t* ipa;
};
constexpr face_alias face_aliases[] = {
    {u8"ＭＳ ゴシック", u8"IPAGothic"},   {u8"MS Gothic", u8"IPAGothic"},   {u8"ＭＳ Ｐゴシック", u8"IPAPGothic"},
    {u8"MS PGothic", u8"IPAPGothic"},      {u8"ＭＳ 明朝", u8"IPAMincho"},   {u8"MS Mincho", u8"IPAMincho"},
    {u8"ＭＳ Ｐ明朝", u8"IPAPMincho"},     {u8"MS PMincho", u8"IPAPMincho"},
};

std::string as_text(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string font_config_xml() {
    std::string xml = as_text(config_head);
    for (const face_alias& a : face_aliases)
        xml += "  <match target=\"pattern\">\n    <test name=\"family\"><string>" + as_text(a.windows) +
               "</string></test>\n    <edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>" +
               as_text(a.ipa) + "</string></edit>\n  </match>\n";
    return xml + as_text(config_tail);
}

// Beyond any size a screen shows; a larger request is drawn at this size.
constexpr int32_t max_font_pixels = 4096;

// The rendered bitmaps a font keeps, as a system's font cache does: text repeats its characters.
constexpr std::size_t bitmap_cache_bytes = std::size_t(8) << 20;

struct glyph_bitmap {
    int32_t left = 0, top = 0;  // from the pen position and the baseline, FreeType's sense
    int32_t width = 0, rows = 0, pitch = 0;
    std::vector<uint8_t> bits;  // one bit per pixel, the high bit first
};

struct glyph_entry {
    uint32_t glyph = 0;
    int32_t advance = -1;  // -1: not looked up yet
    std::unique_ptr<glyph_bitmap> bitmap;
};

// HarfBuzz, which picks the vertical forms, and the libraries it pulls in are a module of their
// own, loaded when the first vertical face opens. Without it vertical faces draw the horizontal
// forms.
const os_font_shaper_ops* shaper_ops() {
    static const os_font_shaper_ops* const ops = static_cast<const os_font_shaper_ops*>(
        os_module_table(&hb_shaper::ops, "brivel_shaper.so", "brivel_shaper_ops", "vertical text"));
    return ops;
}

struct font_record {
    FT_Face face = nullptr;
    font_shaper* shaper = nullptr;  // vertical faces only
    bool vertical = false;
    int32_t height = 0;  // em and cell height in pixels
    int32_t ascent = 0;  // rows from the cell's top to the baseline
    std::vector<glyph_entry> glyphs;  // by character code, filled on first use
    std::size_t bitmap_bytes = 0;     // of the bitmaps kept in glyphs
    ~font_record() {
        if (shaper) shaper_ops()->destroy(shaper);
        if (face) FT_Done_Face(face);
    }
};

struct font_library {
    FT_Library freetype = nullptr;
    FcConfig* config = nullptr;
    std::unordered_map<uint32_t, std::unique_ptr<font_record>> fonts;
    uint32_t next_id = 1;
    ~font_library() {
        fonts.clear();
        if (config) FcConfigDestroy(config);
        FcFini();
        if (freetype) FT_Done_FreeType(freetype);
    }
};

font_library& library() {
    static font_library lib;
    static bool ready = [] {
        FT_Init_FreeType(&lib.freetype);
        lib.config = FcConfigCreate();
        if (lib.config) {
            const std::string xml = font_config_xml();
            FcConfigParseAndLoadFromMemory(lib.config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue);
            FcConfigBuildFonts(lib.config);
        }
        return true;
    }();
    (void)ready;
    return lib;
}

font_record* find_font(uint32_t id) {
    auto& fonts = library().fonts;
    auto it = fonts.find(id);
    return it == fonts.end() ? nullptr : it->second.get();
}

struct matched_file {
    std::string path;
    int index = 0;
};

// The file fontconfig picks for the family (UTF-8), preferring Japanese coverage.
std::optional<matched_file> match_face(const std::string& family, os_font_pitch pitch) {
    font_library& lib = library();
    if (!lib.config) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    if (pitch == os_font_pitch::fixed) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    if (pitch == os_font_pitch::variable) FcPatternAddInteger(pattern, FC_SPACING, FC_PROPORTIONAL);
    FcConfigSubstitute(lib.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(lib.config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<matched_file> found;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        found = matched_file{reinterpret_cast<const char*>(file), 0};
        FcPatternGetInteger(match, FC_INDEX, 0, &found->index);
    }
    FcPatternDestroy(match);
    return found;
}

glyph_entry& glyph_of(font_record& f, uint16_t code) {
    glyph_entry& g = f.glyphs[code];
    if (g.advance >= 0) return g;
    g.advance = 0;
    char32_t c = os_cp932_to_unicode(code);
    if (!c || !f.face) return g;
    if (f.shaper) {
        g.glyph = shaper_ops()->vertical_glyph(f.shaper, c);
    } else {
        g.glyph = FT_Get_Char_Index(f.face, FT_ULong(c));
    }
    if (FT_Load_Glyph(f.face, g.glyph, FT_LOAD_TARGET_MONO) == 0)
        g.advance = int32_t((f.face->glyph->advance.x + 32) >> 6);
    return g;
}

void blit_mono(const glyph_bitmap& bitmap, const os_font_target& target, int32_t left, int32_t top) {
    const int32_t c0 = std::max(0, -left), c1 = std::min(bitmap.width, target.width - left);
    if (c1 <= c0) return;
    for (int32_t row = 0; row < bitmap.rows; ++row) {
        int32_t ty = top + row;
        if (ty < 0 || ty >= target.height) continue;
        const uint8_t* bits = bitmap.bits.data() + std::ptrdiff_t(row) * bitmap.pitch;
        uint8_t* out = target.pixels + std::ptrdiff_t(ty) * target.pitch + left;
        for (int32_t col = c0; col < c1;) {
            uint8_t byte = bits[col >> 3];
            if (byte == 0 && (col & 7) == 0) {  // eight empty pixels at once
                col += 8;
                continue;
            }
            if (byte & (0x80 >> (col & 7))) out[col] = 0;
            ++col;
        }
    }
}

// The character's monochrome bitmap, rendered on first use and kept while the font's bitmaps stay
// within their budget (past it they are all dropped and rendered again as needed).
const glyph_bitmap* bitmap_of(font_record& f, glyph_entry& g) {
    if (g.bitmap) return g.bitmap.get();
    if (FT_Load_Glyph(f.face, g.glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return nullptr;
    const FT_GlyphSlot slot = f.face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_MONO) return nullptr;
    auto kept = std::make_unique<glyph_bitmap>();
    kept->left = slot->bitmap_left;
    kept->top = slot->bitmap_top;
    kept->width = int32_t(b.width);
    kept->rows = int32_t(b.rows);
    kept->pitch = int32_t((b.width + 7) / 8);
    kept->bits.resize(std::size_t(kept->pitch) * b.rows);
    for (unsigned r = 0; r < b.rows; ++r)
        std::memcpy(kept->bits.data() + std::size_t(r) * std::size_t(kept->pitch),
                    b.buffer + std::ptrdiff_t(r) * b.pitch, std::size_t(kept->pitch));
    if (f.bitmap_bytes + kept->bits.size() > bitmap_cache_bytes) {
        for (glyph_entry& e : f.glyphs) e.bitmap.reset();
        f.bitmap_bytes = 0;
    }
    f.bitmap_bytes += kept->bits.size();
    g.bitmap = std::move(kept);
    return g.bitmap.get();
}

}  // namespace

namespace ft_fonts {
namespace {

uint32_t open_font(std::string_view face, int32_t height, int32_t width, os_font_pitch pitch) {
    font_library& lib = library();
    auto f = std::make_unique<font_record>();
    f->vertical = !face.empty() && face[0] == '@';
    if (f->vertical) face.remove_prefix(1);
    int64_t em = std::min<int64_t>(std::llabs(height), max_font_pixels);
    int64_t em_width = std::min<int64_t>(std::llabs(int64_t(width)) * 2, max_font_pixels);
    f->glyphs.resize(65536);
    if (em > 0) {
        std::optional<matched_file> file = match_face(sjis_to_utf8(face), pitch);
        if (!file) return 0;
        if (FT_New_Face(lib.freetype, file->path.c_str(), file->index, &f->face) != 0) {
            f->face = nullptr;
            return 0;
        }
        FT_Set_Pixel_Sizes(f->face, FT_UInt(em_width), FT_UInt(em));
        f->height = int32_t(em);
        int64_t span = int64_t(f->face->ascender) - f->face->descender;
        f->ascent = span > 0 ? int32_t((em * f->face->ascender + span / 2) / span) : int32_t(em);
        if (f->vertical && shaper_ops()) f->shaper = shaper_ops()->create(f->face);
    }
    uint32_t id = lib.next_id++;
    lib.fonts.emplace(id, std::move(f));
    return id;
}

void close_font(uint32_t font) { library().fonts.erase(font); }

int32_t glyph_extent(uint32_t font, uint16_t code) {
    font_record* f = find_font(font);
    return f ? glyph_of(*f, code).advance : 0;
}

void draw_glyph(uint32_t font, uint16_t code, const os_font_target& target, int32_t x, int32_t y) {
    font_record* f = find_font(font);
    if (!f || !f->face) return;
    glyph_entry& g = glyph_of(*f, code);
    const glyph_bitmap* bitmap = bitmap_of(*f, g);
    if (!bitmap) return;
    int32_t pen_x, cell_top;
    if (f->vertical) {
        // Upright in a column of the cell's height, right edge at x, centred on y along the line.
        pen_x = x - f->height + (f->height - g.advance) / 2;
        cell_top = y - g.advance / 2;
    } else {
        pen_x = x - g.advance / 2;
        cell_top = y;
    }
    blit_mono(*bitmap, target, pen_x + bitmap->left, cell_top + f->ascent - bitmap->top);
}

std::optional<os_font_file> face_file(std::string_view face) {
    std::optional<matched_file> file = match_face(sjis_to_utf8(face), os_font_pitch::any);
    if (!file) return std::nullopt;
    return os_font_file{file->path, file->index};
}

bool add_file(std::string_view path) {
    font_library& lib = library();
    if (!lib.config) return false;
    std::string host = os_host_path(path);
    if (host.empty() || !os_is_file(path)) return false;
    return FcConfigAppFontAddFile(lib.config, reinterpret_cast<const FcChar8*>(host.c_str())) == FcTrue;
}

std::vector<os_font_family> japanese_family_list() {
    font_library& lib = library();
    std::vector<os_font_family> families;
    if (!lib.config) return families;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
    FcFontSet* set = FcFontList(lib.config, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            int spacing = FC_PROPORTIONAL;
            FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
            FcChar8* family = nullptr;
            for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
                families.push_back({utf8_to_sjis(reinterpret_cast<const char*>(family)), spacing >= FC_DUAL});
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // One entry per family: fixed when any of its faces is.
    std::sort(families.begin(), families.end(), [](const os_font_family& a, const os_font_family& b) {
        return a.name != b.name ? a.name < b.name : a.fixed_pitch > b.fixed_pitch;
    });
    families.erase(std::unique(families.begin(), families.end(),
                               [](const os_font_family& a, const os_font_family& b) { return a.name == b.name; }),
                   families.end());
    return families;
}

std::vector<std::string> japanese_families() {
    font_library& lib = library();
    std::vector<std::string> families;
    if (!lib.config) return families;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(lib.config, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
                families.push_back(utf8_to_sjis(reinterpret_cast<const char*>(family)));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

}  // namespace

const os_font_ops ops = {open_font, close_font, glyph_extent, draw_glyph, add_file, japanese_families, japanese_family_list, face_file};

}  // namespace ft_fonts
