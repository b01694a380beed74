/*
 * Checks the character table and the font calls by results that can be measured. The table is
 * compared with a few known characters and then with iconv over the whole 16-bit range. Font tests
 * open a face, draw one glyph into a small white canvas and look at the ink, its mean position or
 * the advance. A font handle has to stay open for as long as it is measured or drawn with, and
 * characters are passed as codes built by code_of.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "platform/os_font.h"
#include "platform/sjis.h"

namespace {

// Cache-order code of a Shift-JIS character given as text.
uint16_t code_of(const char* s) {
    // The first byte goes into the low half: "\x81\x60" gives 0x6081, while a single byte such as
    // "A" stays 0x41.
    auto b0 = uint8_t(s[0]);
    return s[1] ? uint16_t(b0 | uint8_t(s[1]) << 8) : b0;
}

// A white 8-bit picture in which ink is 0. The target points into the vector, so the canvas must
// outlive the drawing; rows have no padding, hence the width serves twice.
struct canvas {
    int32_t width, height;
    std::vector<uint8_t> pixels;
    canvas(int32_t w, int32_t h) : width(w), height(h), pixels(std::size_t(w * h), 255) {}
    os_font_target target() { return {pixels.data(), width, width, height}; }
    int ink() const {
        int n = 0;
        for (uint8_t p : pixels) n += p == 0;
        return n;
    }
    // The ink's bounding box centre, in pixels.
    std::pair<double, double> ink_centre() const {
        // Averages the positions of the ink pixels, so dense strokes weigh more: ink at x 10, 10
        // and 40 gives 20. A blank canvas divides zero by zero, and the resulting NaN fails the
        // comparisons made with it.
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[std::size_t(y * width + x)] == 0) sx += x, sy += y, ++n;
        return {sx / n, sy / n};
    }
};

// Places the glyph around column 24 with its cell top at row 4, so a cell 20 high covers rows 4 to
// 23. The positions expected in the tests below rest on these numbers.
canvas draw(const char* face, const char* ch, int32_t height = 20, int32_t width = 10) {
    canvas c(48, 48);
    uint32_t font = os_font_open(face, height, width, os_font_pitch::any);
    EXPECT_NE(font, 0u) << face;
    os_font_draw(font, code_of(ch), c.target(), 24, 4);
    os_font_close(font);
    return c;
}

TEST(Cp932Table, MapsTheWindowsForms) {
    struct {
        const char* text;
        char32_t unicode;
    } cases[] = {
        {"A", U'A'},
        {"\x5C", U'\\'},
        {"\xB1", U'\uFF71'},       // half-width katakana
        {"\x81\x60", U'\uFF5E'},   // the full-width tilde, not the wave dash
        {"\x81\x5B", U'\u30FC'},   // ー
        {"\x82\xA0", U'\u3042'},   // あ
        {"\x88\x9F", U'\u4E9C'},   // 亜, the first kanji
        {"\x87\x80", U'\u301D'},   // 〝
        {"\x85\x40", 0},           // an unassigned row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(os_cp932_to_unicode(code_of(c.text)), c.unicode);
    }
}

// The table is built ahead of time; every code must still give what this machine's iconv CP932 gives
// for the character's bytes (a single byte, or a lead byte and the byte after it), and 0 where it
// has no mapping or the code is no character.
TEST(Cp932Table, EqualsIconvForEveryCode) {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    auto iconv_answer = [&](uint16_t code) -> char32_t {
        auto first = uint8_t(code), second = uint8_t(code >> 8);
        std::size_t count = sjis_is_lead(first) ? 2 : 1;
        // Sorts out codes that are no character before iconv sees them. 0x4241 has the single byte
        // 0x41 first, so its non-zero second byte makes the answer 0.
        if (count == 1 ? second != 0 : second < 0x40 || second > 0xFC) return 0;
        char in[2] = {char(first), char(second)};
        char* src = in;
        std::size_t src_left = count;
        unsigned char out[8] = {};
        char* dst = reinterpret_cast<char*>(out);
        std::size_t dst_left = sizeof out;
        // The call with null buffers resets the converter, so a code that failed can't affect the
        // next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Success means that all input was used and exactly one 4-byte character was written,
        // leaving 4 of the 8 output bytes.
        if (iconv(cd, &src, &src_left, &dst, &dst_left) == std::size_t(-1) || src_left || dst_left != 4) return 0;
        return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
    };
    int wrong = 0;
    // The counter is 32 bits wide because a 16-bit one would wrap to 0 after 65535 and never end
    // the loop.
    for (uint32_t code = 0; code < 65536; ++code) {
        char32_t expected = iconv_answer(uint16_t(code));
        // Every mismatch is counted, but only the first five are printed.
        if (os_cp932_to_unicode(uint16_t(code)) != expected && ++wrong <= 5)
            ADD_FAILURE() << std::hex << "code 0x" << code << ": 0x" << uint32_t(os_cp932_to_unicode(uint16_t(code)))
                          << ", iconv 0x" << uint32_t(expected);
    }
    EXPECT_EQ(wrong, 0);
    iconv_close(cd);
}

TEST(OsFont, WindowsFacesAreTheIpaFaces) {
    struct {
        const char* windows;
        const char* ipa;
    } cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"},  {"MS Gothic", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},     {"MS Mincho", "IPAMincho"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        canvas a = draw(c.windows, "漢");
        // The ink is checked first, since two blank canvases would also be equal.
        EXPECT_GT(a.ink(), 20);
        EXPECT_EQ(a.pixels, draw(c.ipa, "漢").pixels);
    }
    EXPECT_NE(draw("ＭＳ ゴシック", "漢").pixels, draw("ＭＳ 明朝", "漢").pixels);
    // The proportional faces are not the fixed ones: their "i" is narrower.
    for (const char* face : {"ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝"}) {
        uint32_t p = os_font_open(face, 20, 10, os_font_pitch::any);
        // In the fixed face a half-width letter advances by the full 10 asked for.
        EXPECT_LT(os_font_extent(p, code_of("i")), 10) << face;
        os_font_close(p);
    }
}

TEST(OsFont, AFaceThatIsNotInstalledStillDrawsJapanese) {
    canvas c = draw("存在しないフォント", "あ");
    EXPECT_GT(c.ink(), 20);
}

TEST(OsFont, ExtentIsTheAdvanceAtTheAskedWidth) {
    uint32_t font = os_font_open("ＭＳ ゴシック", 20, 10, os_font_pitch::any);
    // The width asked for is that of a half-width character, and a full-width one takes twice as
    // much: 10 gives 20, 15 gives 30.
    EXPECT_EQ(os_font_extent(font, code_of("あ")), 20);
    EXPECT_EQ(os_font_extent(font, code_of("A")), 10);
    os_font_close(font);
    uint32_t wide = os_font_open("ＭＳ ゴシック", 20, 15, os_font_pitch::any);
    EXPECT_EQ(os_font_extent(wide, code_of("あ")), 30);
    os_font_close(wide);
    // With width 0 the advance follows from the height, whose sign doesn't count: -32 gives a
    // full-width advance of 32.
    uint32_t aspect = os_font_open("ＭＳ ゴシック", -32, 0, os_font_pitch::any);
    EXPECT_EQ(os_font_extent(aspect, code_of("あ")), 32);
    os_font_close(aspect);
    EXPECT_EQ(os_font_extent(aspect, code_of("あ")), 0);  // closed
}

TEST(OsFont, DrawsCentredOnXFromTheCellTop) {
    canvas c = draw("ＭＳ ゴシック", "口");
    auto [cx, cy] = c.ink_centre();
    EXPECT_NEAR(cx, 24, 1.5);
    // The cell top at 4 plus half of the height of 20.
    EXPECT_NEAR(cy, 4 + 10, 2.5);
    // Pixels are either ink or background with no greys between, which is what lets ink() count
    // zeros alone.
    for (uint8_t p : c.pixels) EXPECT_TRUE(p == 0 || p == 255);
}

TEST(OsFont, VerticalFacesUseTheVerticalForms) {
    // "、" sits low left in horizontal writing and high right in vertical writing.
    canvas h = draw("ＭＳ ゴシック", "、");
    canvas v(48, 48);
    uint32_t font = os_font_open("@ＭＳ ゴシック", 20, 10, os_font_pitch::any);
    os_font_draw(font, code_of("、"), v.target(), 30, 20);  // column 10 .. 30, centred on row 20
    os_font_close(font);
    auto [hx, hy] = h.ink_centre();
    auto [vx, vy] = v.ink_centre();
    // The horizontal cell is centred on (24, 14) and the vertical one on (20, 20), so the mark has
    // to change sides in both directions.
    EXPECT_LT(hx, 24);
    EXPECT_GT(hy, 4 + 10);
    EXPECT_GT(vx, 20);
    EXPECT_LT(vy, 20);
}

TEST(OsFont, ClipsAndSizeZeroDrawsNothing) {
    canvas c(8, 8);
    uint32_t font = os_font_open("ＭＳ ゴシック", 40, 20, os_font_pitch::any);
    // Starts above and left of the 8 by 8 canvas, so only part of the glyph lands on it; the next
    // call misses it entirely.
    os_font_draw(font, code_of("漢"), c.target(), 0, -10);
    os_font_draw(font, code_of("漢"), c.target(), 1000, 1000);
    os_font_close(font);
    EXPECT_GT(c.ink(), 0);
    uint32_t none = os_font_open("ＭＳ ゴシック", 0, 0, os_font_pitch::any);
    // Size zero still opens a real font, but one with no advance and no ink.
    EXPECT_NE(none, 0u);
    EXPECT_EQ(os_font_extent(none, code_of("漢")), 0);
    canvas d(8, 8);
    os_font_draw(none, code_of("漢"), d.target(), 4, 0);
    EXPECT_EQ(d.ink(), 0);
    os_font_close(none);
}

TEST(OsFont, ListsTheJapaneseFamilies) {
    std::vector<std::string> families = os_font_japanese_families();
    EXPECT_NE(std::find(families.begin(), families.end(), "IPAGothic"), families.end());
    // DejaVu Sans has no kana or kanji, so it doesn't belong in this list.
    EXPECT_EQ(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
}

}  // namespace
