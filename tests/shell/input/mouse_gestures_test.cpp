// Mouse gestures through the script machine: when a click is reported, when a drag starts, and the
// cancel of a drag by the other button.
#include "shell/input/mouse_gestures.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_control.h"
#include "platform/os_clock.h"
#include "platform/os_input.h"
#include "shell/input/input_install.h"
#include "shell/input/input_state.h"
#include "tests/core/vm/script_fixture.h"

namespace {

// Each callback logs its name and arguments; the script polls every 16 ms.
constexpr const char* gesture_script = R"(
    .lines 40
    .function $press@GLOBAL
        line 2
        pushs "press"
        builtin_pop test_log 1
        ret
    .function $click@GLOBAL
        line 4
        load int local -3
        load int local -2
        pushs "click"
        builtin_pop test_log 3
        ret
    .function $drag_start@GLOBAL
        line 6
        load int local -3
        load int local -2
        pushs "drag_start"
        builtin_pop test_log 3
        ret
    .function $cancel@GLOBAL
        line 8
        load int local -3
        load int local -2
        pushs "cancel"
        builtin_pop test_log 3
        ret
    .function main
        line 10
        builtin_pop mouse_event_start 0
        push crc("$cancel@GLOBAL")
        push 0
        push 0
        push crc("$drag_start@GLOBAL")
        push 0
        push crc("$click@GLOBAL")
        push crc("$press@GLOBAL")
        builtin_pop mouse_set_left_callbacks 7
    loop:
        builtin_pop mouse_event_poll 0
        push 16
        builtin_pop test_wait 1
        jmp loop
)";

// These tests run a small script that registers four callbacks and then polls for mouse events,
// each callback writing a line to the log. Mouse messages go directly to the gesture handler, and
// running script passes moves the clock on, so a gesture shows up in the log only after enough
// passes. Each case therefore alternates between sending a message, running for some milliseconds
// and reading the log.
class mouse_gestures : public script_test {
protected:
    void SetUp() override {
        script_test::SetUp();
        input_state_clear();
        // The gesture state is separate from the input state, so both are cleared, here and in
        // TearDown; a drag left half done would otherwise carry into the next test.
        mouse_gestures_state_clear();
        input_install();
        os_window_create("gestures", {0, 0, 640, 480}, 0, [](os_window, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
        load_script("start", gesture_script);
        start_at(crc32_str("main"));
        // These passes let main register its callbacks and enter the polling loop before a test
        // sends its first message.
        run_passes(5);
    }
    void TearDown() override {
        script_test::TearDown();
        mouse_gestures_state_clear();
        input_state_clear();
    }
    // The pointer is warped before the message is handled, so the pointer position and the
    // coordinates in the message agree.
    static void send(uint32_t msg, int x, int y) {
        os_mouse_warp(x, y);
        mouse_gesture_handler(0, msg, 0, os_make_point(x, y));
    }
    // Runs passes until the clock has moved ms on.
    static void run_for(uint32_t ms) {
        // The signed difference in the loop stays right when the millisecond counter wraps. The
        // wait ends on the first pass at or beyond the target, so it can run slightly over.
        uint32_t until = os_time_ms() + ms;
        while (int32_t(os_time_ms() - until) < 0) script_main_loop_pass();
    }
};

TEST_F(mouse_gestures, a_quick_click_is_reported_once_250_ms_after_the_press) {
    send(OS_MSG_LBUTTONDOWN, 50, 60);
    run_for(40);
    send(OS_MSG_LBUTTONUP, 50, 60);
    // About 220 ms have passed since the press, so the click is not reported yet although the
    // button is already up. The next 60 ms cross the 250 ms mark.
    run_for(180);
    EXPECT_EQ(script_log, std::vector<std::string>{"press"});
    run_for(60);
    EXPECT_EQ(script_log, (std::vector<std::string>{"press", "click 50 60"}));
    // A further 300 ms, longer than the delay itself, would show a second report if the click were
    // not used up.
    run_for(300);
    EXPECT_EQ(script_log.size(), 2u);
}

TEST_F(mouse_gestures, a_drag_starts_after_8_pixels_and_the_right_button_cancels_it) {
    send(OS_MSG_LBUTTONDOWN, 50, 60);
    run_for(20);
    send(OS_MSG_MOUSEMOVE, 58, 60);  // 8 pixels: not yet
    run_for(20);
    EXPECT_EQ(script_log, std::vector<std::string>{"press"});
    // Now 9 pixels from the press, the drag starts. It is reported at 50 60, where the button went
    // down, not at 59 60, where the limit was passed.
    send(OS_MSG_MOUSEMOVE, 59, 60);
    run_for(20);
    EXPECT_EQ(script_log, (std::vector<std::string>{"press", "drag_start 50 60"}));
    // A running drag captures the mouse and confines the pointer. The cancel must undo both, as
    // checked below, or the pointer would stay trapped.
    EXPECT_TRUE(headless_input_state().captured);
    EXPECT_TRUE(headless_input_state().clip);
    send(OS_MSG_RBUTTONDOWN, 59, 60);
    run_for(20);
    EXPECT_EQ(script_log, (std::vector<std::string>{"press", "drag_start 50 60", "cancel 50 60"}));
    EXPECT_FALSE(headless_input_state().captured);
    EXPECT_FALSE(headless_input_state().clip);
}

}  // namespace
