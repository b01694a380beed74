/*
 * Checks the built-ins that act on the window and the desktop. Those that need a real window or
 * page go through general_builtin_hooks, which the fixture replaces with recorders; a test then
 * compares the recorded values, in order, with the calls it made. The others are judged by the
 * registry store or by shared variables such as dropped_path.
 */
#include "core/config/registry.h"
#include "tests/core/builtins/builtin_fixture.h"

namespace {

// The recorders outlive a test, so SetUp empties them before it installs the hooks that fill them.
std::vector<int32_t> shrinks, masks;
std::vector<std::string> cursors;
std::vector<bool> accepts;

class desktop_builtins : public builtin_test {
protected:
    void SetUp() override {
        builtin_test::SetUp();
        shrinks.clear();
        masks.clear();
        cursors.clear();
        accepts.clear();
        general_builtin_hooks.window_shrink_apply = [](int32_t mode) { shrinks.push_back(mode); };
        general_builtin_hooks.double_click_mask_set = [](int32_t mask) { masks.push_back(mask); };
        general_builtin_hooks.movie_cursor_load = [](const std::string& path) { cursors.push_back(path); };
        general_builtin_hooks.drop_accept_files = [](bool on) { accepts.push_back(on); };
    }
};

TEST_F(desktop_builtins, window_shrink_reports_the_stored_mode_and_stores_a_new_one) {
    EXPECT_EQ(call_int("window_shrink"), 0);  // without an argument it only reports
    EXPECT_TRUE(shrinks.empty());
    // Each call returns the mode stored before it. 5 is limited to 2 and returns the old 0; -1 is
    // limited to 0 and returns the old 2. The hook runs only on a change, hence 2 and 0 in the
    // list.
    EXPECT_EQ(call_int("window_shrink", {5}), 0);
    EXPECT_EQ(reg_value_int(reg_value::RegSyukusyou), 2);
    EXPECT_EQ(call_int("window_shrink", {2}), 2);  // unchanged: nothing applied
    EXPECT_EQ(call_int("window_shrink", {-1}), 2);
    EXPECT_EQ(reg_value_int(reg_value::RegSyukusyou), 0);
    EXPECT_EQ(shrinks, (std::vector<int32_t>{2, 0}));
}

TEST_F(desktop_builtins, set_frontbuffer_reports_a_missing_page) {
    // With the hook at its fallback the page counts as missing, and the one queued Retry answers
    // the error box.
    development(1);
    EXPECT_EQ(call_int("set_frontbuffer", {12}), 0);
    EXPECT_TRUE(boxed("set_frontbuffer : ページが存在しません"));
    static int32_t shown = 0;
    general_builtin_hooks.front_buffer_set = [](int32_t page) {
        shown = page;
        return true;
    };
    EXPECT_EQ(call_int("set_frontbuffer", {12}), 0);
    EXPECT_EQ(shown, 12);
    // Still the box of the first call: a hook that returns true raises no second one.
    EXPECT_EQ(headless_boxes().size(), 1u);
}

TEST_F(desktop_builtins, drops_and_the_double_click_mask) {
    dropped_path = "/home/x/ドロップ.txt";
    EXPECT_EQ(call_text("dropped_file$"), "/home/x/ドロップ.txt");
    EXPECT_EQ(call_int("drop_accept", {0}), 0);
    EXPECT_EQ(dropped_path, "/home/x/ドロップ.txt");  // turning it off keeps the last drop
    EXPECT_EQ(call_int("drop_accept", {2}), 0);
    EXPECT_EQ(drop_accept_flag, 2);
    EXPECT_EQ(call_text("dropped_file$"), "");
    // The hook gets a plain on or off, so the argument 2 arrives as true, while drop_accept_flag
    // keeps the 2 itself.
    EXPECT_EQ(accepts, (std::vector<bool>{false, true}));

    // The mask is the second argument: 9 and 6 give 6, and with fewer than two arguments it is 1.
    call_int("double_click_mask", {9, 6});
    call_int("double_click_mask");
    call_int("double_click_mask", {9});
    EXPECT_EQ(masks, (std::vector<int32_t>{6, 1, 1}));
}

TEST_F(desktop_builtins, movie_cursor_needs_the_marker_file_and_stays_in_the_folder) {
    temp_folder game;
    scoped_current_folder here(game.path());
    call_int("movie_cursor", {"arrow.cur"});
    EXPECT_TRUE(cursors.empty());
    game.write("movie/cursor.cur", "x");
    call_int("movie_cursor", {"arrow.cur"});
    // The marker file exists by now, so it is the path leading out of the folder alone that keeps
    // this cursor from being loaded.
    call_int("movie_cursor", {"..\\..\\elsewhere.cur"});
    EXPECT_EQ(cursors, (std::vector<std::string>{"movie\\arrow.cur"}));
}

TEST_F(desktop_builtins, wallpaper_settings_go_to_the_store) {
    EXPECT_EQ(call_int("wallpaper_set", {"pic.bmp", 2}), 0);
    EXPECT_EQ(reg_read_key_string(reg_root::user, "Control Panel\\Desktop", "WallpaperStyle", "", 16), "2");
    EXPECT_EQ(call_int("wallpaper_set", {"pic.bmp", 7}), 0);  // any other style centres
    // Read again after style 7, so the "2" of the first call has been overwritten and not merely
    // kept.
    EXPECT_EQ(reg_read_key_string(reg_root::user, "Control Panel\\Desktop", "WallpaperStyle", "", 16), "0");
    EXPECT_EQ(reg_read_key_string(reg_root::user, "Control Panel\\Desktop", "TileWallpaper", "", 16), "0");
}

}  // namespace
