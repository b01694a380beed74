/*
 * Checks how a screen page reaches the window: the conversion between page and window coordinates,
 * the tile flags that limit the work, and the software and accelerated ways of presenting. Most
 * tests that use the fixture show a page, set a scale or offset, pump the paint and then read back
 * the window's pixels, the scaled page or the headless backend's record. The layout lives in the
 * global presentation state, which the fixture resets around each test and which the plain tests
 * that write to it reset themselves. A change to a page shows only after its rectangle is
 * invalidated and a paint has run, and a test that counts regions or uploads first paints and
 * clears the record.
 */
#include "graphics/display/screen_present.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "graphics/page/page_scale.h"
#include "platform/os_process.h"
#include "tests/graphics/display/display_fixture.h"

namespace {

using tile_set = std::set<std::pair<int, int>>;  // (row, column)

// The loops run up to and including the row and column counts, because the flag array has one
// guard row and one guard column past the ordinary tiles.
tile_set flagged(const presentation_state& s) {
    tile_set out;
    for (int r = 0; r <= screen_tile_rows; ++r)
        for (int j = 0; j <= screen_tile_cols; ++j)
            if (s.screen_tile_flags[std::size_t(r)][std::size_t(j)]) out.insert({r, j});
    return out;
}

// Every channel within 2 of the other's.
bool close_colour(uint32_t a, uint32_t b) {
    // The shifts 0, 8 and 16 visit blue, green and red. The channels are made int before the
    // subtraction, so a negative difference stays small instead of wrapping to a huge unsigned
    // value.
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((a >> shift) & 255) - int((b >> shift) & 255);
        if (d < -2 || d > 2) return false;
    }
    return true;
}

// An os_rect holds four edges, while a page_rect holds a corner and a size: the page_rect {10, 20,
// 5, 4} has the edges {10, 20, 15, 24}.
bool same_rect(const os_rect& a, const os_rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

using presentation_display = display_fixture;

}  // namespace

// The offsets are added before the fraction is cut off. In the last row 5 * 0.5 - 8 is -5.5 and
// becomes -5; cutting the product first would give -6. The menu height is subtracted from y alone:
// 30 * 2 - 42 = 18, and back (18 + 42) / 2 = 30. A round trip may lose a pixel, as 11 goes to 36
// and returns as 10 at scale 1.5.
TEST(screen_conversions, follow_scale_centre_scroll_and_menu_shift) {
    struct row {
        double sx, sy;
        int cx, cy, scx, scy, menu_h;
        int x, y;            // a screen point
        int wx, wy;          // where it lands in the window
        int back_x, back_y;  // the window point (wx, wy) taken back to the screen
    };
    const row rows[] = {
        {1.0, 1.0, 0, 0, 0, 0, 0, 10, 20, 10, 20, 10, 20},
        {1.0, 1.0, 80, 60, 0, 0, 0, 10, 20, 90, 80, 10, 20},
        {1.0, 1.0, 80, 60, -30, 5, 0, 10, 20, 60, 85, 10, 20},
        {1.5, 1.5, 20, 10, 0, 0, 0, 11, 7, 36, 20, 10, 6},  // trunc on both ways
        {2.0, 2.0, 0, 0, 0, 0, 42, 10, 30, 20, 18, 10, 30},
        {0.5, 0.5, -8, -4, 0, 0, 0, 5, 5, -5, -1, 6, 6},  // trunc toward zero, not down
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "scale " << r.sx << " centre " << r.cx << "," << r.cy << " menu "
                                        << r.menu_h);
        // Each row starts from fresh state, so a field it does not set cannot carry over from the
        // row before.
        presentation_reset();
        presentation.scale_x = r.sx;
        presentation.scale_y = r.sy;
        presentation.centre_x = r.cx;
        presentation.centre_y = r.cy;
        presentation.scroll_x = r.scx;
        presentation.scroll_y = r.scy;
        presentation.menu_h = r.menu_h;
        EXPECT_EQ(screen_to_window_x(r.x), r.wx);
        EXPECT_EQ(screen_to_window_y(r.y), r.wy);
        EXPECT_EQ(window_to_screen_x(r.wx), r.back_x);
        EXPECT_EQ(window_to_screen_y(r.wy), r.back_y);
    }
    // A plain TEST has no TearDown, so the global state is put back here for the tests that
    // follow.
    presentation_reset();
}

TEST(screen_conversions, visible_rect_and_inside_test_use_both_offsets) {
    presentation_reset();
    presentation.screen_w = 640;
    presentation.screen_h = 480;
    presentation.present_w = 640;
    presentation.present_h = 480;
    // Centre and scroll add up to -30 across and -25 down, so that much of the page lies left of
    // and above the window. The visible part therefore starts at (30, 25) and keeps 640 - 30 = 610
    // columns and 480 - 25 = 455 rows.
    presentation.centre_x = -20;
    presentation.scroll_x = -10;
    presentation.centre_y = 15;
    presentation.scroll_y = -40;
    page_rect v = screen_visible_rect();
    EXPECT_EQ(v.x, 30);
    EXPECT_EQ(v.w, 610);
    EXPECT_EQ(v.y, 25);
    EXPECT_EQ(v.h, 455);

    // With positive offsets the page is not cut at all. The inside test covers the margins too:
    // 640 plus 80 on both sides is 800, 480 plus 60 on both sides is 600, and these far limits
    // themselves still count as inside.
    presentation.centre_x = 80;
    presentation.scroll_x = 0;
    presentation.centre_y = 60;
    presentation.scroll_y = 0;
    EXPECT_EQ(screen_visible_rect().x, 0);
    EXPECT_EQ(screen_visible_rect().w, 640);
    EXPECT_EQ(window_point_inside(0, 0), 1);
    EXPECT_EQ(window_point_inside(800, 600), 1);
    EXPECT_EQ(window_point_inside(801, 600), 0);
    EXPECT_EQ(window_point_inside(-1, 0), 0);
    presentation_reset();
}

// The far edge x + w counts as touched. A width of 40 from 0 reaches 40, where column 1 begins,
// while a width of 39 stays in column 0. The pixel at (639, 479) reaches 640 and 480, the start of
// the guard column 16 and guard row 9. A rectangle that ends at -40 flags nothing, one that ends
// at 1 flags the first tile.
TEST(screen_tiles, a_rect_flags_every_tile_it_touches_edges_included) {
    struct row {
        page_rect rect;
        tile_set tiles;
    };
    // 640 x 480: columns every 40 pixels, rows at 0, 53, 106, ..., 426, 480.
    const row rows[] = {
        {{0, 0, 39, 52}, {{0, 0}}},
        {{0, 0, 40, 10}, {{0, 0}, {0, 1}}},  // ends on a column boundary
        {{0, 0, 10, 53}, {{0, 0}, {1, 0}}},  // ends on a row boundary
        {{100, 60, 1, 1}, {{1, 2}}},
        {{639, 479, 1, 1}, {{8, 15}, {8, 16}, {9, 15}, {9, 16}}},  // guards at the far edge
        {{-50, -50, 10, 10}, {}},
        {{-50, -50, 51, 51}, {{0, 0}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.rect.x << "," << r.rect.y << " " << r.rect.w << "x" << r.rect.h);
        presentation_state s;
        screen_tiles_flag(640, 480, r.rect, s.screen_tile_flags);
        EXPECT_EQ(flagged(s), r.tiles);
    }
}

TEST(screen_tiles, ordinary_tiles_cover_every_pixel_once_and_guards_none) {
    // Besides sizes that do not divide by 16 and 9, the list has pages with fewer pixels than
    // tiles, such as 15 x 8, where some ordinary tiles must be empty.
    const std::pair<int, int> sizes[] = {{640, 480}, {1000, 601}, {1279, 719}, {20, 7}, {15, 8}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        std::vector<int> hits(std::size_t(w) * std::size_t(h), 0);
        for (int r = 0; r <= screen_tile_rows; ++r) {
            for (int j = 0; j <= screen_tile_cols; ++j) {
                page_rect t = screen_tile_rect(w, h, r, j);
                if (r == screen_tile_rows || j == screen_tile_cols) {
                    EXPECT_TRUE(t.w == 0 || t.h == 0);
                }
                for (int y = t.y; y < t.y + t.h; ++y)
                    for (int x = t.x; x < t.x + t.w; ++x) ++hits[std::size_t(y) * w + x];
            }
        }
        // As many ones as there are pixels means that no pixel was missed and none was covered
        // twice. A gap would leave an old pixel on the window, an overlap would only repeat work.
        EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), w * h);
        // A one-pixel rect flags the tile that holds the pixel.
        for (int y = 0; y < h; y += 7) {
            for (int x = 0; x < w; x += 11) {
                presentation_state s;
                screen_tiles_flag(w, h, {x, y, 1, 1}, s.screen_tile_flags);
                bool holds = false;
                // Neighbours may be flagged as well, because the far edge counts, so it is enough
                // that one flagged tile holds the pixel.
                for (auto [r, j] : flagged(s)) {
                    page_rect t = screen_tile_rect(w, h, r, j);
                    holds |= x >= t.x && x < t.x + t.w && y >= t.y && y < t.y + t.h;
                }
                EXPECT_TRUE(holds) << x << "," << y;
            }
        }
    }
}

TEST(letterbox_bars, surround_the_image_and_follow_the_menu_shift) {
    // The side bars take the full height and the other two only span x from 80 to 720, so the four
    // do not overlap. The function is given no window size; 9999 simply runs past the window's far
    // edge.
    auto bars = letterbox_bar_rects(80, 60, 640, 480, 0);
    EXPECT_TRUE(same_rect(bars[0], {0, 0, 80, 9999}));
    EXPECT_TRUE(same_rect(bars[1], {720, 0, 9999, 9999}));
    EXPECT_TRUE(same_rect(bars[2], {80, 0, 720, 60}));
    EXPECT_TRUE(same_rect(bars[3], {80, 540, 720, 9999}));
    // The image moves up by the menu height, so the upper bar ends at 60 - 42 = 18 and the lower
    // one starts at 540 - 42 = 498.
    bars = letterbox_bar_rects(80, 60, 640, 480, 42);
    EXPECT_TRUE(same_rect(bars[2], {80, 0, 720, 18}));
    EXPECT_TRUE(same_rect(bars[3], {80, 498, 720, 9999}));
}

TEST_F(presentation_display, without_a_screen_page_the_window_is_white) {
    set_screen_page(nullptr);
    paint();
    headless_image img = shown();
    ASSERT_EQ(img.width, 640);
    EXPECT_EQ(img.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(img.at(639, 479), 0xFFFFFFu);
}

TEST_F(presentation_display, software_path_at_scale_one_copies_the_page_and_draws_black_bars) {
    show_pattern(320, 240);
    // (640 - 320) / 2 and (480 - 240) / 2 put the page in the middle of the client area.
    set_centre_offset(160, 120);
    paint();
    EXPECT_EQ(presentation.scaled_page, 0u);  // no scaled copy at scale 1
    headless_image img = shown();
    for (int y = 0; y < 480; y += 13) {
        for (int x = 0; x < 640; x += 7) {
            bool inside = x >= 160 && x < 480 && y >= 120 && y < 360;
            ASSERT_EQ(img.at(x, y), inside ? pattern_at(x - 160, y - 120) : 0u) << x << "," << y;
        }
    }
}

TEST_F(presentation_display, software_invalidation_repaints_only_the_matching_window_rect) {
    page& screen = show_pattern(320, 240);
    set_centre_offset(100, 50);
    // This paint uses up the region left by opening the window and setting the page; otherwise it
    // would join the small one recorded below.
    paint();
    headless_present_record_clear();
    set_pixel(screen, 10, 20, 0x123456);
    page_rect r{10, 20, 5, 4};
    invalidate_screen_rect(&r);
    paint();
    const headless_present_record& rec = headless_present_log();
    ASSERT_EQ(rec.paint_regions.size(), 1u);
    EXPECT_TRUE(same_rect(rec.paint_regions[0], {110, 70, 115, 74}));
    EXPECT_EQ(shown().at(110, 70), 0x123456u);
}

TEST_F(presentation_display, scaled_invalidation_widens_the_window_rect_and_follows_the_menu) {
    show_pattern(320, 240);
    set_presentation_scale(640, 480, 640, 480, 2.0, 2.0);
    presentation.menu_h = 30;
    // Setting the page and the scale has marked areas of its own, so both the update region and
    // the tile flags are emptied before the one call under test.
    drop_region();
    presentation.screen_tile_flags = {};
    page_rect r{10, 20, 5, 4};
    invalidate_screen_rect(&r);
    // The region is read directly instead of through a paint, since a paint would also clear the
    // tile flags checked below. The left edge is 2 * 10 - 1 = 19 and the right edge 20 + 2 + 10 =
    // 32; the top is 40 - 1 - 30 = 9 and the bottom 40 + 2 + 8 - 30 = 20.
    os_rect b = os_present_begin(window);
    os_present_end(window);
    EXPECT_TRUE(same_rect(b, {19, 9, 32, 20}));  // {2x - 1, 2y - 1 - 30, 2x + 2 + 2w, 2y + 2 + 2h - 30}
    EXPECT_EQ(flagged(presentation), (tile_set{{0, 0}}));
}

TEST_F(presentation_display, scaled_software_path_rescales_only_flagged_tiles) {
    page& screen = show_pattern(320, 240);
    fill_page(screen, 0x204060);
    set_presentation_scale(640, 480, 640, 480, 2.0, 2.0);
    paint();
    headless_image img = shown();
    ASSERT_EQ(img.width, 640);
    EXPECT_EQ(img.at(300, 200), 0x204060u);
    // A paint uses up the flags, so from here on only a new invalidation can cause a tile to be
    // scaled again.
    EXPECT_EQ(flagged(presentation), tile_set{});

    // The whole page changes, but only the tile around (100, 100) is flagged.
    fill_page(screen, 0xA0A0A0);
    // On this page a tile is 20 pixels wide, so x = 100 opens column 5, and y = 100 lies in row 3,
    // which runs from 80 to 106. At scale 2 that tile covers the window point (200, 200), while
    // (20, 20) and (600, 440) belong to unflagged tiles and keep the old colour.
    page_rect r{100, 100, 1, 1};
    invalidate_screen_rect(&r);
    paint();
    img = shown();
    EXPECT_EQ(img.at(200, 200), 0xA0A0A0u);
    EXPECT_EQ(img.at(20, 20), 0x204060u);
    EXPECT_EQ(img.at(600, 440), 0x204060u);
}

TEST_F(presentation_display, tiles_rescale_like_one_bilinear_copy_of_the_whole_page) {
    page& screen = show_pattern(320, 240);
    // A smooth gradient replaces the pattern, whose red falls from 255 to 0 at x = 256. At such a
    // jump a tiny difference in the sampling position would exceed the tolerance of 2.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            set_pixel(screen, x, y, uint32_t(x * 255 / 319) << 16 | uint32_t(y * 255 / 239) << 8 | 0x80);
    set_presentation_scale(480, 360, 480, 360, 1.5, 1.5);
    paint();
    page* whole = page_create32_clear(480, 360, 0);
    HQGrpModifyCopy(screen, {0, 0, 320, 240}, *whole, {0, 0, 480, 360}, 1.5, 1.5);
    page* scaled = page_find(presentation.scaled_page);
    ASSERT_NE(scaled, nullptr);
    // Each tile is rescaled about its own centre with a 2-pixel margin: away from the page's border
    // (which one copy of the whole page leaves undrawn) it stays within a rounding step of that copy,
    // across the tile seams too.
    for (int y = 3; y < 357; ++y)
        for (int x = 3; x < 477; ++x)
            ASSERT_TRUE(close_colour(get_pixel(*scaled, x, y), get_pixel(*whole, x, y))) << x << "," << y;
    page_free(whole, 1);
}

TEST_F(presentation_display, half_size_mode_averages_two_by_two) {
    page& screen = show_pattern(64, 36);
    // In this checkerboard each 2 x 2 block holds two black pixels and two of 0x64, so its mean is
    // 0x32. Picking a single pixel per block would give 0 or 0x64 instead.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x) set_pixel(screen, x, y, (x + y) % 2 ? 0x646464 : 0x000000);
    set_half_size_mode(1);
    set_presentation_scale(32, 18, 32, 18, 0.5, 0.5);
    paint();
    EXPECT_EQ(shown().at(5, 5), 0x323232u);
    EXPECT_EQ(shown().at(31, 17), 0x323232u);
}

// Tile edges fall on odd rows and columns when the size is not a multiple of 9 or 16 (600 / 9 and
// 200 / 16 do not divide): the halved tiles must still meet, every presented pixel the mean of its
// own 2 x 2 block, as one halving of the whole page gives.
TEST_F(presentation_display, half_size_tiles_meet_without_gaps_on_any_size) {
    // The odd sizes also check the rounding down: 200 x 147 becomes 100 x 73 and 101 x 75 becomes
    // 50 x 37, so a last odd row or column has no pixel of its own.
    for (auto [w, h] : {std::pair{800, 600}, std::pair{200, 147}, std::pair{101, 75}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        page& screen = show_pattern(w, h);
        set_half_size_mode(1);
        set_presentation_scale(w / 2, h / 2, w / 2, h / 2, 0.5, 0.5);
        paint();
        page* whole = page_create32_clear(w / 2, h / 2, 0);
        page_half_copy(screen, {0, 0, w, h}, *whole, {0, 0, w / 2, h / 2});
        page* scaled = page_find(presentation.scaled_page);
        ASSERT_NE(scaled, nullptr);
        ASSERT_EQ(scaled->height, h / 2);
        // Unlike the bilinear test, this one allows no tolerance: a mean over whole blocks must
        // not depend on where the tiles are cut.
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x)
                ASSERT_EQ(get_pixel(*scaled, x, y), get_pixel(*whole, x, y)) << x << "," << y;
        page_free(whole, 1);
        // The mode is switched off again before the next page is shown, so each size starts from
        // the same state.
        set_half_size_mode(0);
    }
}

TEST_F(presentation_display, odd_scales_never_divide_by_zero) {
    show_pattern(320, 240);
    // NaN needs its own case because each ordered comparison with it is false, so a check for zero
    // or less alone would let it through.
    for (double bad : {0.0, -2.0, std::nan("")}) {
        set_presentation_scale(640, 480, 320, 240, bad, bad);
        EXPECT_EQ(presentation.scale_x, 1.0);
        EXPECT_EQ(window_to_screen_x(50), 50);
    }
    set_screen_layout(0, 0, 0, 0, 2.0, 2.0);  // an empty presented size makes no scaled page
    EXPECT_EQ(presentation.scaled_page, 0u);
    paint();
}

// The offsets given here only enlarge the window size, 320 + 2 * 40 = 400 and 240 + 2 * 30 = 300;
// unlike set_centre_offset, the call does not move the image.
TEST_F(presentation_display, screen_layout_leaves_the_centre_at_zero_and_sizes_the_window_from_it) {
    show_pattern(320, 240);
    set_screen_layout(40, 30, 320, 240, 1.0, 1.0);
    EXPECT_EQ(presentation.centre_x, 0);
    EXPECT_EQ(presentation.layout_window_w, 400);
    EXPECT_EQ(presentation.layout_window_h, 300);
    EXPECT_EQ(presentation.scroll_x, 0);
}

TEST_F(presentation_display, accelerated_path_uploads_flagged_tiles_and_stretches_to_the_image) {
    ASSERT_EQ(d3d_present_init(320, 240), 0);
    page& screen = show_pattern(320, 240);
    set_centre_offset(160, 120);
    paint();
    EXPECT_TRUE(d3d_is_active());
    headless_image img = shown();
    EXPECT_EQ(img.at(160 + 33, 120 + 44), pattern_at(33, 44));  // 1:1 stretch keeps pixels exactly
    EXPECT_EQ(img.at(10, 10), 0u);
    EXPECT_EQ(img.at(600, 400), 0u);
    // Every tile went up; the whole rows merge into one rectangle each.
    const headless_present_record& first = headless_present_log();
    EXPECT_EQ(first.uploads.size(), 9u);

    headless_present_record_clear();
    set_pixel(screen, 50, 60, 0xFF0000);
    // With columns of 20 pixels, x = 50 lies in column 2 and the far edge 80 opens column 4, which
    // is why the upload runs from 40 to 100. The row edges are 240 * 2 / 9 = 53 and 240 * 3 / 9 =
    // 80.
    page_rect r{50, 60, 30, 1};
    invalidate_screen_rect(&r);
    paint();
    const headless_present_record& rec = headless_present_log();
    ASSERT_EQ(rec.uploads.size(), 1u);
    EXPECT_TRUE(same_rect(rec.uploads[0], {40, 53, 100, 80}));  // columns 2 .. 4 of row 2
    ASSERT_EQ(rec.present_destinations.size(), 1u);
    // Only the upload is limited to the changed tiles; the present still stretches the whole image
    // to its place.
    EXPECT_TRUE(same_rect(rec.present_destinations[0], {160, 120, 480, 360}));
    EXPECT_EQ(shown().at(210, 180), 0xFF0000u);
}

TEST_F(presentation_display, accelerated_upload_reaches_the_remainder_pixels_of_odd_sizes) {
    // 103 / 16 leaves 7 columns and 58 / 9 leaves 4 rows. Tiles of one fixed size, 6 x 6, would
    // stop at 96 x 54 and never upload the rest.
    ASSERT_EQ(d3d_present_init(103, 58), 0);
    page& screen = show_pattern(103, 58);
    paint();
    // The texture is compared, not the window, so that the stretch cannot hide an upload that fell
    // short.
    headless_image tex = headless_accel_texture();
    ASSERT_EQ(tex.width, 103);
    for (int y = 0; y < 58; ++y)
        for (int x = 0; x < 103; ++x) ASSERT_EQ(tex.at(x, y), get_pixel(screen, x, y)) << x << "," << y;
    // One changed pixel in the last column and row goes up too.
    set_pixel(screen, 102, 57, 0x00FF00);
    page_rect r{102, 57, 1, 1};
    invalidate_screen_rect(&r);
    paint();
    EXPECT_EQ(headless_accel_texture().at(102, 57), 0x00FF00u);
}

TEST_F(presentation_display, accelerated_path_stretches_with_linear_filtering) {
    ASSERT_EQ(d3d_present_init(2, 1), 0);
    page* p = page_create32_clear(2, 1, 1);
    set_pixel(*p, 0, 0, 0x000000);
    set_pixel(*p, 1, 0, 0xC8C8C8);
    set_screen_page(p);
    // Two pixels are stretched to eight. The outer ones keep the colours of the page, while x = 3
    // must be a blend; without filtering it would still be black. The exact blend is left open.
    set_presentation_scale(640, 480, 8, 1, 4.0, 1.0);
    paint();
    headless_image img = shown();
    EXPECT_EQ(img.at(0, 0), 0u);
    EXPECT_EQ(img.at(7, 0), 0xC8C8C8u);
    uint32_t mid = img.at(3, 0) & 0xFF;
    EXPECT_GT(mid, 0u);
    EXPECT_LT(mid, 0xC8u);
}

TEST_F(presentation_display, a_lost_device_falls_back_to_software_for_the_rest_of_the_run) {
    ASSERT_EQ(d3d_present_init(320, 240), 0);
    fill_page(show_pattern(320, 240), 0x336699);
    set_presentation_scale(640, 480, 640, 480, 2.0, 2.0);
    paint();
    // The loss is armed only after one good paint, so the device fails in use and not while it is
    // being opened. The fallback must come without a message box.
    headless_accel_lose_next_present();
    invalidate_screen_rect(nullptr);
    paint();
    EXPECT_FALSE(d3d_is_active());
    EXPECT_TRUE(headless_boxes().empty());
    EXPECT_NE(presentation.scaled_page, 0u);  // the software path has its scaled page
    paint();
    EXPECT_EQ(shown().at(300, 200), 0x336699u);
    // The request is refused although nothing makes an open fail here: once lost, the device is
    // not tried again.
    EXPECT_EQ(d3d_present_init(320, 240), 1);  // no second device
}

TEST_F(presentation_display, a_device_that_cannot_be_had_or_reset_leaves_the_software_path) {
    headless_accel_fail_open(true);
    EXPECT_EQ(d3d_present_init(320, 240), 1);
    EXPECT_FALSE(d3d_is_active());
    headless_accel_fail_open(false);
    // Opening would work again now, but the earlier failure is remembered until
    // presentation_reset, which is why the second half of the test begins with that call.
    EXPECT_EQ(d3d_present_init(320, 240), 1);

    presentation_reset();
    ASSERT_EQ(d3d_present_init(320, 240), 0);
    fill_page(show_pattern(320, 240), 0x336699);
    // The change of scale resets the device, so the failure shows right after that call, before a
    // paint has run.
    headless_accel_fail_next_reset();
    set_presentation_scale(640, 480, 640, 480, 2.0, 2.0);
    EXPECT_FALSE(d3d_is_active());
    EXPECT_NE(presentation.scaled_page, 0u);
    paint();
    EXPECT_EQ(shown().at(300, 200), 0x336699u);
}

TEST_F(presentation_display, a_new_screen_page_of_another_size_resets_the_layout) {
    show_pattern(320, 240);
    set_presentation_scale(640, 480, 640, 480, 2.0, 2.0);
    set_centre_offset(5, 5);
    // The id is kept because the state forgets it; looking it up afterwards shows that the old
    // scaled page was freed and not merely dropped.
    uint32_t old_scaled = presentation.scaled_page;
    show_pattern(400, 300);
    EXPECT_EQ(presentation.screen_w, 400);
    EXPECT_EQ(presentation.scale_x, 1.0);
    EXPECT_EQ(presentation.centre_x, 0);
    EXPECT_EQ(presentation.present_w, 400);
    EXPECT_EQ(presentation.scaled_page, 0u);
    EXPECT_EQ(page_find(old_scaled), nullptr);
    set_screen_page(nullptr);
    EXPECT_EQ(get_screen_page(), nullptr);
}

TEST_F(presentation_display, menu_bar_reveals_at_the_top_and_hides_below_it) {
    menu_bar_height_set(42);
    menu_autohide_track(100, 0);
    EXPECT_EQ(menu_bar_is_shown(), 0);  // only while auto-hide is on
    menu_autohide_set(1);
    // Showing and hiding use different limits. A hidden bar appears at y = 3 but not at 4, and a
    // shown one stays down to its own height, 42, and goes at 43, so the pointer can move over the
    // bar without losing it.
    menu_autohide_track(100, 4);
    EXPECT_EQ(menu_bar_is_shown(), 0);
    menu_autohide_track(100, 3);
    EXPECT_EQ(menu_bar_is_shown(), 1);
    EXPECT_EQ(presentation.menu_h, 42);
    menu_autohide_track(100, 42);
    EXPECT_EQ(menu_bar_is_shown(), 1);
    menu_autohide_track(100, 43);
    EXPECT_EQ(menu_bar_is_shown(), 0);
    EXPECT_EQ(presentation.menu_h, 0);
    menu_bar_height_set(0);  // ignored
    EXPECT_EQ(presentation.menu_bar_height, 42);
}

TEST_F(presentation_display, focus_repaints_the_whole_window) {
    show_pattern(320, 240);
    paint();
    headless_present_record_clear();
    // Nothing is left to paint at this point, so the single region recorded must come from the
    // focus message. It spans the full client area, not just the 320 x 240 page.
    os_send_message(window, OS_MSG_SETFOCUS, 0, 0);
    paint();
    ASSERT_EQ(headless_present_log().paint_regions.size(), 1u);
    EXPECT_TRUE(same_rect(headless_present_log().paint_regions[0], {0, 0, 640, 480}));
}

TEST_F(presentation_display, the_last_presented_screen_is_written_at_exit) {
    std::string path = testing::TempDir() + "display_exit_shot.png";
    // A file left by an earlier run would let the test pass without a new one being written, so it
    // is deleted first.
    std::remove(path.c_str());
    headless_set_screenshot_path(path);
    show_pattern(320, 240);
    set_centre_offset(160, 120);
    paint();
    // On the headless backend os_exit throws instead of ending the process, so the test can go on
    // and read the file written on the way out.
    EXPECT_THROW(os_exit(0), headless_exit);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&png, path.c_str()), 0);
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 480u);
    // The format is set after the header has been read, since that call fills it in, and before
    // PNG_IMAGE_SIZE, which depends on it.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    ASSERT_NE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr), 0);
    // Page pixel (9, 7) lies at the window point (169, 127), that is at byte (127 * 640 + 169) * 3
    // of the tightly packed rows.
    std::size_t at = (std::size_t(120 + 7) * 640 + 160 + 9) * 3;
    EXPECT_EQ(uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2], pattern_at(9, 7));
    std::remove(path.c_str());
}

TEST(headless_screenshot, round_trips_through_png) {
    headless_image img{3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000}};
    std::string path = testing::TempDir() + "display_shot.png";
    ASSERT_TRUE(headless_write_png(img, path));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&png, path.c_str()), 0);
    EXPECT_EQ(png.width, 3u);
    EXPECT_EQ(png.height, 2u);
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    ASSERT_NE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr), 0);
    // Entry 3 of the image is the first pixel of the second row, so its bytes start at 3 * 3 = 9.
    // Three different values show that both the row order and the red, green, blue order survive.
    EXPECT_EQ(rgb[9], 0x12);
    EXPECT_EQ(rgb[10], 0x34);
    EXPECT_EQ(rgb[11], 0x56);
    std::remove(path.c_str());
}
