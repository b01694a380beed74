/*
 * Tests the wallpaper call, which turns a style number into two stored strings, and the calls that
 * record, restore and raise windows, run here with no other window to record.
 */
#include "core/diag/desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os_store.h"

namespace {

TEST(desktop_test, set_wallpaper_writes_only_the_two_style_values_to_the_store) {
    struct style_case {
        int style;
        const char* tile;
        const char* stretch;
    };
    // Style 1 tiles, style 2 stretches, and an unknown style such as 7 gives the same pair as 0.
    const style_case cases[] = {{0, "0", "0"}, {1, "1", "0"}, {2, "0", "2"}, {7, "0", "0"}};
    for (const style_case& c : cases) {
        SCOPED_TRACE(c.style);
        set_wallpaper("bg\\壁紙.bmp", c.style);
        EXPECT_EQ(os_store_read("Control Panel\\Desktop", "TileWallpaper"), c.tile);
        EXPECT_EQ(os_store_read("Control Panel\\Desktop", "WallpaperStyle"), c.stretch);
        EXPECT_EQ(os_store_value_names("Control Panel\\Desktop"),
                  (std::vector<std::string>{"TileWallpaper", "WallpaperStyle"}));
    }
}

TEST(desktop_test, the_snapshot_records_no_other_windows) {
    os_window w = os_window_create("mine", {0, 0, 10, 10}, OS_WINDOW_HIDDEN, nullptr);
    // A stale count shows that the snapshot starts again from 0.
    window_snapshot.count = 3;
    windows_snapshot();
    EXPECT_EQ(window_snapshot.count, 0);
    windows_restore();
    force_foreground(w);
    EXPECT_EQ(os_window_rect(w).width(), 10);
}

}  // namespace
