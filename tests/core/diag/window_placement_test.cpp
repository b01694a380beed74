/*
 * Checks where windows of known size end up on an 800 by 600 headless screen: center_window
 * centres over a reference window or the screen and then keeps the result on the screen, while
 * center_window_on_screen only centres.
 */
#include "core/diag/window_placement.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/headless/headless_control.h"

namespace {

os_window make_window(os_rect r) { return os_window_create("w", r, OS_WINDOW_HIDDEN, nullptr); }

TEST(window_placement_test, center_window_centres_truncates_and_keeps_the_window_on_the_screen) {
    headless_set_screen_size(800, 600);
    struct placement_case {
        const char* name;
        int w, h;
        std::optional<os_rect> reference;  // none: the screen
        int x, y;
    };
    // Over a window, 100 + (400 - 201) / 2 gives 199. Halving truncates: 300 + (100 - 101) / 2
    // stays 300, where rounding down would give 299. Near the right edge 650 is pulled back to 800
    // - 200 = 600. For a window 1000 wide that limit is -200, so the limit at 0 must win.
    const placement_case cases[] = {
        {"on the screen", 200, 100, std::nullopt, 300, 250},
        {"over a window", 201, 101, os_rect{100, 50, 500, 350}, 199, 149},
        {"odd difference truncates towards zero", 101, 101, os_rect{300, 300, 400, 400}, 300, 300},
        {"negative becomes 0", 201, 201, os_rect{10, 10, 110, 110}, 0, 0},
        {"past the right and bottom edges", 200, 200, os_rect{700, 500, 800, 600}, 600, 400},
        {"larger than the screen", 1000, 700, std::nullopt, 0, 0},
        {"larger than the screen over a window to the right", 1000, 700, os_rect{400, 300, 800, 600}, 0, 0},
    };
    for (const placement_case& c : cases) {
        SCOPED_TRACE(c.name);
        os_window w = make_window({5, 5, 5 + c.w, 5 + c.h});
        os_window ref = c.reference ? make_window(*c.reference) : 0;
        center_window(w, ref);
        os_rect r = os_window_rect(w);
        EXPECT_EQ(r.left, c.x);
        EXPECT_EQ(r.top, c.y);
        EXPECT_EQ(r.width(), c.w);
        EXPECT_EQ(r.height(), c.h);
    }
}

TEST(window_placement_test, center_window_on_screen_does_not_clamp) {
    headless_set_screen_size(800, 600);
    os_window small = make_window({0, 0, 301, 101});
    os_window large = make_window({0, 0, 1000, 701});
    center_window_on_screen(small);
    center_window_on_screen(large);
    EXPECT_EQ(os_window_rect(small).left, 249);
    EXPECT_EQ(os_window_rect(small).top, 249);
    EXPECT_EQ(os_window_rect(large).left, -100);
    // (600 - 701) / 2 is -50.5, truncated to -50, and stays negative.
    EXPECT_EQ(os_window_rect(large).top, -50);
    EXPECT_EQ(os_window_rect(large).width(), 1000);
}

}  // namespace
