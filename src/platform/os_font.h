// Fonts: glyph lookup and rendering for the engine's text, common code of both backends.
//
// Faces are named as scripts name them (Shift-JIS, an "@" in front for vertical writing). The
// layer looks them up through a fontconfig configuration of the program's own, so the result does
// not depend on the user's font settings: the Japanese Windows faces map to the IPA faces
// (ＭＳ ゴシック to IPAGothic, ＭＳ Ｐゴシック to IPAPGothic, ＭＳ 明朝 to IPAMincho, ＭＳ Ｐ明朝 to
// IPAPMincho, and their ASCII spellings), and any face that is not installed falls back to a
// Japanese face. Font files a game brings are added for this process only.
//
// Sizes: a font of height H has an em of |H| pixels and a cell of exactly |H| rows (the face's
// ascent and descent scaled to fill it); a width W gives an em width of 2 W (a full-width character
// is twice the half-width one), 0 keeps the face's aspect.
//
// Characters are 16-bit codes in the engine's cache order: a one-byte character is its byte, a
// two-byte Shift-JIS character is first byte + second byte * 256. They map to Unicode through one
// CP932 table.
//
// Rendering is FreeType's monochrome output only: every ink pixel is written as 0 into an 8-bit
// target (0 ink, 255 empty), pixels without ink are left as they are, so drawing twice strikes
// twice. Any smoothing is the engine's own reduction of glyphs drawn at four times their size.
//
// Horizontal faces draw a character centred on x (the middle of its advance), the cell's top row at
// y. Vertical ("@") faces use the vertical forms of the face (HarfBuzz's vert and vrt2) drawn
// upright, in a column whose right edge is x, the character's advance centred on y.
//
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pitch requested of a face that has both kinds of members.
enum class os_font_pitch { any, fixed, variable };

// Opens a font: an id, never 0, or 0 when no face can be found at all. A height of 0 opens a font
// whose characters have no extent and no ink. Ids are not reused.
uint32_t os_font_open(std::string_view face, int32_t height, int32_t width, os_font_pitch pitch);
void os_font_close(uint32_t font);

// The hinted advance of the character in pixels (0 for an unknown font or an empty character).
int32_t os_font_extent(uint32_t font, uint16_t code);

// An 8-bit target: width x height pixels, row y at pixels + y * pitch (pitch may be negative).
struct os_font_target {
    uint8_t* pixels;
    std::ptrdiff_t pitch;
    int32_t width;
    int32_t height;
};
// Draws the character; ink outside the target is dropped.
void os_font_draw(uint32_t font, uint16_t code, const os_font_target& target, int32_t x, int32_t y);

// Adds a font file (an engine path) to the program's fonts for the rest of the run. False when the
// file is not a font.
bool os_font_add_file(std::string_view path);

// The families of the installed fonts that cover Japanese, as Shift-JIS, sorted, each once.
std::vector<std::string> os_font_japanese_families();
// The same families with their pitch: fixed when a face of the family has one advance for every
// character of a kind (fontconfig's mono or dual spacing).
struct os_font_family {
    std::string name;  // Shift-JIS
    bool fixed_pitch;
};
std::vector<os_font_family> os_font_japanese_family_list();

// The font file fontconfig picks for a face (Shift-JIS, as os_font_open takes it) through the same
// configuration, for code that loads a font itself (the sdl backend's ImGui layer): a host path and
// the face's index in the file. None when no face can be found at all.
struct os_font_file {
    std::string path;
    int index;
};
std::optional<os_font_file> os_font_face_file(std::string_view face);

// The Unicode scalar of a character code (see above), or 0 when CP932 has none.
char32_t os_cp932_to_unicode(uint16_t code);
