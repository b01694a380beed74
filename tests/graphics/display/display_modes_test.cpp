/*
 * Checks how a full-screen mode is chosen and how it is then asked for, on plain lists of modes,
 * so no window or fixture is needed. The shape class of a mode steers which candidates the pick
 * looks at first, and the pick returns a size together with whether it truly fitted. The switch
 * attempts are an ordered list of requests, and the same kind of request is what the matcher
 * compares with a mode list, where the flag bits say which fields count.
 */
#include "graphics/display/display_modes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Depth and refresh are held at 32 bits and 60 Hz, so only the sizes and their order in the list
// can sway a pick.
std::vector<os_display_mode> at32(std::initializer_list<std::pair<int, int>> sizes) {
    std::vector<os_display_mode> out;
    for (auto [w, h] : sizes) out.push_back({w, h, 32, 60});
    return out;
}

}  // namespace

// The two bounds are not alike: 135 still belongs to class 0, while 175 already belongs to class
// 2. 1280 x 800 gives 160 and so class 1. A height of 0 has no ratio and must give class 2 rather
// than a division by zero.
TEST(aspect_class, splits_at_135_and_175_hundredths) {
    struct row {
        int w, h, cls;
    };
    const row rows[] = {{640, 480, 0},   {1280, 1024, 0}, {1350, 1000, 0}, {1360, 1000, 1}, {1280, 800, 1},
                        {1920, 1080, 2}, {1740, 1000, 1}, {1750, 1000, 2}, {2560, 1080, 2}, {800, 0, 2}};
    for (const row& r : rows) EXPECT_EQ(aspect_class(r.w, r.h), r.cls) << r.w << "x" << r.h;
}

// When found is false, width and height still carry a size, at worst the logical one.
TEST(display_mode_pick, takes_the_smallest_fitting_mode_of_the_first_class_that_has_one) {
    const auto common =
        at32({{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 800}, {1366, 768}, {1920, 1080}, {2560, 1080}});
    struct row {
        std::vector<os_display_mode> modes;
        int lw, lh, pref, fallback;
        display_mode_pick expect;
    };
    // List order matters in the 1600 x 1200 row, where the three modes are all of class 0: 1400 x
    // 1300 is narrower but taller and leaves the kept mode alone, then 1280 x 1024 is smaller both
    // ways and replaces it. In the last row 1400 x 1000 has a ratio of 140, class 1, so 1280 x
    // 1024 of class 0 wins.
    const row rows[] = {
        {common, 640, 480, 0, 0, {true, 640, 480}},
        {common, 800, 480, 0, 0, {true, 800, 600}},
        {common, 640, 480, 1, 0, {true, 1280, 800}},                  // 16:10 before the others
        {common, 640, 480, 2, 0, {true, 1280, 720}},                  // 16:9 (177) is of the widest class
        {common, 1300, 900, 1, 0, {true, 1920, 1080}},                // no 16:10 mode that large: the next class
        {common, 1300, 1000, 0, 0, {false, 2560, 1080}},              // none: the largest of at least 1024 x 576
        {common, 1300, 1000, 0, 1, {false, 1024, 768}},               // none: the smallest of at least 1024 x 576
        {common, 1300, 1000, 0, 2, {false, 800, 600}},                // none: the smallest of at least 800 x 450
        {at32({{640, 480}}), 1300, 1000, 0, 0, {false, 1300, 1000}},  // nothing at all: the logical size
        {{{1024, 768, 8, 60}, {1280, 960, 16, 60}}, 800, 600, 0, 0, {true, 1280, 960}},  // 8 bits never
        // A mode replaces the kept one only when neither side is larger.
        {at32({{1600, 1200}, {1400, 1300}, {1280, 1024}}), 1024, 768, 0, 0, {true, 1280, 1024}},
        {at32({{1280, 1024}, {1400, 1000}}), 1024, 768, 0, 0, {true, 1280, 1024}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.lw << "x" << r.lh << " pref " << r.pref << " fallback " << r.fallback);
        display_mode_pick p = pick_display_mode(r.modes, r.lw, r.lh, r.pref, r.fallback);
        EXPECT_EQ(p.found, r.expect.found);
        EXPECT_EQ(p.width, r.expect.width);
        EXPECT_EQ(p.height, r.expect.height);
    }
}

TEST(display_switch_attempts, configured_mode_then_depths_then_size_alone) {
    constexpr uint32_t sd = dm_bitsperpel | dm_pelswidth | dm_pelsheight, s = dm_pelswidth | dm_pelsheight;
    auto with_refresh = display_switch_attempts(800, 600, 800, 600, 16, 75);
    ASSERT_EQ(with_refresh.size(), 5u);
    // Only the first attempt names the refresh rate; the later ones drop its flag as well as its
    // value.
    EXPECT_EQ(with_refresh[0], (display_mode_request{800, 600, 16, 75, sd | dm_displayfrequency}));
    EXPECT_EQ(with_refresh[1], (display_mode_request{800, 600, 32, 0, sd}));
    EXPECT_EQ(with_refresh[3], (display_mode_request{800, 600, 16, 0, sd}));
    EXPECT_EQ(with_refresh[4], (display_mode_request{800, 600, 0, 0, s}));
    // A refresh of 0 means none is configured, so the first request keeps the depth but leaves the
    // frequency flag out.
    EXPECT_EQ(display_switch_attempts(800, 600, 800, 600, 24, 0)[0], (display_mode_request{800, 600, 24, 0, sd}));
    EXPECT_EQ(display_switch_attempts(800, 600, 800, 600, 0, 0).size(), 4u);  // no configured depth
}

TEST(match_display_mode, needs_every_named_field) {
    std::vector<os_display_mode> modes = {{800, 600, 16, 60}, {800, 600, 32, 75}, {800, 600, 32, 60}};
    constexpr uint32_t sd = dm_bitsperpel | dm_pelswidth | dm_pelsheight;
    // Two modes fit when the refresh is not named, and the first in the list wins, here the one
    // with 75 Hz. Naming 60 Hz below moves the match to the third entry.
    EXPECT_EQ(match_display_mode(modes, {800, 600, 32, 0, sd}), (os_display_mode{800, 600, 32, 75}));
    EXPECT_EQ(match_display_mode(modes, {800, 600, 32, 60, sd | dm_displayfrequency}),
              (os_display_mode{800, 600, 32, 60}));
    EXPECT_EQ(match_display_mode(modes, {800, 600, 0, 0, dm_pelswidth | dm_pelsheight}),
              (os_display_mode{800, 600, 16, 60}));
    // The size is in the list but not with 24 bits, so the result is empty rather than the nearest
    // depth.
    EXPECT_FALSE(match_display_mode(modes, {800, 600, 24, 0, sd}));
    EXPECT_FALSE(match_display_mode(modes, {1024, 768, 0, 0, dm_pelswidth | dm_pelsheight}));
}
