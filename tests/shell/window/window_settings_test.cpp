// The window's start-up settings: where it opens by the saved position, and the options read.
#include "shell/window/window_settings.h"

#include <climits>

#include "tests/shell/window/window_fixture.h"

namespace {

class window_settings : public window_test {};

constexpr window_screen screen = {1920, 1080, 0, 0, 1920, 1080};

TEST_F(window_settings, the_saved_position_is_kept_on_the_screen_or_replaced_by_the_default) {
    struct place_case {
        int32_t x, y, state;
        bool default_position;
        int32_t top, result;
    };
    const place_case cases[] = {
        {-9999, -9999, 1, true, 0, 0},  // never saved
        {100, 50, 1, false, 50, 1},
        {-512, 50, 1, false, 50, 1},  // four fifths of the client width off the left edge
        {-513, 50, 1, true, 50, 0},
        {1792, 50, 0, false, 50, 0},  // the right edge less a fifth of the client width
        {1793, 50, 1, true, 50, 0},
        {100, 919, 1, false, 919, 1},
        {100, 920, 1, false, 920, 1},  // a third of the client height above the bottom edge
        {100, 5000, 1, false, 920, 1},
        {100, -40, 1, false, 0, 1},
        {INT_MAX, INT_MIN, 1, true, 0, 0},
        {INT_MIN, INT_MAX, 1, true, 920, 0},
    };
    for (const place_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        reg_value_set(reg_value::WinPosX, c.x);
        reg_value_set(reg_value::WinPosY, c.y);
        reg_value_set(reg_value::WinStat, c.state);
        window_start_place place;
        EXPECT_EQ(settings_load_registry(&place, 0, 640, 480, screen), c.result);
        EXPECT_EQ(place.default_position, c.default_position);
        if (!c.default_position) {
            EXPECT_EQ(place.x, c.x);
        }
        EXPECT_EQ(place.y, c.top);
        EXPECT_EQ(reg_value_int(reg_value::WinStat), 0);  // a crash before the orderly end starts in a window
    }
}

TEST_F(window_settings, the_frame_and_menu_bar_lie_around_the_client_size) {
    headless_set_frame_metrics({22, 20, 1, 4});
    window_start_place place;
    settings_load_registry(&place, 0, 640, 480, screen);
    EXPECT_EQ(place.width, 642);
    EXPECT_EQ(place.height, 480 + 2 + 22 + 20);
    settings_load_registry(&place, OS_WINDOW_RESIZABLE, 640, 480, screen);
    EXPECT_EQ(place.width, 648);
    EXPECT_EQ(place.height, 480 + 8 + 22 + 20);
}

TEST_F(window_settings, options_are_read_into_their_ranges) {
    reg_value_set(reg_value::NANIDO, 9);
    reg_value_set(reg_value::GameSpeed, -3);
    reg_value_set(reg_value::TOPMOST, 1);
    reg_value_set(reg_value::WatchList, std::string(300, 'w'));
    run_mode = 0;
    window_start_place place;
    settings_load_registry(&place, 0, 640, 480, screen);
    EXPECT_EQ(nanido_value(), 4);
    EXPECT_EQ(game_speed_value(), 0);
    EXPECT_EQ(get_topmost(), 1);
    EXPECT_EQ(reg_options.log_no_voice, 1);
    EXPECT_EQ(reg_options.watch_list, std::string(259, 'w'));
    // None of the known editors exists here.
    EXPECT_EQ(editor_command, "");
    reg_value_set(reg_value::Editor, "vi +%line% %fn%");
    settings_load_registry(&place, 0, 640, 480, screen);
    EXPECT_EQ(editor_command, "vi +%line% %fn%");
}

}  // namespace
