// Where a stored window position puts the window, and what reading the window settings writes back.
#include "shell/app/window_settings.h"

#include <gtest/gtest.h>

#include <climits>

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "platform/headless/headless_control.h"
#include "platform/os_store.h"

namespace {

struct placement_case {
    const char* why;
    int32_t x, y;
    bool default_position;
    int32_t left, top;  // when not the default
};

// A 640 x 480 client on one 1920 x 1080 screen: the left edge may go down to -512 (four fifths of
// 640 off the screen) and up to 1792 (a fifth from the right); the top stays within 0 .. 920.
TEST(window_placement, stored_positions_are_kept_on_the_desktop) {
    const os_rect desktop{0, 0, 1920, 1080};
    const placement_case cases[] = {
        {"a position on the screen", 100, 50, false, 100, 50},
        {"the left limit", -512, 0, false, -512, 0},
        {"past the left limit", -513, 0, true, 0, 0},
        {"the right limit", 1792, 0, false, 1792, 0},
        {"past the right limit", 1793, 0, true, 0, 0},
        {"the default of a first run", -9999, -9999, true, 0, 0},
        {"above the screen goes to its top", 10, -300, false, 10, 0},
        {"low on the screen keeps a third visible", 10, 1000, false, 10, 920},
        {"just above that is kept", 10, 919, false, 10, 919},
        {"INT_MIN", INT32_MIN, INT32_MIN, true, 0, 0},
        {"INT_MAX", INT32_MAX, INT32_MAX, true, 0, 0},
        {"INT_MAX top", 0, INT32_MAX, false, 0, 920},
    };
    for (const placement_case& c : cases) {
        SCOPED_TRACE(c.why);
        window_placement p = window_placement_compute(c.x, c.y, 640, 480, desktop, 1920, 1080);
        EXPECT_EQ(p.default_position, c.default_position);
        EXPECT_EQ(p.rect.width(), 640);
        EXPECT_EQ(p.rect.height(), 480);
        if (!c.default_position) {
            EXPECT_EQ(p.rect.left, c.left);
            EXPECT_EQ(p.rect.top, c.top);
        }
    }
}

TEST(window_placement, a_desktop_of_two_screens_reaches_over_both) {
    // A second screen left of the primary one.
    const os_rect desktop{-1280, -200, 1920, 1080};
    EXPECT_FALSE(window_placement_compute(-1700, 0, 640, 480, desktop, 1920, 1080).default_position);
    EXPECT_TRUE(window_placement_compute(-1793, 0, 640, 480, desktop, 1920, 1080).default_position);
    EXPECT_EQ(window_placement_compute(0, -500, 640, 480, desktop, 1920, 1080).rect.top, -200);
    // Huge sides compute without overflow.
    window_placement p = window_placement_compute(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, desktop, 1920, 1080);
    EXPECT_LE(p.rect.left, p.rect.right);
    EXPECT_LE(p.rect.top, p.rect.bottom);
}

const char game_key[] = "Software\\BRIVEL_SYSTEM\\BRIVEL_RUNTIME";

TEST(settings_load_registry, gives_the_stored_state_once_and_writes_it_back_as_0) {
    registry_clear();
    run_mode = 0;
    headless_set_screen_size(1920, 1080);
    os_store_write(game_key, "WinStat", "1", false);
    os_store_write(game_key, "WinPosX", "200", false);
    os_store_write(game_key, "WinPosY", "120", false);
    os_store_write(game_key, "NANIDO", "9", false);
    os_store_write(game_key, "Editor", "none", false);
    os_rect r{};
    EXPECT_EQ(settings_load_registry(&r, 640, 480), 1);
    EXPECT_EQ(os_store_read(game_key, "WinStat"), "0") << "a crash never restarts in full screen";
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(nanido_value(), 4);
    EXPECT_EQ(editor_command(), "") << "a development run takes \"none\" for no editor";

    // A refused position gives the default place and a window.
    os_store_write(game_key, "WinStat", "1", false);
    os_store_write(game_key, "WinPosX", "-5000", false);
    EXPECT_EQ(settings_load_registry(&r, 640, 480), 0);
    EXPECT_EQ(r.left, window_default_x);
    registry_clear();
}

}  // namespace
