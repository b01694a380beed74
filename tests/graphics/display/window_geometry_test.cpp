/*
 * Drives the game window through the headless platform and checks where the frame, the image and
 * the menu bar end up. The fixture sets the display modes and a 640 x 480 client; the cases then
 * send window messages, request switches or call client_layout directly, and read the outcome from
 * window_geometry, presentation, the headless record of mode changes and the window rectangle.
 * Time matters: fullscreen_toggle ignores a second request within 1000 ms, so cases advance the
 * headless clock between requests, while fullscreen_toggle_now switches at once.
 */
#include "graphics/display/window_geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/config/settings.h"
#include "core/files/vfs.h"
#include "graphics/display/screen_present.h"
#include "platform/os_clock.h"
#include "platform/os_input.h"
#include "platform/os_keys.h"
#include "tests/graphics/display/display_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

struct geometry : display_fixture {
    // A 640 x 480 game with the status bar, on a display whose smallest fitting mode is 800 x 600.
    void SetUp() override {
        display_fixture::SetUp();
        // The mode list has to be in place before the client size is set and laid out, because the
        // full-screen size is picked from it.
        headless_set_display_modes({{800, 600, 32, 60}, {800, 600, 16, 60}, {1024, 768, 32, 60}, {1280, 1024, 32, 60}},
                                   {1280, 1024, 32, 60});
        headless_set_screen_size(1280, 1024);
        // This frame is exactly 640 x 480, without room for the status bar; the relayout below
        // adds the missing 21 rows.
        os_window_move(window, {100, 50, 740, 530});
        window_set_client_size(640, 480, 1);
        window_relayout();
    }

    // Lets the whole debounce period of 1000 ms pass, so that the next key or size message may
    // switch again.
    void later() { headless_advance(1000); }

    os_rect rect() const { return os_window_rect(window); }
    intptr_t send(uint32_t msg, uintptr_t wparam, intptr_t lparam = 0) {
        return os_send_message(window, msg, wparam, lparam);
    }
};

bool same_rect(const os_rect& a, const os_rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST_F(geometry, the_windowed_frame_holds_the_screen_and_the_status_bar) {
    EXPECT_EQ(window_geometry.status_h, 21);  // one menu line and a border
    // The bottom edge is 50 + 480 + 21 = 551: the status bar is added below the image and takes
    // nothing from the 480 rows.
    EXPECT_TRUE(same_rect(window_geometry.window_rect, {100, 50, 740, 551}));
    EXPECT_TRUE(same_rect(rect(), {100, 50, 740, 551}));
    EXPECT_EQ(window_client_height(), 480);
    EXPECT_EQ(window_geometry.fs_w, 800);
    EXPECT_EQ(window_geometry.fs_h, 600);
    EXPECT_EQ(presentation.present_w, 640);
    EXPECT_EQ(presentation.scale_x, 1.0);
    headless_window_facts f = headless_window_facts_of(window);
    EXPECT_EQ(f.min_width, 336);  // a 640 x 480 game tracks down to 336 x 290
    EXPECT_EQ(f.min_height, 290);
    EXPECT_GE(f.max_width, 740);
}

TEST_F(geometry, a_fixed_window_keeps_its_size_and_a_free_one_snaps_near_it) {
    // The size message asks for 700 x 600, but the frame goes back to 640 x (480 + 21).
    send(OS_MSG_SIZE, OS_SIZE_RESTORED, os_make_point(700, 600));
    EXPECT_EQ(rect().width(), 640);
    EXPECT_EQ(rect().height(), 501);

    set_free_client_area(1);
    // The height in the message includes the status bar: 470 - 21 = 449 rows, which is 94 % of
    // 480, and 672 is 105 % of 640. Both are close enough to full size to snap back to it.
    send(OS_MSG_SIZE, OS_SIZE_RESTORED, os_make_point(672, 470));  // 105 % x 94 %
    EXPECT_EQ(rect().width(), 640);
    EXPECT_EQ(rect().height(), 501);
    // The frame is 900 x 700, leaving 679 rows above the status bar. The width gives the smaller
    // ratio, 900 / 640 = 1.40625, so the image is 480 * 1.40625 = 675 rows high and (679 - 675) /
    // 2 = 2 rows remain above it.
    os_window_place(window, {100, 50, 1000, 750});  // 141 %: a size of its own, scaled to fit
    EXPECT_EQ(rect().width(), 900);
    EXPECT_EQ(presentation.present_w, 900);
    EXPECT_EQ(presentation.present_h, 675);
    EXPECT_EQ(presentation.centre_y, 2);
    EXPECT_NE(presentation.scaled_page, 0u);
}

TEST_F(geometry, two_toggles_within_a_second_make_one_switch) {
    fullscreen_toggle(1);
    EXPECT_EQ(is_fullscreen(), 1);
    ASSERT_EQ(headless_fullscreen_changes().size(), 1u);
    EXPECT_EQ(*headless_fullscreen_changes()[0], (os_display_mode{800, 600, 32, 60}));
    // The window covers the 800 x 600 display and its 21 status rows hang below the visible edge,
    // hence 621.
    EXPECT_TRUE(same_rect(rect(), {0, 0, 800, 621}));
    EXPECT_EQ(menu_autohide_enabled(), 1);
    EXPECT_EQ(presentation.centre_x, 80);  // the unscaled image in the middle of the display
    EXPECT_EQ(presentation.centre_y, 60);

    // At 999 ms the request is dropped, and one millisecond later it is accepted. The period
    // therefore runs from the last switch that took place; a dropped request does not start it
    // anew.
    headless_advance(999);
    fullscreen_toggle(0);
    EXPECT_EQ(is_fullscreen(), 1);
    headless_advance(1);
    fullscreen_toggle(0);
    EXPECT_EQ(is_fullscreen(), 0);
    EXPECT_EQ(menu_autohide_enabled(), 0);
    // A recorded change without a mode stands for the return to the desktop's own mode.
    EXPECT_FALSE(headless_fullscreen_changes().back().has_value());
    EXPECT_EQ(rect().width(), 640);  // the windowed size again, where full screen left the frame
    EXPECT_EQ(rect().height(), 501);
    EXPECT_EQ(presentation.centre_x, 0);
}

TEST_F(geometry, keys_maximise_and_minimise_switch_modes) {
    send(OS_MSG_KEYDOWN, 115);  // F4
    EXPECT_EQ(is_fullscreen(), 1);
    later();
    send(OS_MSG_SYSKEYDOWN, OS_VK_RETURN);  // Alt+Enter
    EXPECT_EQ(is_fullscreen(), 0);
    later();
    // The new key replaces F4 instead of adding to it. The ignored F4 press does not use up the
    // debounce period either, as the new key works right after it without a wait.
    set_fullscreen_key(0x71);
    send(OS_MSG_KEYDOWN, 115);
    EXPECT_EQ(is_fullscreen(), 0);
    send(OS_MSG_KEYDOWN, 0x71);
    EXPECT_EQ(is_fullscreen(), 1);
    later();
    // Minimising leaves full screen, while maximising a windowed game enters it instead of
    // enlarging the frame.
    send(OS_MSG_SIZE, OS_SIZE_MINIMISED);
    EXPECT_EQ(is_fullscreen(), 0);
    later();
    send(OS_MSG_SIZE, OS_SIZE_MAXIMISED, os_make_point(1280, 1000));
    EXPECT_EQ(is_fullscreen(), 1);
    EXPECT_EQ(headless_window_facts_of(window).restores, 1);
}

TEST_F(geometry, the_debounced_toggle_goes_through_the_screen_mode_switch) {
    // The hook below is a lambda without captures, so it can reach the list only because that is
    // static. A static keeps its content when the case runs again, hence the clear.
    static std::vector<int> posted;
    posted.clear();
    main_loop_hooks.system_request_post = [](int code) { posted.push_back(code); };
    temp_folder settings_folder;
    vfs_set_base_folder(settings_folder.path());
    settings_folder.write("brivel.env", "IGNORESCREENMODE\t1\n");
    env_clear();  // an earlier case may have cached the setting unread
    env_load("brivel.env");
    fullscreen_toggle(1);  // the scripts are asked, nothing switches
    EXPECT_EQ(posted, std::vector<int>{92});
    EXPECT_EQ(is_fullscreen(), 0);
    fullscreen_toggle_now(1);  // the direct switch does not ask
    EXPECT_EQ(is_fullscreen(), 1);
    // Settings and base folder are shared by the program; they are dropped here so that the
    // temporary file does not steer later cases.
    env_clear();
    vfs_clear();
}

TEST_F(geometry, the_switch_tries_the_configured_mode_then_depths_then_size) {
    headless_set_display_modes({{800, 600, 16, 60}, {800, 600, 24, 75}}, {800, 600, 24, 75});
    // The arguments are refresh rate and depth. 75 Hz with 24 bits matches the second mode
    // exactly, so it is taken although a 16-bit mode of the same size stands first.
    set_fullscreen_refresh(75, 24);
    fullscreen_toggle_now(1);
    EXPECT_EQ(*headless_fullscreen_changes().back(), (os_display_mode{800, 600, 24, 75}));
    fullscreen_toggle_now(0);

    // With neither the rate nor the depth available, the search falls back to 24 bits before 16,
    // and takes that mode at its own 75 Hz.
    set_fullscreen_refresh(85, 32);  // no such mode, and none of 32 bits: 24 bits does
    headless_set_display_modes({{800, 600, 16, 60}, {800, 600, 24, 75}}, {800, 600, 24, 75});
    fullscreen_toggle_now(1);
    EXPECT_EQ(*headless_fullscreen_changes().back(), (os_display_mode{800, 600, 24, 75}));
}

TEST_F(geometry, a_mode_that_cannot_be_set_leaves_the_window_where_it_was) {
    // The full-screen size was already picked as 800 x 600 in SetUp, and the list no longer offers
    // it. The switch must then undo itself: no mode change is recorded, and the frame and the menu
    // bar keep their windowed state.
    headless_set_display_modes({{1024, 768, 32, 60}}, {1024, 768, 32, 60});
    fullscreen_toggle_now(1);
    EXPECT_EQ(is_fullscreen(), 0);
    EXPECT_TRUE(headless_fullscreen_changes().empty());
    EXPECT_TRUE(same_rect(rect(), {100, 50, 740, 551}));
    EXPECT_EQ(menu_autohide_enabled(), 0);

    headless_set_display_modes({{800, 600, 32, 60}}, {800, 600, 32, 60});
    // Here the mode exists but the platform refuses to set it, which must end in the same windowed
    // state.
    headless_fail_fullscreen(true);
    fullscreen_toggle_now(1);
    EXPECT_EQ(is_fullscreen(), 0);
}

TEST_F(geometry, the_desktop_mode_takes_the_screen_size) {
    // Drops the 800 x 600 picked in SetUp, so that the client size set below picks again with -1,
    // the value for the size of the screen.
    window_geometry_reset();
    set_fullscreen_width(-1);
    set_fullscreen_height(-1);
    window_set_client_size(640, 480, 1);
    fullscreen_toggle_now(1);
    EXPECT_EQ(is_fullscreen(), 1);
    EXPECT_EQ(*headless_fullscreen_changes().back(), (os_display_mode{1280, 1024, 32, 60}));
    EXPECT_TRUE(same_rect(rect(), {0, 0, 1280, 1045}));
    // The software path fits the image to the display, keeping its shape.
    EXPECT_EQ(presentation.present_w, 1280);
    // The ratios are 1280 / 640 = 2 and 1024 / 480 = 2.13. The smaller one wins, giving 480 * 2 =
    // 960 rows and a margin of (1024 - 960) / 2 = 32.
    EXPECT_EQ(presentation.present_h, 960);
    EXPECT_EQ(presentation.centre_y, 32);
}

TEST_F(geometry, the_revealed_menu_bar_keeps_the_image_in_place) {
    fullscreen_toggle_now(1);
    const int32_t display_y = 300;
    // window_to_screen_y takes a row relative to the window's top. Showing the bar moves that top
    // from 0 to 22, so display row 300 becomes window row 278, and it must still hit the same row
    // of the game; otherwise clicks would slip by the bar's height.
    int32_t hidden = window_to_screen_y(display_y - rect().top);
    menu_autohide_track(10, 0);
    ASSERT_EQ(menu_bar_is_shown(), 1);
    EXPECT_EQ(presentation.menu_h, 22);  // the caption; this window has no menu
    EXPECT_TRUE(same_rect(rect(), {0, 22, 800, 621}));
    EXPECT_EQ(window_to_screen_y(display_y - rect().top), hidden);
    // Row 23 lies just below the 22 rows of the bar, which is enough to hide it.
    menu_autohide_track(10, 23);
    EXPECT_EQ(menu_bar_is_shown(), 0);
    EXPECT_TRUE(same_rect(rect(), {0, 0, 800, 621}));
}

TEST_F(geometry, keyboard_menu_power_and_display_messages_in_full_screen) {
    fullscreen_toggle_now(1);
    send(OS_MSG_SYSCOMMAND, sc_keymenu);
    EXPECT_EQ(menu_bar_is_shown(), 1);
    // A menu-select message with 0xFFFF in its high word and a null handle reports that the menu
    // was closed, so the bar opened from the keyboard hides again.
    send(msg_menuselect, uintptr_t(0xFFFF) << 16, 0);
    EXPECT_EQ(menu_bar_is_shown(), 0);

    later();
    EXPECT_EQ(send(msg_powerbroadcast, pbt_query_suspend), 1);  // the suspend is granted
    EXPECT_EQ(is_fullscreen(), 0);

    fullscreen_toggle_now(1);
    // The display change arrives with no time passed since the switch and still leaves full
    // screen, so it is not held back by the debounce.
    send(OS_MSG_DISPLAYCHANGE, 0);
    EXPECT_EQ(is_fullscreen(), 0);
    EXPECT_EQ(menu_autohide_enabled(), 0);
    EXPECT_FALSE(headless_fullscreen_changes().back().has_value());
}

TEST_F(geometry, full_screen_layouts_by_scale_mode) {
    struct row {
        int mode, lw, lh, fs_w, fs_h;
        int present_w, present_h, centre_x, centre_y;
        double scale_x, scale_y;
    };
    // Mode 0 centres the image unscaled, mode 1 fits it and keeps its shape. Mode 2 stretches the
    // height alone, by the ratio cut to tenths: 1024 / 768 = 1.33 becomes 1.3, so 768 rows become
    // 998 and the margin is (1024 - 998) / 2 = 13. Mode 3 stretches the height to the full 600
    // rows, 600 / 480 = 1.25. In the last row the image must shrink even in mode 0, by 800 / 1024
    // = 0.78125.
    const row rows[] = {
        {0, 640, 480, 800, 600, 640, 480, 80, 60, 1.0, 1.0},
        {1, 640, 480, 1024, 768, 1024, 768, 0, 0, 1.6, 1.6},
        {1, 640, 480, 1280, 1024, 1280, 960, 0, 32, 2.0, 2.0},
        {2, 640, 480, 800, 600, 640, 576, 80, 12, 1.0, 1.2},
        {2, 1024, 768, 1280, 1024, 1024, 998, 128, 13, 1.0, 1.3},
        {3, 640, 480, 800, 600, 640, 600, 80, 0, 1.0, 1.25},
        {4, 640, 480, 800, 600, 640, 600, 0, 0, 1.05, 1.25},
        {0, 1024, 768, 800, 600, 800, 600, 0, 0, 0.78125, 0.78125},  // wider than the display: fit
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " " << r.lw << "x" << r.lh << " on " << r.fs_w);
        // The state is written directly instead of switching, so a row needs no matching display
        // mode and tests the layout arithmetic alone.
        window_geometry.fullscreen = 1;
        window_geometry.scale_mode = r.mode;
        window_geometry.fs_w = window_geometry.pick_w = r.fs_w;
        window_geometry.fs_h = window_geometry.pick_h = r.fs_h;
        client_layout(r.fs_w, r.fs_h, r.lw, r.lh, 1.0, 1.0);
        EXPECT_EQ(presentation.present_w, r.present_w);
        EXPECT_EQ(presentation.present_h, r.present_h);
        EXPECT_EQ(presentation.centre_x, r.centre_x);
        EXPECT_EQ(presentation.centre_y, r.centre_y);
        EXPECT_DOUBLE_EQ(presentation.scale_x, r.scale_x);
        EXPECT_DOUBLE_EQ(presentation.scale_y, r.scale_y);
    }
    // 123 is a value no layout here would produce; finding it again shows that client_layout
    // returned without writing.
    presentation.present_w = 123;
    window_geometry.scale_mode = 5;
    client_layout(800, 600, 640, 480, 1.0, 1.0);
    EXPECT_EQ(presentation.present_w, 123);  // a mode above 4 changes nothing
}

TEST_F(geometry, windowed_layouts_scale_halve_or_centre) {
    // At scale 1 the spare room is halved on both axes: (700 - 640) / 2 = 30 and (500 - 480) / 2 =
    // 10.
    client_layout(700, 500, 640, 480, 1.0, 1.0);
    EXPECT_EQ(presentation.present_w, 640);
    EXPECT_EQ(presentation.centre_x, 30);
    EXPECT_EQ(presentation.centre_y, 10);

    client_layout(480, 360, 640, 480, 0.75, 0.75);
    EXPECT_EQ(presentation.present_w, 480);
    EXPECT_EQ(presentation.present_h, 360);
    EXPECT_EQ(presentation.half_size, 0);

    // The passed scale of 0.75 is replaced by 0.5. The image becomes 320 wide in a client of 480,
    // with (480 - 320) / 2 = 80 columns on the left.
    set_free_client_area(2);  // exact halving instead of a filtered scale
    client_layout(480, 360, 640, 480, 0.75, 0.75);
    EXPECT_EQ(presentation.present_w, 320);
    EXPECT_EQ(presentation.centre_x, 80);
    EXPECT_EQ(presentation.half_size, 1);
    EXPECT_DOUBLE_EQ(presentation.scale_x, 0.5);
}

TEST_F(geometry, the_accelerated_path_scales_to_the_smaller_ratio) {
    ASSERT_EQ(d3d_present_init(640, 480), 0);
    // The ratios are 1.5625 and 1.25. With the smaller one the image is 800 x 600, centred with
    // (1000 - 800) / 2 = 100, and no scaled page is made in memory.
    client_layout(1000, 600, 640, 480, 1000.0 / 640, 600.0 / 480);
    EXPECT_EQ(presentation.present_w, 800);
    EXPECT_EQ(presentation.present_h, 600);
    EXPECT_EQ(presentation.centre_x, 100);
    EXPECT_EQ(presentation.scaled_page, 0u);
}

TEST_F(geometry, initial_placement_keeps_off_the_corner_and_shrinks_by_half_the_client) {
    set_free_client_area(1);
    window_place_initial();
    // The client halves to 320 x 240 but the status bar keeps its 21 rows, so the frame is 320 x
    // 261. A frame at 100, 50 stays there, while one at the corner is moved to 32, 32.
    EXPECT_TRUE(same_rect(rect(), {100, 50, 420, 311}));
    window_geometry.window_rect = {0, 0, 640, 501};
    window_place_initial();
    EXPECT_TRUE(same_rect(rect(), {32, 32, 352, 293}));
}

TEST_F(geometry, the_shrink_mode_lays_a_small_free_window_out_again) {
    set_free_client_area(1);
    show_pattern(640, 480);
    os_window_place(window, {100, 50, 500, 371});  // 400 x 300 below the status bar: a filtered scale
    EXPECT_EQ(presentation.present_w, 400);
    // The window stays 400 x 300 above the status bar; the image drops from a scale of 0.625 to
    // 0.5, leaving (400 - 320) / 2 = 40 columns on the left.
    window_shrink_apply(2);  // exact halving, centred in the same window
    EXPECT_EQ(presentation.half_size, 1);
    EXPECT_EQ(presentation.present_w, 320);
    EXPECT_EQ(presentation.present_h, 240);
    EXPECT_EQ(presentation.centre_x, 40);
    window_shrink_apply(0);
    EXPECT_EQ(presentation.half_size, 0);
    EXPECT_EQ(presentation.present_w, 400);
}

// The full-screen menu bar follows the pointer each due frame: with DISABLEFSMENUMOUSE 0 it shows at
// the top edge and hides below the bar; with 2 it shows only after the pointer has rested 1000 ms on
// row 0 and hides once the pointer is more than 10 rows down; outside full screen nothing happens.
TEST_F(geometry, the_full_screen_menu_bar_follows_the_pointer_by_the_setting) {
    temp_folder settings_folder;
    vfs_set_base_folder(settings_folder.path());
    // Settings are cached once read, so a rewritten file takes effect only after the old values
    // are cleared and the file is loaded again.
    auto rule = [&](const char* text) {
        settings_folder.write("brivel.env", text);
        env_clear();
        env_load("brivel.env");
    };
    rule("DISABLEFSMENUMOUSE\t0\n");
    os_mouse_warp(100, 2);
    fullscreen_menu_step();
    EXPECT_EQ(menu_bar_is_shown(), 0);  // windowed: no auto-hide
    fullscreen_toggle_now(1);
    ASSERT_EQ(is_fullscreen(), 1);
    fullscreen_menu_step();
    EXPECT_EQ(menu_bar_is_shown(), 1);
    os_mouse_warp(100, 200);
    fullscreen_menu_step();
    EXPECT_EQ(menu_bar_is_shown(), 0);

    rule("DISABLEFSMENUMOUSE\t2\n");
    os_mouse_warp(100, 0);
    // This step sees the pointer arrive on row 0 and starts the rest period. The step at 999 ms
    // must leave the bar hidden, and the one at 1000 ms shows it.
    fullscreen_menu_step();
    headless_advance(999);
    fullscreen_menu_step();
    EXPECT_EQ(menu_bar_is_shown(), 0);
    headless_advance(1);
    fullscreen_menu_step();
    EXPECT_EQ(menu_bar_is_shown(), 1);
    // Row 10 is the last that keeps the bar, and row 11 hides it.
    os_mouse_warp(100, 10);
    fullscreen_menu_step();
    EXPECT_EQ(menu_bar_is_shown(), 1);
    os_mouse_warp(100, 11);
    fullscreen_menu_step();
    EXPECT_EQ(menu_bar_is_shown(), 0);

    // With 1 a pointer resting on the top row does not bring up the bar.
    rule("DISABLEFSMENUMOUSE\t1\n");
    os_mouse_warp(100, 0);
    headless_advance(2000);
    fullscreen_menu_step();
    EXPECT_EQ(menu_bar_is_shown(), 0);
}
