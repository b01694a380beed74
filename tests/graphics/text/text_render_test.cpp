/*
 * Draws short texts with real fonts onto small black pages and checks the pixels, the reported
 * rectangle and length, the glyph cache and the loading of font files. Most tests compare one
 * drawing with another, or with a set of points worked out from it, so they don't depend on the
 * exact shape of a glyph. The settings, the anti-aliasing mode, the registry values and the glyph
 * cache are shared by the whole engine, so a test has to set the ones it relies on before it
 * draws.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/files/vfs.h"
#include "graphics/page/page.h"
#include "graphics/text/glyph_cache.h"
#include "graphics/text/text_internal.h"
#include "graphics/text/text_render.h"
#include "tests/support/temp_folder.h"

namespace {

using point = std::pair<int, int>;

// A page stores blue, green, red and a fourth byte per pixel; the result is 0xRRGGBB. Style
// colours run the other way, 0x00BBGGRR, so a shadow of 0x0000FF is read back here as 0xFF0000.
uint32_t rgb(const page& p, int x, int y) {
    const uint8_t* q = page_row(p, y) + 4 * x;
    return uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
}

std::set<point> pixels_of(const page& p, uint32_t colour) {
    std::set<point> found;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (rgb(p, x, y) == colour) found.insert({x, y});
    return found;
}

class text_render : public testing::Test {
protected:
    void SetUp() override { settings(""); }
    // The pages returned by draw() belong to the engine and are freed here, so a test may keep
    // references to several of them until it ends.
    void TearDown() override {
        text_render_clear();
        glyph_cache_free(glyph_cache_engine());
        page_free_all();
        env_clear();
        vfs_clear();
    }
    // Clearing first drops keys left by an earlier call. The base folder has to be set before
    // env_load, which finds the file by its bare name. The client size equals the size of the
    // pages draw() makes.
    void settings(const std::string& text) {
        env_clear();
        game.write("brivel.env", "CLIENT_WIDTH\t200\nCLIENT_HEIGHT\t120\n" + text);
        vfs_set_base_folder(game.path());
        env_load("brivel.env");
    }
    // The top byte of shadow is the shadow style and the lower three its colour; -1 draws no
    // shadow. The fixed cursor (20, 20) is what the tests' expected coordinates start from.
    static text_style style(const char* face, int32_t size, int32_t shadow) {
        text_style s = text_style_default;
        text_style_set_face(s, face);
        s.size = size;
        s.width = size / 2;
        s.shadow = shadow;
        s.cursor_x = 20;
        s.cursor_y = 20;
        return s;
    }
    // Draws white text with a red shadow on a black 200 x 120 page.
    page& draw(const text_style& s, const char* text, page_rect* rect = nullptr, int32_t* length = nullptr) {
        page* p = page_create32_clear(200, 120, 0);
        int32_t n = text_draw_string(&s, p->id, text, rect, true);
        if (length) *length = n;
        return *p;
    }
    temp_folder game;
};

// The 12 outer samples of a block count once and the 4 central ones twice, 20 in all, and 255 is
// blank paper. One inked corner leaves 255 * 19 / 20 = 242, one central sample 255 * 18 / 20 =
// 229, all four central ones 255 * 12 / 20 = 153.
TEST(glyph_reduction, weighs_the_centre_of_each_block_twice) {
    struct {
        std::vector<point> ink;  // inked samples of the 4 x 4 block at (0, 0)
        uint8_t out;
    } cases[] = {
        {{}, 255},
        {{{0, 0}}, 255 * 19 / 20},
        {{{1, 1}}, 255 * 18 / 20},
        {{{1, 1}, {2, 1}, {1, 2}, {2, 2}}, 255 * 12 / 20},
        {{{0, 0}, {3, 0}, {0, 3}, {3, 3}}, 255 * 16 / 20},
    };
    for (const auto& c : cases) {
        glyph_dib dib;
        // Eight samples across make two blocks; the second stays blank and must come out as 255
        // whatever the first holds.
        glyph_dib_clear(dib, 8, 4);
        for (auto [x, y] : c.ink) dib.pixels[std::size_t(y * 8 + x)] = 0;
        uint8_t out[2] = {};
        glyph_reduce(dib, 0, 0, 1, 2, out, 2);
        EXPECT_EQ(out[0], c.out);
        EXPECT_EQ(out[1], 255);
    }
    glyph_dib full;
    glyph_dib_clear(full, 4, 4);
    std::fill(full.pixels.begin(), full.pixels.end(), 0);
    uint8_t out[2] = {};
    glyph_reduce(full, 0, 0, 1, 2, out, 2);  // the second block lies outside: empty
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
}

// The shadow of each style: where the shadow colour lies relative to the text's own ink, and how the
// drawn rectangle grows. Anti-aliasing off, so the ink is exact.
TEST_F(text_render, shadow_styles_paint_their_offsets_and_grow_the_rectangle) {
    // In the rows of style 0 the rectangle grows by J + 1 across and m down, for a shadow at (J,
    // m). Styles 9 and 127 show that a number without a shadow of its own draws the text alone and
    // leaves the rectangle as it was.
    struct {
        int32_t style, size;
        int font_shadow, fuchidori;
        std::vector<point> offsets;
        point grow;
    } cases[] = {
        {0, 20, 1, 1, {{2, 1}}, {3, 1}},  // J = 2, m = 1
        {0, 8, 1, 1, {{1, 1}}, {2, 1}},   // J and m at their minimum
        {0, 36, 1, 1, {{4, 2}}, {5, 2}},
        {1, 20, 1, 1, {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}}, {3, 1}},
        {2, 20, 1, 1, {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}, {2, 2}, {2, 1}}, {5, 2}},
        {8, 20, 1, 1, {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}, {2, 2}, {2, 1}}, {5, 2}},
        {6, 20, 1, 0, {{2, 2}}, {5, 2}},
        {7, 20, 0, 1, {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}}, {5, 2}},
        {6, 20, 0, 0, {}, {5, 2}},  // neither option: the text alone, the rectangle still grows
        {9, 20, 1, 1, {}, {0, 0}},
        {127, 20, 1, 1, {}, {0, 0}},
    };
    text_set_antialias_mode(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " size " << c.size);
        reg_value_set(reg_value::FontShadow, c.font_shadow);
        reg_value_set(reg_value::Fuchidori, c.fuchidori);
        page_rect plain_rect{}, rect{};
        int32_t length = 0;
        page& plain = draw(style("ＭＳ ゴシック", c.size, -1), "口A", &plain_rect, &length);
        // The style goes into the top byte, so style 2 with red is 0x020000FF; 127 is the largest
        // that fits a signed 32-bit value.
        page& shadowed = draw(style("ＭＳ ゴシック", c.size, c.style << 24 | 0x0000FF), "口A", &rect);
        std::set<point> ink = pixels_of(plain, 0xFFFFFF), expected;
        ASSERT_FALSE(ink.empty());
        // The text is painted over its shadow, so a shifted point that falls on the ink stays
        // white and is not expected in red.
        for (auto [x, y] : ink)
            for (auto [dx, dy] : c.offsets)
                if (!ink.count({x + dx, y + dy})) expected.insert({x + dx, y + dy});
        EXPECT_EQ(pixels_of(shadowed, 0xFFFFFF), ink);
        EXPECT_EQ(pixels_of(shadowed, 0xFF0000), expected);
        EXPECT_EQ(length, plain_rect.w);
        EXPECT_EQ(rect.x, 20);
        EXPECT_EQ(rect.y, 20);
        // The returned length is the advance of the text alone; only the rectangle includes the
        // shadow's growth.
        EXPECT_EQ(rect.w, length + c.grow.first);
        EXPECT_EQ(rect.h, c.size + c.grow.second);
    }
}

TEST_F(text_render, style_three_and_four_lighten_the_shadow_colour) {
    text_set_antialias_mode(0);
    page& three = draw(style("ＭＳ ゴシック", 20, 3 << 24 | 0x000010), "口");
    EXPECT_FALSE(pixels_of(three, 0x908080).empty());  // 0x00BBGGRR 0x10 | 0x808080, as RGB
    // Red 0x20 comes out as 0x70, and the zero green and blue as 0x50.
    page& four = draw(style("ＭＳ ゴシック", 20, 4 << 24 | 0x000020), "口");
    EXPECT_FALSE(pixels_of(four, 0x705050).empty());
}

// At size 20 the breaker counts 10 for "A" while drawing advances by 9, so "AB" measures 18.
// Double-byte characters keep their full 20.
TEST_F(text_render, single_byte_letters_draw_one_pixel_narrower_than_the_breaker_counts) {
    text_style s = style("ＭＳ ゴシック", 20, -1);
    EXPECT_EQ(text_scale(), 4);
    int32_t height = 0;
    int32_t length = text_measure(s, "AB", true, &height);
    EXPECT_EQ(length, 2 * (text_char_advance('A', 4, false) - 1));
    EXPECT_EQ(height, 20);
    ASSERT_EQ(text_drawing_advances().size(), 2u);
    EXPECT_EQ(text_drawing_advances()[0], text_char_advance('A', 4, false) - 1);
    EXPECT_EQ(text_char_advance('A', 4, false), 10);
    EXPECT_EQ(text_measure(s, "あ", true, nullptr), 20);
}

TEST_F(text_render, scale_follows_the_antialias_mode) {
    struct {
        int32_t mode, scale;
    } cases[] = {{0, 1}, {1, 4}, {2, 4}, {3, 4}, {-1, 4}};
    for (const auto& c : cases) {
        text_set_antialias_mode(c.mode);
        EXPECT_EQ(text_scale(), c.scale) << c.mode;
    }
    settings("TATEGAKI\t1\n");
    // Mode 0 alone would give scale 1, so the 4 expected next can only come from the vertical
    // setting.
    text_set_antialias_mode(0);
    EXPECT_EQ(text_scale(), 4);  // vertical text always renders at scale 4
}

TEST_F(text_render, smoothed_text_has_grey_edges_and_bold_widens_it) {
    page& smooth = draw(style("ＭＳ ゴシック", 20, -1), "漢字");
    std::set<point> full = pixels_of(smooth, 0xFFFFFF);
    int grey = 0;
    for (int y = 0; y < smooth.height; ++y)
        for (int x = 0; x < smooth.width; ++x)
            if (uint32_t c = rgb(smooth, x, y); c != 0 && c != 0xFFFFFF) ++grey;
    EXPECT_GT(grey, 20);
    text_set_antialias_mode(0);
    page& thin = draw(style("ＭＳ ゴシック", 20, -1), "漢字");
    reg_value_set(reg_value::FontBold, 1);
    page& bold = draw(style("ＭＳ ゴシック", 20, -1), "漢字");
    std::set<point> thin_ink = pixels_of(thin, 0xFFFFFF), bold_ink = pixels_of(bold, 0xFFFFFF), widened;
    // Bold spreads each inked pixel one step left, up and diagonally up-left: ink at (25, 25) also
    // fills (24, 25), (25, 24) and (24, 24). The spread stays inside the 40 x 20 box of the two
    // characters and never fills its last column or row.
    for (auto [x, y] : thin_ink)
        for (auto [dx, dy] : {point{0, 0}, point{-1, 0}, point{0, -1}, point{-1, -1}})
            if (x + dx >= 20 && y + dy >= 20 && x + dx < 20 + 40 - 1 && y + dy < 20 + 20 - 1) widened.insert({x + dx, y + dy});
    // Adds back the thin ink that lies in that last column or row, which bold keeps.
    for (auto [x, y] : thin_ink) widened.insert({x, y});
    EXPECT_EQ(bold_ink, widened);
}

TEST_F(text_render, empty_text_and_size_zero_draw_nothing) {
    page_rect rect{7, 7, 7, 7};
    page& p = draw(style("ＭＳ ゴシック", 20, 0), "", &rect);
    EXPECT_EQ(rect.x, 7);  // left unset
    EXPECT_TRUE(pixels_of(p, 0).size() == 200u * 120u);
    int32_t length = -1;
    // The length must be written as 0, not left at -1.
    page& none = draw(style("ＭＳ ゴシック", 0, 0), "口", nullptr, &length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(pixels_of(none, 0).size(), 200u * 120u);
    EXPECT_EQ(text_draw_string(nullptr, 0, "口", nullptr, true), 20);  // the default style, no page
}

// The cursor marks the right edge of the column: from x = 100 a size of 20 covers 80 to 99, and
// two characters run 40 pixels down from y = 20. The "@" before the face name selects the font's
// form for vertical writing.
TEST_F(text_render, vertical_text_runs_down_left_of_the_cursor) {
    settings("TATEGAKI\t1\n");
    text_style s = style("@ＭＳ ゴシック", 20, -1);
    s.cursor_x = 100;
    page_rect rect{};
    int32_t length = 0;
    page& p = draw(s, "漢字", &rect, &length);
    EXPECT_EQ(length, 40);
    EXPECT_EQ(rect.x, 80);
    EXPECT_EQ(rect.y, 20);
    EXPECT_EQ(rect.w, 20);
    EXPECT_EQ(rect.h, 40);
    int lit = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (rgb(p, x, y) != 0) {
                ++lit;
                EXPECT_TRUE(x >= 80 && x < 100 && y >= 20 && y < 60) << x << "," << y;
            }
    // Without this a blank page would pass, since the loop checks only the pixels it finds lit.
    EXPECT_GT(lit, 40);
}

TEST_F(text_render, a_matching_cache_serves_the_glyphs_it_stored) {
    glyph_cache& cache = glyph_cache_engine();
    // 40 and 80 are the style's width 10 and size 20 at scale 4, the scale the glyphs are rendered
    // at.
    glyph_cache_reset(cache, "ＭＳ ゴシック", 40, 80);
    text_style s = style("ＭＳ ゴシック", 20, -1);
    s.glyph_cache_match = glyph_cache_matches(s);
    ASSERT_EQ(s.glyph_cache_match, 1);
    page& first = draw(s, "漢字");
    // The cache's key holds the first byte of the character in its low half and the second in its
    // high half, so bytes 0x83 0x7C give 0x7C83.
    const uint16_t kan = uint16_t(uint8_t("漢"[0]) | uint8_t("漢"[1]) << 8);
    ASSERT_TRUE(glyph_cache_holds(cache, kan));
    EXPECT_EQ(cache.advance[kan], 20);
    // Glyph data starts at offset 4 and takes one byte per pixel, 20 * 20 = 400 for each of the
    // two characters.
    EXPECT_EQ(cache.used, 4u + 2 * 20 * 20);
    // Glyphs from the cache look exactly like rendered ones; poison the pool to see it is read.
    page& second = draw(s, "漢字");
    EXPECT_EQ(pixels_of(second, 0xFFFFFF), pixels_of(first, 0xFFFFFF));
    // Zero is full ink, so overwriting the first glyph turns "漢" into a solid square of 400 white
    // pixels if the pool is really read.
    std::fill(cache.pool.begin() + 4, cache.pool.begin() + 4 + 400, uint8_t(0));
    page& poisoned = draw(s, "漢");
    EXPECT_EQ(pixels_of(poisoned, 0xFFFFFF).size(), 400u);
    // A style whose cache match was set for another font is not served by this one.
    glyph_cache_reset(cache, "ＭＳ 明朝", 40, 80);
    // The style still says it matches, yet the glyph is neither taken from the cache nor stored in
    // it: drawing compares the font again.
    page& other = draw(s, "漢");
    EXPECT_LT(pixels_of(other, 0xFFFFFF).size(), 400u);
    EXPECT_FALSE(glyph_cache_holds(cache, kan));
}

// A glyph stored while cut off would come back cut in later texts that have room for it. The mask
// is measured from the start of the text, not from the page, so the cursor's 20 pixels don't
// count.
TEST_F(text_render, a_glyph_cut_at_the_mask_edge_is_drawn_not_cached) {
    glyph_cache& cache = glyph_cache_engine();
    glyph_cache_reset(cache, "ＭＳ ゴシック", 40, 80);
    text_style s = style("ＭＳ ゴシック", 20, -1);
    s.glyph_cache_match = 1;
    // The mask is 200 pixels wide: the tenth character ends at 200, the eleventh lies beyond.
    draw(s, "一二三四五六七八九十口");
    const uint16_t ten = uint16_t(uint8_t("十"[0]) | uint8_t("十"[1]) << 8);
    const uint16_t box = uint16_t(uint8_t("口"[0]) | uint8_t("口"[1]) << 8);
    EXPECT_TRUE(glyph_cache_holds(cache, ten));
    EXPECT_FALSE(glyph_cache_holds(cache, box));
}

TEST_F(text_render, fonts_load_from_the_game_folder_or_its_font_folder) {
    // The test needs this font installed on the machine and stops here if it is not.
    std::vector<uint8_t> font;
    {
        std::FILE* f = std::fopen("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "rb");
        ASSERT_NE(f, nullptr);
        uint8_t buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) font.insert(font.end(), buf, buf + n);
        std::fclose(f);
    }
    game.write("font/game.ttf", font);
    game.write("here.ttf", font);
    game.write("font/notes.txt", "not a font");
    scoped_current_folder in_game(game.path());
    // "notes.txt" is found but fails as a font. "..\here.ttf" would reach an existing font if
    // joined to the font folder, and the absolute path names the very file read above, so both are
    // turned down for their form and not because nothing is there.
    struct {
        const char* file;
        bool loads;
    } cases[] = {
        {"here.ttf", true},
        {"game.ttf", true},  // through font\ .
        {"font\\game.ttf", true},
        {"notes.txt", false},
        {"missing.ttf", false},
        {"..\\here.ttf", false},
        {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(text_load_font_file(c.file), c.loads) << c.file;
}

}  // namespace
