// The drawing built-ins through the dispatcher: failure texts and their order, the colour formulas,
// clipping and the rects they invalidate, table transparency, the mosaic's grid and draws.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/config/settings.h"
#include "core/diag/memory.h"
#include "core/vm/random.h"
#include "core/vm/value.h"
#include "graphics/page/page_ops.h"
#include "tests/graphics/page/page_fixture.h"
#include "tests/graphics/sprite/sprite_fixture.h"

// Stands at global scope, beside page_rect, because gtest looks the operator up through the
// argument's namespace; inside sprite_test EXPECT_EQ would not find it.
static bool operator==(const page_rect& a, const page_rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
// Makes a failed comparison print as {3,9,5,3}; the clipping test also uses it to label its cases.
static std::ostream& operator<<(std::ostream& os, const page_rect& r) {
    return os << "{" << r.x << "," << r.y << "," << r.w << "," << r.h << "}";
}

namespace sprite_test {
namespace {

// Pages of 20 x 12 pixels, each with a grid of one-pixel cells (the client size 16 x 9), so that a
// grid's flagged cells are exactly the invalidated pixels.
class draw_builtins : public sprite_scene {
protected:
    // The client size has to be set before a page gets its grid, since the one-pixel cells that
    // invalidated relies on come from it.
    void SetUp() override {
        sprite_scene::SetUp();
        client_size_set(16, 9);
    }
    // Switches the allocation failure off first, in case a test ended early while it was armed,
    // then undoes the set-up in reverse order.
    void TearDown() override {
        mem_fail_after(0);
        client_size_set(0, 0);
        sprite_scene::TearDown();
    }

    // A page with random contents (and a grid of its own).
    static page& random_page(int bits, uint32_t seed, int w = 20, int h = 12) {
        // Any depth other than 8 gives a 32-bit page.
        page& p = bits == 8 ? *page_create8(w, h, 0) : *page_create32(w, h, 0);
        // A fixed seed gives the same contents on each run; different seeds keep the source and
        // destination of a test from looking alike.
        std::mt19937 rng(seed);
        fill_random(p, rng);
        dirty_tile_grid_create(p.id, 1);
        return p;
    }
    // Gives the page an 8-bit alfapage of its own size. The page is changed in place and returned,
    // so the call can wrap random_page.
    static page& with_alfa(page& p, uint32_t seed) {
        page& a = random_page(8, seed, p.width, p.height);
        p.alfapage = a.id;
        return p;
    }
    // The invalidated pixels of a page since the last call, as a rect (all 0 when none); the cells
    // must form one rect.
    static page_rect invalidated(const page& p) {
        // The grid is used without a test for its absence, so this works only for pages made with
        // a grid, as random_page does.
        dirty_tile_grid& g = *dirty_tile_grid_find(p.id);
        // The minima start past the grid and the maxima at -1, so the first flagged cell sets all
        // four edges.
        int x0 = g.cols, y0 = g.rows, x1 = -1, y1 = -1, n = 0;
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.cols; ++c)
                if (g.cells[size_t(r * g.cols + c)]) {
                    x0 = std::min(x0, c), y0 = std::min(y0, r), x1 = std::max(x1, c), y1 = std::max(y1, r), ++n;
                }
        // Clearing the flags is what makes the next call report only later drawing. Tests also
        // call this just to discard what their preparation flagged.
        std::fill(g.cells.begin(), g.cells.end(), 0);
        if (n == 0) return {0, 0, 0, 0};
        // Compares the flagged count with the area of the bounds: two cells with a gap between
        // them count 2 against an area of 3.
        EXPECT_EQ(n, (x1 - x0 + 1) * (y1 - y0 + 1)) << "the flagged cells are not one rect";
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    // A fresh int array of 256 elements from a function of the index, handed over to the call.
    static value_slot table(const std::function<int32_t(int)>& element, uint32_t count = 256) {
        value_slot s{};
        slot_set_object(s, type_int_array, array_create(type_int_array, 1, 1, count));
        // The elements are stored as 32-bit patterns, so negative results survive: -200 becomes
        // 0xFFFFFF38. That lets tests pass entries outside 0 to 255.
        for (uint32_t i = 0; i < count; ++i) array_elements(slot_array(s))[i] = uint32_t(element(int(i)));
        return s;
    }
};

// The pixels (by byte row) that differ between two snapshots of a page, as a bounding rect.
page_rect changed(const page& p, const std::vector<uint8_t>& before) {
    // The snapshot must come from the same page, as both are indexed by its width and pixel size.
    // A pixel counts as changed when any of its bytes differs, the fourth included.
    const std::vector<uint8_t> now = pixels_of(p);
    const int bytes = page_pixel_bytes(p);
    int x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int b = 0; b < bytes; ++b) {
                const size_t i = size_t((y * p.width + x) * bytes + b);
                if (now[i] != before[i])
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    // The right edge never moved from -1, so nothing differs and the rect is empty.
    if (x1 < 0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST_F(draw_builtins, FailuresReportTheirTextInOrderAndDrawNothing) {
    page& p32 = random_page(32, 1);
    page& q32 = random_page(32, 2);
    page& p8 = random_page(8, 3);
    page& q8 = random_page(8, 4);
    page& a8 = with_alfa(random_page(8, 5), 6);
    // a and b are 32-bit pages, e and f 8-bit ones, g an 8-bit page with an alfapage; none is an
    // id that belongs to no page.
    const uint32_t a = p32.id, b = q32.id, e = p8.id, f = q8.id, g = a8.id, none = 99999;
    // One element short of the 256 a table needs. It is a function because each call takes its
    // array over and the next needs a new one.
    auto short_table = [] { return table([](int i) { return i; }, 255); };
    // Many cases are wrong in several ways at once, and the expected text shows which check comes
    // first. For fuchidori_copy the arguments are put right one at a time: source, destination,
    // table page, its depth, the depth of the others, then the array. A plain number such as 7 in
    // place of an array gives the same text as a short one.
    struct {
        const char* name;
        std::vector<arg> args;
        const char* text;
    } cases[] = {
        // The source is tested before the destination, the pages before the other checks.
        {"grp_copy", {none, 0, 0, 5, 5, none}, "grp_copy : 転送元ページが存在しません"},
        {"grp_copy", {a, 0, 0, 5, 5, none}, "grp_copy : 転送先ページが存在しません"},
        {"grp_extcopy", {none, 0, 0, 5, 5, f}, "grp_extcopy : 転送元ページが存在しません"},
        {"grp_extcopy", {a, 0, 0, 5, 5, none}, "grp_extcopy : 転送先ページが存在しません"},
        {"grp_extcopy", {a, 0, 0, 5, 5, f}, "grp_extcopy : 転送先に8ビットは指定できません"},
        // An 8-bit source with an alfapage is refused too, even when nothing would be left.
        {"grp_extcopy", {g, 0, 0, 0, 0, f}, "grp_extcopy : 転送先に8ビットは指定できません"},
        {"grp_swap", {none, 0, 0, 5, 5, a}, "grp_swap : 転送元ページが存在しません"},
        {"grp_swap", {a, 0, 0, 5, 5, none}, "grp_swap : 転送先ページが存在しません"},
        {"grp_swap", {a, 0, 0, 5, 5, f}, "grp_swap : 32Bit->8Bitのコピーです"},
        {"grp_swap", {e, 0, 0, 5, 5, b}, "grp_swap : 8Bit->32Bitのコピーです"},
        {"grp_mulcopy", {none, 0, 0, 5, 5, none}, "grp_mulcopy : 転送元ページが存在しません"},
        {"grp_mulcopy", {e, 0, 0, 5, 5, none}, "grp_mulcopy : 転送先ページが存在しません"},
        {"grp_mulcopy", {e, 0, 0, 5, 5, a}, "grp_mulcopy : 転送元、転送先共にに8ビットしか指定できません"},
        {"grp_revmulcopy", {a, 0, 0, 5, 5, f}, "grp_revmulcopy : 転送元、転送先共にに8ビットしか指定できません"},
        {"grp_revmulcopy", {none, 0, 0, 5, 5, f}, "grp_revmulcopy : 転送元ページが存在しません"},
        {"grp_modcopy", {none, 0, 0, 5, 5, a, 0, 0, 9, 9}, "grp_modcopy : 転送元ページが存在しません"},
        {"grp_modcopy", {a, 0, 0, 5, 5, none, 0, 0, 9, 9}, "grp_modcopy : 転送先ページが存在しません"},
        {"grp_modify_copy",
         {none, 0, 0, 5, 5, a, 0, 0, 9, 9, 0.0f, 1.0f, 1.0f},
         "grp_modify_copy : 転送元ページが存在しません"},
        {"grp_modify_copy",
         {a, 0, 0, 5, 5, none, 0, 0, 9, 9, 0.0f, 1.0f, 1.0f},
         "grp_modify_copy : 転送先ページが存在しません"},
        {"grp_alfa_tabled_copy",
         {none, 0, 0, 5, 5, none, 0, 0, none, 0},
         "grp_alfa_tabled_copy : 転送元ページが存在しません"},
        {"grp_alfa_tabled_copy",
         {a, 0, 0, 5, 5, none, 0, 0, none, 0},
         "grp_alfa_tabled_copy : 転送先ページが存在しません"},
        {"grp_alfa_tabled_copy",
         {a, 0, 0, 5, 5, f, 0, 0, none, 0},
         "grp_alfa_tabled_copy : αのベースページが存在しません"},
        {"grp_alfa_tabled_copy",
         {a, 0, 0, 5, 5, f, 0, 0, b, 0},
         "grp_alfa_tabled_copy : αのページが８ビットでは有りません"},
        {"grp_alfa_tabled_copy", {a, 0, 0, 5, 5, f, 0, 0, e, 0}, "grp_alfa_tabled_copy : 24Bit->8Bitのコピーです"},
        {"grp_alfa_tabled_copy",
         {a, 0, 0, 5, 5, b, 0, 0, e, short_table()},
         "grp_alfa_tabled_copy : 配列の要素が不足しています。"},
        {"grp_alfa_tabled_copy", {a, 0, 0, 5, 5, b, 0, 0, e, 7}, "grp_alfa_tabled_copy : 配列の要素が不足しています。"},
        {"fuchidori_copy", {none, none, none, 0, 0, 0}, "fuchidori_copy : 転送元ページが存在しません"},
        {"fuchidori_copy", {a, none, none, 0, 0, 0}, "fuchidori_copy : 転送先ページが存在しません"},
        {"fuchidori_copy", {e, b, none, 0, 0, 0}, "fuchidori_copy : αテーブルページが存在しません"},
        {"fuchidori_copy", {e, b, a, 0, 0, 0}, "fuchidori_copy : αテーブルページが８ビットでは有りません"},
        {"fuchidori_copy", {e, b, f, 0, 0, 0}, "fuchidori_copy : 8bitには対応していません"},
        {"fuchidori_copy", {a, e, f, 0, 0, 0}, "fuchidori_copy : 8bitには対応していません"},
        {"fuchidori_copy", {a, b, f, 0, 0, short_table()}, "fuchidori_copy : 配列の要素が不足しています。"},
        {"make_alfa_table", {none, none, 0}, "make_alfa_table : 転送元ページが存在しません"},
        {"make_alfa_table", {a, none, 0}, "make_alfa_table : 転送先ページが存在しません"},
        {"make_alfa_table", {a, b, 0}, "make_alfa_table : 転送元αのページが８ビットでは有りません"},
        {"make_alfa_table", {e, b, 0}, "make_alfa_table : 転送先αのページが８ビットでは有りません"},
        {"make_alfa_table", {e, f, short_table()}, "make_alfa_table : 配列の要素が不足しています。"},
        {"make_mosaic", {none, 0, 0, 5, 5, none, 0, 0, 2}, "make_mosaic : 転送元ページが存在しません"},
        {"make_mosaic", {e, 0, 0, 5, 5, none, 0, 0, 2}, "make_mosaic : 転送先ページが存在しません"},
        {"make_mosaic", {e, 0, 0, 5, 5, b, 0, 0, 2}, "make_mosaic : 8Bitには対応していません"},
        {"make_mosaic", {a, 0, 0, 5, 5, f, 0, 0, 2}, "make_mosaic : 8Bitには対応していません"},
        {"grp_boxfill", {none, 0, 0, 5, 5, 0}, "grp_boxfill : ページが存在しません"},
        {"grp_extboxfill", {none, 0, 0, 5, 5, 0, 0}, "grp_extboxfill : ページが存在しません"},
        {"grp_mulboxfill", {none, 0, 0, 5, 5, 0}, "grp_mulboxfill : ページが存在しません"},
        {"grp_mulboxfill", {e, 0, 0, 5, 5, 0}, "grp_mulboxfill : 256色には対応していません。"},
        {"grp_overlay_boxfill", {none, 0, 0, 5, 5, 0}, "grp_overlay_boxfill : ページが存在しません"},
        {"grp_overlay_boxfill", {e, 0, 0, 5, 5, 0}, "grp_overlay_boxfill : 256色には対応していません。"},
        {"grp_reverse", {none, 0, 0, 5, 5}, "grp_reverse : ページが存在しません"},
        {"grp_reverse", {e, 0, 0, 5, 5}, "grp_reverse : 256色には対応していません。"},
        {"grp_sepia", {none, 0, 0, 5, 5, 0, 0}, "grp_sepia : ページが存在しません"},
        {"grp_point_get", {none, 0, 0}, "grp_point_get : ページが存在しません"},
        {"grp_point_set", {none, 0, 0, 0}, "grp_point_set : ページが存在しません"},
    };
    // Snapshots are taken before the first call and compared after the last, so one comparison
    // covers all the refused calls.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> before;
    for (uint32_t id : {a, b, e, f, g}) before.emplace_back(id, pixels_of(*page_find(id)));
    development_run();
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        headless_clear_boxes();
        answer_retry(1);
        EXPECT_EQ(call(c.name, c.args), 0);
        // Comparing the whole list also demands that there is just one box: the first failed check
        // must end the call before a later one can report.
        EXPECT_EQ(box_texts(), std::vector<std::string>{c.text});
    }
    for (const auto& [id, pixels] : before) EXPECT_EQ(pixels_of(*page_find(id)), pixels) << "page " << id;
}

// Draws each effect over a row of 256 pixels and recomputes each colour byte from the old pixel
// with integer formulas, so a difference in rounding fails too.
TEST_F(draw_builtins, TheColourEffectsFollowTheirFormulas) {
    // Every channel value against colour components that include the edges of each formula.
    page& p = *page_create32(256, 1, 0);
    auto reset = [&] {
        for (int x = 0; x < 256; ++x)
            set_pixel32(p, x, 0, uint32_t(x) | uint32_t(255 - x) << 8 | uint32_t(x ^ 0x5A) << 16 | 0x77000000u);
    };
    // Dark values are multiplied, light ones screened, both in truncating integer steps. With v
    // and k both 128 the second branch gives 2 * (256 - 64) - 255 = 129.
    auto overlay = [](int v, int k) { return v < 128 ? 2 * v * k / 255 : 2 * (v + k - v * k / 255) - 255; };
    // Blends from dark to light by brightness: o runs from 1 for black to 1786 for white, and the
    // two weights add up to 2049. Even white therefore keeps a share of the dark colour, 263 of
    // 2049. Byte b of the pixel takes its component from bits 16 - 8 * b of the colour, because
    // colours carry blue high and pixels store it first.
    auto sepia = [](int blue, int green, int red, int dark, int light, int b) {
        const int o = 2 * red + 4 * green + blue + 1;
        return ((light >> (16 - 8 * b) & 255) * o + (dark >> (16 - 8 * b) & 255) * (2049 - o)) >> 11;
    };
    const int32_t colours[] = {0x000000, 0xFFFFFF, 0x808080, 0x7F00FF, 0x123456};
    for (int32_t colour : colours) {
        SCOPED_TRACE(testing::Message() << std::hex << colour);
        const int k[3] = {colour >> 16 & 255, colour >> 8 & 255, colour & 255};  // blue, green, red
        struct {
            const char* name;
            std::vector<arg> args;
            // Takes the four old bytes of the pixel and the byte wanted, since sepia needs all
            // three channels to work out one.
            std::function<int(const uint8_t* old, int b)> expect;
        } effects[] = {
            {"grp_mulboxfill",
             {p.id, 0, 0, 256, 1, colour},
             [&](const uint8_t* o, int b) { return o[b] * (k[b] + 1) >> 8; }},
            {"grp_overlay_boxfill",
             {p.id, 0, 0, 256, 1, colour},
             [&](const uint8_t* o, int b) { return overlay(o[b], k[b]); }},
            {"grp_reverse", {p.id, 0, 0, 256, 1}, [](const uint8_t* o, int b) { return 255 - o[b]; }},
            {"grp_sepia",
             {p.id, 0, 0, 256, 1, colour, 0x4080C0},
             [&](const uint8_t* o, int b) { return sepia(o[0], o[1], o[2], colour, 0x4080C0, b); }},
            {"grp_sepia",
             {p.id, 0, 0, 256, 1, 0x4080C0, colour, 100},
             [&](const uint8_t* o, int b) {
                 // A keep of 100 weighs the old byte with 101 and the sepia result with 156. The
                 // sum is 257, so an old byte and a result of 255 still give 255 after the
                 // division by 256.
                 return (101 * o[b] + sepia(o[0], o[1], o[2], 0x4080C0, colour, b) * 156) / 256;
             }},
            {"grp_extboxfill",
             {p.id, 0, 0, 256, 1, colour, 63},
             [&](const uint8_t* o, int b) { return (64 * o[b] + 193 * k[b]) >> 8; }},
        };
        for (auto& e : effects) {
            SCOPED_TRACE(e.name);
            // Each effect overwrites the row, so it is filled anew before the old bytes are
            // recorded.
            reset();
            const std::vector<uint8_t> old = pixels_of(p);
            call(e.name, e.args);
            for (int x = 0; x < 256; ++x) {
                const uint8_t* now = page_row(p, 0) + 4 * x;
                for (int b = 0; b < 3; ++b)
                    ASSERT_EQ(now[b], e.expect(&old[size_t(4 * x)], b)) << "x " << x << " byte " << b;
                ASSERT_EQ(now[3], 0x77) << "the fourth byte stays";
            }
        }
    }
    // The edges the formulas are known by.
    fill(p, 0x808080);
    // 0x80 over 0x80 just reaches the light branch: 2 * (256 - 64) - 255 = 129, which is 0x81.
    call("grp_overlay_boxfill", {p.id, 0, 0, 1, 1, 0x808080});
    EXPECT_EQ(rgb(p, 0, 0), 0x818181u);
    // The level is limited to 0 to 255 and the old pixel weighs level + 1, the colour 256 - level.
    // At 255 the colour's share is below 256 and is lost in the shift; at 0 the old pixel's share
    // is lost.
    struct {
        std::vector<arg> args;
        uint32_t pixel;
    } keeps[] = {
        {{p.id, 0, 0, 1, 1, 0x0000FF, 255}, 0x336699},  // weight 256: unchanged
        {{p.id, 0, 0, 1, 1, 0x0000FF, -5}, 0xFF0000},   // weight 1: the colour
        {{p.id, 0, 0, 1, 1, 0x0000FF, 0x7FFFFFFF}, 0x336699},
    };
    for (auto& c : keeps) {
        fill(p, 0x336699);
        call("grp_extboxfill", c.args);
        EXPECT_EQ(rgb(p, 0, 0), c.pixel);
    }
    fill(p, 0x336699);
    // A keep of 255 weighs the old byte with 256 and the gradient with 1, too little to change the
    // result.
    call("grp_sepia", {p.id, 0, 0, 1, 1, 0, 0xFFFFFF, 255});
    EXPECT_EQ(rgb(p, 0, 0), 0x336699u);
    // With both ends of the gradient equal the brightness drops out: red is 255 * 2049 >> 11 =
    // 255. The old pixel's weight of 1 adds less than one step, so pure red remains.
    call("grp_sepia", {p.id, 0, 0, 1, 1, 0x0000FF, 0x0000FF, -300});  // keep taken as 0: the gradient
    EXPECT_EQ(rgb(p, 0, 0), 0xFF0000u);
}

TEST_F(draw_builtins, APixelAndAColourReadAndWrite) {
    page& p = random_page(32, 7);
    page& q = random_page(8, 8);
    // The palette entry lists blue, green, red; the colour read back has blue high, hence
    // 0x302010. The fourth byte, 0xEE, must not show up in it.
    q.palette[9] = {0x30, 0x20, 0x10, 0xEE};
    page_row(q, 2)[3] = 9;
    set_pixel32(p, 4, 5, 0xAA112233u);
    // The first two read a true-colour pixel, whose top byte 0xAA is dropped, and an 8-bit pixel
    // through its palette. The others lie one step outside each edge of the 20 x 12 page and give
    // -1.
    struct {
        std::vector<arg> args;
        int32_t value;
    } gets[] = {
        {{p.id, 4, 5}, 0x332211}, {{q.id, 3, 2}, 0x302010}, {{p.id, 20, 0}, -1},
        {{p.id, 0, 12}, -1},      {{p.id, -1, 0}, -1},      {{q.id, 0, -1}, -1},
    };
    for (auto& c : gets) EXPECT_EQ(call("grp_point_get", c.args), c.value);

    // Discards the flags set so far, so that the check below sees only the one pixel.
    invalidated(p);
    // The last pixel of the page. The colour has blue high and the pixel has it low, so 0xABCDEF
    // is found as 0xEFCDAB.
    call("grp_point_set", {p.id, 19, 11, 0x00ABCDEF});
    EXPECT_EQ(pixel32(p, 19, 11) & 0xFFFFFF, 0xEFCDABu);
    EXPECT_EQ(invalidated(p), (page_rect{19, 11, 1, 1}));
    call("grp_point_set", {q.id, 1, 1, 0x1234});
    // An 8-bit page takes the low byte of the value as the index, with no search for a colour:
    // 0x1234 gives 0x34.
    EXPECT_EQ(pixel8(q, 1, 1), 0x34);
    const std::vector<uint8_t> before = pixels_of(p);
    // x = 20 is the first column outside; the write is dropped without touching the start of the
    // next row.
    call("grp_point_set", {p.id, 20, 0, 0});
    EXPECT_EQ(pixels_of(p), before);
    EXPECT_EQ(invalidated(p), (page_rect{0, 0, 0, 0}));

    // Components are limited to 0 to 255 before packing, red lowest: 300, -1, 128 become 255, 0,
    // 128, which is 0x8000FF or 8388863. A full alpha sets the top bit, so that result is a
    // negative int.
    struct {
        const char* name;
        std::vector<arg> args;
        int32_t value;
    } packs[] = {
        {"rgb", {300, -1, 128}, 8388863},
        {"rgb", {1, 2, 3}, 0x030201},
        {"rgba", {1, 2, 3, 999}, int32_t(0xFF030201u)},
        {"rgba", {-7, 256, 0, 4}, 0x0400FF00},
    };
    for (auto& c : packs) EXPECT_EQ(call(c.name, c.args), c.value) << c.name;
}

// Each drawing built-in on a rect that crosses the page's edges: what changed lies inside the
// clipped rect, and exactly the clipped rect is invalidated.
TEST_F(draw_builtins, DrawingIsClippedAndTheClippedRectInvalidated) {
    page& s32 = with_alfa(random_page(32, 11), 12);
    page& d32 = with_alfa(random_page(32, 13), 14);
    page& s8 = random_page(8, 15);
    page& d8 = random_page(8, 16);
    // Smaller than the other pages: placed at x = 17 its six columns are cut to three.
    page& index = random_page(8, 17, 6, 6);
    const uint32_t s = s32.id, d = d32.id, e = s8.id, f = d8.id;
    struct {
        const char* name;
        // The arguments are built only when the case runs, because a table in them is handed over
        // to the call.
        std::function<std::vector<arg>()> args;
        uint32_t target;
        // The destination rect left after clipping on both pages. In the first case columns from
        // 15 leave 5 of 10 in the source and rows from 9 leave 3 of 4 in the destination: {3, 9,
        // 5, 3}. A source that starts at -2, -3 moves the destination from 1, 1 to 3, 4 and
        // shrinks 6 x 6 to 4 x 3.
        page_rect rect;
    } cases[] = {
        {"grp_copy", [&] { return std::vector<arg>{s, 15, 2, 10, 4, d, 3, 9}; }, d, {3, 9, 5, 3}},
        {"grp_copy", [&] { return std::vector<arg>{s, 2, 3, 4, 5, d}; }, d, {2, 3, 4, 5}},  // dx, dy = sx, sy
        {"grp_copy", [&] { return std::vector<arg>{s, -2, -3, 6, 6, d, 1, 1}; }, d, {3, 4, 4, 3}},
        {"grp_extcopy", [&] { return std::vector<arg>{s, 0, 0, 30, 30, d, -4, 5, 100}; }, d, {0, 5, 16, 7}},
        {"grp_extcopy", [&] { return std::vector<arg>{e, 0, 0, 30, 30, f, 10, 10}; }, f, {10, 10, 10, 2}},
        {"grp_swap", [&] { return std::vector<arg>{s, 18, 0, 5, 5, d, 0, 10}; }, d, {0, 10, 2, 2}},
        {"grp_mulcopy", [&] { return std::vector<arg>{e, 0, 0, 5, 5, f, 17, -2}; }, f, {17, 0, 3, 3}},
        {"grp_revmulcopy", [&] { return std::vector<arg>{e, 0, 0, 5, 5, f, 17, 10}; }, f, {17, 10, 3, 2}},
        {"grp_modcopy", [&] { return std::vector<arg>{s, 0, 0, 4, 4, d, 16, 8, 8, 8}; }, d, {16, 8, 4, 4}},
        {"grp_modify_copy",
         [&] { return std::vector<arg>{s, 0, 0, 20, 12, d, 0, 0, 20, 12, 180.0f, 1.0f, 1.0f}; },
         d,
         {0, 0, 20, 12}},
        {"make_mosaic", [&] { return std::vector<arg>{s, 0, 0, 8, 8, d, 15, 9, 3}; }, d, {15, 9, 5, 3}},
        {"fuchidori_copy",
         [&] { return std::vector<arg>{s, d, index.id, 17, 1, table([](int) { return 0; })}; },
         d,
         {17, 1, 3, 6}},
        {"grp_boxfill", [&] { return std::vector<arg>{d, -3, -3, 5, 5, 0x123456}; }, d, {0, 0, 2, 2}},
        {"grp_extboxfill", [&] { return std::vector<arg>{d, 19, 11, 5, 5, 0x123456, 0}; }, d, {19, 11, 1, 1}},
        {"grp_mulboxfill", [&] { return std::vector<arg>{d, 10, -1, 20, 3, 0x102030}; }, d, {10, 0, 10, 2}},
        {"grp_overlay_boxfill", [&] { return std::vector<arg>{d, 0, 0, 1, 20, 0x102030}; }, d, {0, 0, 1, 12}},
        {"grp_reverse",
         [&] {
             return std::vector<arg>{d, 5, 5, 2, 2};
         },
         d,
         {5, 5, 2, 2}},
        {"grp_sepia", [&] { return std::vector<arg>{d, 18, 10, 9, 9, 0, 0xFFFFFF}; }, d, {18, 10, 2, 2}},
        // Nothing left: nothing drawn, nothing invalidated.
        {"grp_copy", [&] { return std::vector<arg>{s, 0, 0, 5, 5, d, 20, 0}; }, d, {0, 0, 0, 0}},
        {"grp_reverse",
         [&] {
             return std::vector<arg>{d, 0, 0, 0, 5};
         },
         d,
         {0, 0, 0, 0}},
        {"grp_sepia", [&] { return std::vector<arg>{d, 0, 12, 5, 5, 0, 0xFFFFFF}; }, d, {0, 0, 0, 0}},
        {"make_mosaic", [&] { return std::vector<arg>{s, 25, 0, 5, 5, d, 0, 0, 2}; }, d, {0, 0, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.rect);
        const page& target = *page_find(c.target);
        // Throws away the flags of earlier cases on the same target.
        invalidated(target);
        const std::vector<uint8_t> before = pixels_of(target);
        EXPECT_EQ(call(c.name, c.args()), 0);
        EXPECT_EQ(invalidated(target), c.rect);
        const page_rect got = changed(target, before);
        // The changed pixels need only lie inside the rect, as a drawn pixel may happen to equal
        // the old one. When nothing changed there are no bounds to compare.
        if (got.w > 0) {
            EXPECT_GE(got.x, c.rect.x);
            EXPECT_GE(got.y, c.rect.y);
            EXPECT_LE(got.x + got.w, c.rect.x + c.rect.w);
            EXPECT_LE(got.y + got.h, c.rect.y + c.rect.h);
        }
        // Clipping, even down to nothing, is not an error and shows no box.
        EXPECT_EQ(box_texts().size(), 0u);
    }
    // make_alfa_table invalidates the whole destination, an 8-bit sepia too (its palette changes).
    invalidated(d8);
    call("make_alfa_table", {e, f, table([](int i) { return 255 - i; })});
    EXPECT_EQ(invalidated(d8), (page_rect{0, 0, 20, 12}));
    // Only one pixel is asked for, yet the full 20 x 12 is flagged, since all pixels share the
    // palette.
    call("grp_sepia", {f, 0, 0, 1, 1, 0, 0xFFFFFF});
    EXPECT_EQ(invalidated(d8), (page_rect{0, 0, 20, 12}));
}

TEST_F(draw_builtins, CopiesTakeTheAlfapagesAlong) {
    page& s = with_alfa(random_page(32, 21), 22);
    page& d = with_alfa(random_page(32, 23), 24);
    page& plain = random_page(32, 25);
    const page_rect r{2, 3, 6, 5};
    // Dereferences the alfapage directly, so it may only be given pages that have one.
    auto alfa = [](const page& p) { return pixels_of(*page_alfapage(p)); };

    // grp_copy: pixels and alfapage copied alike.
    call("grp_copy", {s.id, r.x, r.y, r.w, r.h, d.id, 10, 4});
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            ASSERT_EQ(pixel32(d, 10 + x, 4 + y), pixel32(s, r.x + x, r.y + y));
            ASSERT_EQ(pixel8(*page_alfapage(d), 10 + x, 4 + y), pixel8(*page_alfapage(s), r.x + x, r.y + y));
        }
    // grp_swap: both ways, alfapages too.
    const std::vector<uint8_t> s_pixels = pixels_of(s), d_pixels = pixels_of(d), s_alfa = alfa(s), d_alfa = alfa(d);
    // All four snapshots are taken before this call. The rect covers both pages, so each must end
    // up as a complete copy of the other's old state.
    call("grp_swap", {s.id, 0, 0, 20, 12, d.id, 0, 0});
    EXPECT_EQ(pixels_of(s), d_pixels);
    EXPECT_EQ(pixels_of(d), s_pixels);
    EXPECT_EQ(alfa(s), d_alfa);
    EXPECT_EQ(alfa(d), s_alfa);
    // grp_modcopy at the same size: a plain copy of both.
    call("grp_modcopy", {s.id, 0, 0, 20, 12, d.id, 0, 0, 20, 12});
    EXPECT_EQ(pixels_of(d), pixels_of(s));
    EXPECT_EQ(alfa(d), alfa(s));
    // grp_extcopy from a page with an alfapage blends through it; from one without, by the level.
    held_page expect(page_duplicate(plain, 0));
    // The expected result is built on a duplicate of the destination with the page-level blend,
    // before the built-in changes the destination itself.
    page_alpha_copy(s, {0, 0, 20, 12}, *expect, {0, 0, 20, 12}, 40);
    call("grp_extcopy", {s.id, 0, 0, 20, 12, plain.id, 0, 0, 40});
    EXPECT_EQ(pixels_of(plain), pixels_of(*expect));
    page& no_alfa = random_page(32, 26);
    // expect now equals plain again, as just checked, so it can serve as the starting point for
    // the second blend. The level of 300 is passed on to both sides as it is, beyond 255.
    page_blend_copy(no_alfa, {0, 0, 20, 12}, *expect, {0, 0, 20, 12}, 300);
    call("grp_extcopy", {no_alfa.id, 0, 0, 20, 12, plain.id, 0, 0, 300});
    EXPECT_EQ(pixels_of(plain), pixels_of(*expect));
}

TEST_F(draw_builtins, ATabledCopyBlendsThroughTheMappedBaseWhereItCovers) {
    page& s = with_alfa(random_page(32, 31), 32);
    page& d = random_page(32, 33);
    page& base = random_page(8, 34, 10, 6);  // covers the source's top-left part only
    const uint32_t own_alfa = s.alfapage;
    const std::vector<uint8_t> own_alfa_pixels = pixels_of(*page_find(own_alfa));

    // Expected: the source through (table[base]) at level 0 where the base reaches, nothing beyond.
    held_page mapped(page_create8_clear(20, 12, 0));
    std::array<uint8_t, 256> t;
    // The same mapping as the array passed to the built-in below, limited to a byte: 50 gives -50
    // and so 0, 100 gives 100, 152 gives 256 and so 255. The built-in gets the unlimited values
    // and must limit them itself.
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(std::clamp(3 * i - 200, 0, 255));
    page_map(base, *mapped, t);
    held_page expect(page_duplicate(d, 0));
    // Lends the source the mapped page for the expected blend. Its own alfapage is put back before
    // the built-in runs, because that is the state the call has to find and leave.
    s.alfapage = mapped.id;
    // The base is 10 x 6, so from source position 4, 2 it covers only 6 x 4 of the 16 x 10 asked
    // for below.
    page_alpha_copy(s, {4, 2, 6, 4}, *expect, {1, 7, 6, 4}, 0);
    s.alfapage = own_alfa;
    invalidated(d);
    // Counted after mapped and expect were made, so any difference later comes from the built-in.
    const int pages = page_count();
    call("grp_alfa_tabled_copy", {s.id, 4, 2, 16, 10, d.id, 1, 7, base.id, table([](int i) { return 3 * i - 200; })});
    EXPECT_EQ(pixels_of(d), pixels_of(*expect));
    EXPECT_EQ(invalidated(d), (page_rect{1, 7, 6, 4}));
    EXPECT_EQ(page_find(s.id)->alfapage, own_alfa);
    EXPECT_EQ(pixels_of(*page_find(own_alfa)), own_alfa_pixels);
    EXPECT_EQ(page_count(), pages);  // the temporary page is gone

    // A temporary page that cannot be made: the allocator's box, then nothing drawn.
    const std::vector<uint8_t> before = pixels_of(d);
    headless_clear_boxes();
    headless_push_answers({os_box_answer::ok});
    // The table is allocated here, before failures are armed; otherwise its own array could be the
    // allocation that fails.
    const std::vector<arg> args{s.id, 0, 0, 5, 5, d.id, 0, 0, base.id, table([](int i) { return i; })};
    mem_fail_after(1);
    EXPECT_EQ(call("grp_alfa_tabled_copy", args), 0);
    // Disarmed straight after the call, before the checks allocate anything.
    mem_fail_after(0);
    EXPECT_TRUE(boxed("メモリ容量が不足しています。処理を中断します。"));
    EXPECT_EQ(pixels_of(d), before);
    // The failed call must also leave the source tied to its own alfapage.
    EXPECT_EQ(page_find(s.id)->alfapage, own_alfa);
    EXPECT_EQ(page_count(), pages);
}

TEST_F(draw_builtins, AnAlfaTableAndTheOutlineBlitReadTheirArrays) {
    // Smaller than the destination, to show that pixels beyond its 8 x 4 stay as they were.
    page& s = random_page(8, 41, 8, 4);
    page& d = random_page(8, 42);
    const std::vector<uint8_t> d_before = pixels_of(d);
    call("make_alfa_table", {s.id, d.id, table([](int i) { return i * 2 - 100; })});
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            // Entries outside a byte are limited: a source pixel of 40 maps to -20 and so 0, 100
            // to 100, 200 to 300 and so 255.
            const int expect =
                x < 8 && y < 4 ? std::clamp(pixel8(s, x, y) * 2 - 100, 0, 255) : d_before[size_t(y * 20 + x)];
            ASSERT_EQ(pixel8(d, x, y), expect) << x << "," << y;
        }

    // Entry i: operation 128 (the entry's colour) for odd indexes, 192 (nothing) for even ones.
    page& source = random_page(32, 43);
    page& target = random_page(32, 44);
    // Taller than the target, so the blit has to stop at the page's lower edge.
    page& index = random_page(8, 45, 6, 30);
    const std::vector<uint8_t> t_before = pixels_of(target);
    call("fuchidori_copy",
         {source.id, target.id, index.id, 2, 3, table([](int i) { return (i & 1 ? 128 : 192) << 24 | i; })});
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            // The index page was placed at 2, 3, so target pixel 2, 3 takes its operation from
            // index pixel 0, 0.
            const int ix = x - 2, iy = y - 3;
            uint32_t expect = 0;
            std::memcpy(&expect, &t_before[size_t(4 * (y * 20 + x))], 4);
            // An odd index such as 7 writes the colour 0x000007 and keeps the old fourth byte; an
            // even one leaves the whole pixel alone.
            if (ix >= 0 && ix < 6 && iy >= 0 && iy < 12 && (pixel8(index, ix, iy) & 1))
                expect = (expect & 0xFF000000u) | pixel8(index, ix, iy);
            ASSERT_EQ(pixel32(target, x, y), expect) << x << "," << y;
        }
}

// The mosaic's blocks, draws and means, against the grid worked out by hand: a 7 x 5 rect in blocks
// of 3 starts its columns at dx + 0 - 3 (an empty column that draws nothing) and its rows at
// dy + 1 - 3, so its blocks are 3, 3, 1 wide and 1, 3, 1 high.
TEST_F(draw_builtins, AMosaicAveragesThreeDrawnPixelsPerBlock) {
    page& s = random_page(32, 51);
    page& d = random_page(32, 52);
    // A block in destination coordinates, already clipped to the rect. Blocks that hold no pixels
    // are not listed, as they make no draws.
    struct block {
        int x, y, w, h;
    };
    // Only the position of destination is used; the size comes from source.
    struct {
        page_rect source, destination;
        int size;
        std::vector<block> blocks;  // in the order of their draws: columns outer, rows inner
    } cases[] = {
        {{1, 2, 7, 5},
         {10, 4, 0, 0},
         3,
         {{10, 4, 3, 1},
          {10, 5, 3, 3},
          {10, 8, 3, 1},
          {13, 4, 3, 1},
          {13, 5, 3, 3},
          {13, 8, 3, 1},
          {16, 4, 1, 1},
          {16, 5, 1, 3},
          {16, 8, 1, 1}}},
        {{0, 0, 6, 2}, {0, 0, 0, 0}, 3, {{0, 0, 3, 1}, {0, 1, 3, 1}, {3, 0, 3, 1}, {3, 1, 3, 1}}},
        // Below 1: blocks of 1, each pixel the mean of three draws of itself.
        {{3, 3, 2, 1}, {5, 5, 0, 0}, 0, {{5, 5, 1, 1}, {6, 5, 1, 1}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The same seed is set before the call and before the replay, so both see the same
        // sequence of draws.
        random_seed(12345);
        const std::vector<uint8_t> before = pixels_of(d);
        call("make_mosaic",
             {s.id, c.source.x, c.source.y, c.source.w, c.source.h, d.id, c.destination.x, c.destination.y, c.size});
        random_seed(12345);
        std::vector<uint8_t> expect = before;
        // Replays the mosaic block by block. The list has to keep the order of the draws, or later
        // blocks would be given the wrong numbers.
        for (const block& b : c.blocks) {
            int sum[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                // The row is drawn before the column, and each from the clipped size of the block.
                // Swapping the two would pick other pixels from the same sequence.
                const int row = random_below(b.h), column = random_below(b.w);
                // Carries the block's offset in the destination over to the source: block 13, 5 in
                // the first case starts at source pixel 4, 3.
                const uint32_t v =
                    pixel32(s, c.source.x + b.x - c.destination.x + column, c.source.y + b.y - c.destination.y + row);
                // The channels are summed apart and divided by 3 later, rounding down.
                for (int ch = 0; ch < 3; ++ch) sum[ch] += int(v >> (8 * ch) & 255);
            }
            for (int y = 0; y < b.h; ++y)
                for (int x = 0; x < b.w; ++x)
                    for (int ch = 0; ch < 4; ++ch) {
                        const size_t at = size_t(4 * ((b.y + y) * 20 + b.x + x) + ch);
                        // The fourth byte of the block's first row stays; further rows copy the first.
                        expect[at] = ch < 3 ? uint8_t(sum[ch] / 3) : before[size_t(4 * (b.y * 20 + b.x + x) + 3)];
                    }
        }
        // Keeps the generator's state after the replay, because the seed is set once more below.
        // Nine blocks with three row and column draws each must equal 54 plain steps, so a draw
        // from a range of 1 takes a step too.
        const uint32_t state_after = random_state();
        EXPECT_EQ(pixels_of(d), expect);
        random_seed(12345);
        for (size_t k = 0; k < 6 * c.blocks.size(); ++k) random_next();
        EXPECT_EQ(random_state(), state_after) << "six draws per block that holds pixels";
    }
    // Size 1 on the page itself leaves the pixels as they were.
    const std::vector<uint8_t> whole = pixels_of(s);
    // A block of one pixel draws that pixel three times, and the mean of three equal values is the
    // value itself.
    call("make_mosaic", {s.id, 0, 0, 20, 12, s.id, 0, 0, 1});
    EXPECT_EQ(pixels_of(s), whole);
    // Within one page at another place the source is read as it was: blocks of 1 move the rect.
    call("make_mosaic", {s.id, 0, 0, 10, 6, s.id, 2, 1, 1});
    // The call before left the page unchanged, so whole still describes the source. The two rects
    // overlap, and pixels read after they had been overwritten would show up here.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(pixel32(s, 2 + x, 1 + y) & 0xFFFFFF, uint32_t(whole[size_t(4 * (y * 20 + x))]) |
                                                               uint32_t(whole[size_t(4 * (y * 20 + x) + 1)]) << 8 |
                                                               uint32_t(whole[size_t(4 * (y * 20 + x) + 2)]) << 16);
    // Sizes past any page draw one clipped block; none overflow.
    for (int32_t size : {INT32_MAX, INT32_MIN, 1000}) call("make_mosaic", {s.id, 0, 0, 20, 12, d.id, 0, 0, size});
}

TEST_F(draw_builtins, ScaledCopiesTakeUnusableFloatsAsTheNaturalSize) {
    page& s = random_page(32, 61);
    page& d = random_page(32, 62);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each case holds at least one NaN or infinity. The usable values among them are neutral, 720
    // degrees being two full turns, so the outcome must be an unrotated copy at natural size.
    struct {
        float angle, scale_x, scale_y;
    } cases[] = {{nan, 1.0f, 1.0f}, {0.0f, nan, inf}, {-inf, -inf, 1.0f}, {720.0f, 1.0f, nan}};
    for (auto& c : cases) {
        // Blanked first, so a call that draws nothing cannot pass on the previous case's pixels.
        fill(d, 0);
        call("grp_modify_copy", {s.id, 0, 0, 20, 12, d.id, 0, 0, 20, 12, c.angle, c.scale_x, c.scale_y});
        EXPECT_EQ(pixels_of(d).size(), pixels_of(s).size());
        // Compares whole pixels, the fourth byte included.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(pixel32(d, x, y), pixel32(s, x, y)) << x << "," << y;
    }
    // Rects of any size: drawn within the page or not at all.
    for (int32_t w : {0, -5, INT32_MAX, INT32_MIN}) {
        // No result is compared; the calls only have to return. The extreme positions and sizes
        // would overflow 32 bits if an edge were computed as position plus size.
        call("grp_modcopy", {s.id, 0, 0, w, 12, d.id, INT32_MIN, 0, w, 12});
        // Adds a rotation and scales at both ends of the range, one huge and one tiny and
        // negative, to the unusable rects.
        call("grp_modify_copy", {s.id, INT32_MAX, 0, w, w, d.id, 0, INT32_MIN, w, w, 45.0f, 1e30f, -1e-30f});
    }
}

}  // namespace
}  // namespace sprite_test
