// The headless input file: what parses, what is refused with its line, and the messages its events
// become; and the key state, the CapsLock latch and posted keys of os_input.h.
#include "platform/os_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_control.h"
#include "platform/os_clock.h"
#include "platform/os_keys.h"
#include "platform/os_menu.h"
#include "tests/support/utf8.h"

namespace {

// Messages in the order the window procedure got them, shared by the tests of this file.
// open_window() and run() both clear it, so a test sees only what came after its latest call of
// either.
std::vector<os_message> seen;

// Records and passes nothing on to os_default_window_proc, so a close, for example, leaves its
// record here and no default handling follows. The record's fifth field is not given to a
// procedure and is set to 0.
intptr_t recording_proc(os_window w, uint32_t id, uintptr_t wp, intptr_t lp) {
    seen.push_back({w, id, wp, lp, 0});
    return 0;
}

os_window open_window() {
    os_window w = os_window_create("input", {0, 0, 640, 480}, 0, recording_proc);
    // Creating a window may already call the procedure; those messages would shift the indexes the
    // tests use, so they are dropped.
    seen.clear();
    return w;
}

// The last message other than a paint.
const os_message& last() {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
        if (it->id != OS_MSG_PAINT) return *it;
    // Reached when paints are all there is. At least one message must have been recorded, since
    // front() of an empty vector is undefined.
    return seen.front();
}

void pump() {
    os_message m;
    while (os_peek_message(&m)) os_dispatch_message(m);
}

// Loads the text as the input file and runs the clock to ms, pumping.
void run(const std::string& text, uint32_t ms) {
    headless_input_script s = headless_input_parse(text);
    // A failed ASSERT leaves run() only; the calling test carries on with whatever seen then
    // holds.
    ASSERT_EQ(s.error_line, 0) << s.error;
    headless_input_load(std::move(s.events));
    seen.clear();
    // ms counts from headless_start_ms, not from the present time, so a test can call run(..., 0)
    // several times and lines marked 0 are due each time.
    headless_set_time(headless_start_ms + ms);
    pump();
}

// Leaves paints out, so that the exact lists compared in the tests do not depend on when the
// window is repainted.
std::vector<uint32_t> ids() {
    std::vector<uint32_t> out;
    for (const os_message& m : seen)
        if (m.id != OS_MSG_PAINT) out.push_back(m.id);
    return out;
}

}  // namespace

TEST(input_file, refuses_a_bad_line_with_its_number) {
    struct bad {
        const char* text;
        int line;
    };
    // Lines count from 1, and blank and comment lines count too: in the third case "40 close" is
    // the fourth line and is refused because 40 is below 50.
    const bad cases[] = {
        {"10 key down A\n20 key down a\n", 2},
        {"10 move 1\n", 1},
        {"# comment\n\n50 close\n40 close\n", 4},  // T below the line before
        {"x close\n", 1},
        {"-5 close\n", 1},
        {"10 down side\n", 1},
        {"10 joy axis 2 0\n", 1},
        {"10 joy axis 0 40000\n", 1},
        {"10 joy button 1 pressed\n", 1},
        {"10 dialog check 5 2\n", 1},
        {"10 dialog text\n", 1},
        {"10 dialog push 3\n", 1},
        {"10 dialog rightclick 3\n", 1},
        {"10 menu\n", 1},
        {"10 key down F13\n", 1},
        {"10 key down NUMPAD10\n", 1},
        {"10 close now\n", 1},
        {"10\n", 1},
        {"10 fly\n", 1},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.text);
        headless_input_script s = headless_input_parse(c.text);
        EXPECT_EQ(s.error_line, c.line);
        EXPECT_TRUE(s.events.empty());
    }
}

TEST(input_file, reads_every_event_form) {
    // Times may repeat but not fall: two lines share 0 and two share 5.
    std::string text =
        "# a whole-line comment\n"
        "0 key down A\n"
        "0 key up NUMPAD7   # a comment after the fields\n"
        "5 key down F12\n"
        "5 move -3 700\n"
        "6 down middle\n"
        "7 wheel -2\n"
        "8 joy axis 1 -32768\n"
        "9 joy button 3 down\n"
        "10 menu 40015\n";
    // The u8 prefix fixes these bytes as UTF-8 whatever the compiler's execution charset is; the
    // plain literal compared further down follows that charset.
    text += utf8(u8"11 dialog text 1001   日本 語  # kept apart from the text\n");
    text += "12 dialog slider 7 -4\n13 dialog ok\n";
    headless_input_script s = headless_input_parse(text);
    ASSERT_EQ(s.error_line, 0) << s.error;
    // Thirteen lines give twelve events, the whole-line comment giving none. This is an ASSERT
    // because the indexes below would otherwise run past the end.
    ASSERT_EQ(s.events.size(), 12u);
    EXPECT_EQ(s.events[0].a, int32_t(OS_VK_A));
    EXPECT_EQ(s.events[1].kind, headless_input_kind::key_up);
    EXPECT_EQ(s.events[1].a, int32_t(OS_VK_NUMPAD7));
    EXPECT_EQ(s.events[2].a, int32_t(OS_VK_F12));
    EXPECT_EQ(s.events[3].a, -3);
    EXPECT_EQ(s.events[3].b, 700);
    EXPECT_EQ(s.events[4].a, 2);
    EXPECT_EQ(s.events[5].a, -2);
    EXPECT_EQ(s.events[6].b, -32768);
    EXPECT_EQ(s.events[7].a, 3);
    EXPECT_EQ(s.events[8].a, 40015);
    // Dialog lines fill the dialog member (id, text, value, verb) where the other forms use a and
    // b.
    EXPECT_EQ(s.events[9].dialog.id, 1001);
    EXPECT_EQ(s.events[9].dialog.text, "日本 語");  // Shift-JIS, the inner blank kept
    EXPECT_EQ(s.events[10].dialog.value, -4);
    EXPECT_EQ(s.events[11].dialog.verb, "ok");
    EXPECT_EQ(s.events[11].t, 13u);
}

TEST(input_file, keys_become_the_messages_the_desktop_posts) {
    os_window w = open_window();
    // RETURN gives a key message and a character each time it goes down, also as a repeat. With
    // MENU held, X comes as a system key and brings no character; F10 is a system key even though
    // MENU is up again by then.
    run("0 key down RETURN\n"
        "0 key down RETURN\n"  // held: a repeat
        "0 key up RETURN\n"
        "0 key down MENU\n"
        "0 key down X\n"
        "0 key up MENU\n"
        "0 key down F10\n",
        0);
    ASSERT_EQ(ids(), (std::vector<uint32_t>{OS_MSG_KEYDOWN, OS_MSG_CHAR, OS_MSG_KEYDOWN, OS_MSG_CHAR, OS_MSG_KEYUP,
                                            OS_MSG_SYSKEYDOWN, OS_MSG_SYSKEYDOWN, OS_MSG_SYSKEYUP, OS_MSG_SYSKEYDOWN}));
    EXPECT_EQ(seen[0].window, w);
    EXPECT_EQ(seen[1].wparam, 0x0Du);
    // The low bits hold a repeat count of 1, bit 30 says the key was down before, bit 31 marks a
    // release and bit 29 Alt. The cast keeps the comparison to the low 32 bits, however wide
    // intptr_t is.
    EXPECT_EQ(uint32_t(seen[0].lparam), 1u);
    EXPECT_EQ(uint32_t(seen[2].lparam), 1u | 1u << 30);              // a repeat
    EXPECT_EQ(uint32_t(seen[4].lparam), 1u | 1u << 30 | 1u << 31);  // a release
    EXPECT_EQ(seen[6].wparam, uintptr_t(OS_VK_X));
    EXPECT_TRUE(uint32_t(seen[6].lparam) & 1u << 29);  // Alt held
    EXPECT_FALSE(os_key_down(OS_VK_MENU));
    // The script never releases X, so its state stays down after the messages are handled.
    EXPECT_TRUE(os_key_down(OS_VK_X));
}

TEST(input_file, two_quick_downs_close_together_make_a_double_click) {
    open_window();
    // The second press comes 400 ms after the first and pairs with it. The third is only 20 ms
    // after the second but stays single, because a finished pair does not count as the first half
    // of another.
    run("0 move 100 100\n"
        "0 down left\n10 up left\n"
        "400 down left\n410 up left\n"          // within 500 ms and 4 pixels: a double click
        "420 down left\n430 up left\n"          // a third starts a new pair
        "440 move 105 100\n450 down left\n",    // 5 pixels away: no pair
        1000);
    std::vector<uint32_t> downs;
    for (const os_message& m : seen)
        if (m.id == OS_MSG_LBUTTONDOWN || m.id == OS_MSG_LBUTTONDBLCLK) downs.push_back(m.id);
    EXPECT_EQ(downs, (std::vector<uint32_t>{OS_MSG_LBUTTONDOWN, OS_MSG_LBUTTONDBLCLK, OS_MSG_LBUTTONDOWN,
                                            OS_MSG_LBUTTONDOWN}));
    // The script ends on a press without a release, so the last message is that press, with its
    // own button already among the held ones.
    EXPECT_EQ(os_point_x(last().lparam), 105);
    EXPECT_EQ(last().wparam, uintptr_t(OS_MK_LBUTTON));
}

TEST(input_file, wheel_carries_120_per_notch_and_the_buttons_held) {
    open_window();
    run("0 down right\n1 wheel -2\n", 5);
    ASSERT_EQ(last().id, OS_MSG_MOUSEWHEEL);
    // The high word is signed: two notches down are -2 * 120 = -240, stored as 0xFF10. Without the
    // int16_t cast it would read as 65296.
    EXPECT_EQ(int16_t(uint16_t(last().wparam >> 16)), -240);
    EXPECT_EQ(last().wparam & 0xFFFF, uintptr_t(OS_MK_RBUTTON));
}

TEST(input_file, events_wait_for_their_time_and_sleeps_stop_at_them) {
    open_window();
    headless_input_script s = headless_input_parse("30 close\n");
    headless_input_load(std::move(s.events));
    pump();
    EXPECT_TRUE(ids().empty());
    // Asks for 100 ms, but the clock halts at 30 where the event falls due, so a loop that sleeps
    // between pumps cannot step over an input. The message itself comes with the next pump.
    os_sleep_ms(100);
    EXPECT_EQ(os_time_ms(), headless_start_ms + 30);
    pump();
    EXPECT_EQ(ids(), std::vector<uint32_t>{OS_MSG_CLOSE});
}

TEST(input_file, menu_commands_reach_only_items_the_menu_holds_ungreyed) {
    os_window w = open_window();
    os_menu bar = os_menu_create();
    os_menu_append_command(bar, 100, "a");
    os_menu_append_command(bar, 200, "b");
    os_menu_grey(bar, 200, true);
    os_window_set_menu(w, bar);
    // Each pick opens the bar and closes it; only the held, ungreyed item becomes a command.
    const std::vector<uint32_t> opened_and_closed = {OS_MSG_INITMENU, OS_MSG_MENUSELECT};
    run("0 menu 100\n", 0);
    EXPECT_EQ(ids(), (std::vector<uint32_t>{OS_MSG_INITMENU, OS_MSG_MENUSELECT, OS_MSG_COMMAND}));
    // INITMENU names the bar in wparam; MENUSELECT with 0xFFFF in the high word and 0 in the low
    // one is the form that reports a closed menu.
    EXPECT_EQ(seen[0].wparam, uintptr_t(bar));
    EXPECT_EQ(seen[1].wparam, uintptr_t(0xFFFF) << 16);
    EXPECT_EQ(seen[2].wparam, 100u);
    // 200 is in the bar but greyed, and 300 below is not in it at all; both end the same way,
    // without a command.
    run("0 menu 200\n", 0);
    EXPECT_EQ(ids(), opened_and_closed);
    run("0 menu 300\n", 0);
    EXPECT_EQ(ids(), opened_and_closed);
}

TEST(input_file, a_menu_pick_closes_a_bar_called_over_the_client_area) {
    os_window w = open_window();
    os_menu bar = os_menu_create();
    os_menu_append_command(bar, 100, "a");
    os_window_set_menu(w, bar);
    // The bar is already open when the pick arrives, unlike in the test above where the pick has
    // to open it.
    EXPECT_TRUE(os_window_menu_popup_bar(w, true));
    EXPECT_TRUE(os_window_menu_popup_bar_is_open(w));
    run("0 menu 100\n", 0);
    EXPECT_FALSE(os_window_menu_popup_bar_is_open(w));
    EXPECT_EQ(last().id, OS_MSG_COMMAND);
}

TEST(input_file, a_window_without_a_bar_takes_no_menu_line) {
    open_window();
    run("0 menu 100\n", 0);
    // Not even the INITMENU and MENUSELECT of an unsuccessful pick appear.
    EXPECT_TRUE(ids().empty());
}

TEST(input_file, joystick_zero_follows_the_file_and_joystick_one_is_absent) {
    open_window();
    run("0 joy axis 0 -32768\n0 joy button 0 down\n0 joy axis 1 32767\n", 0);
    os_joystick_state j{};
    ASSERT_TRUE(os_joystick_read(0, &j));
    // Axis values are shifted from signed to unsigned by 32768: -32768 becomes 0 and 32767 becomes
    // 65535. Button 0 is bit 0, hence the value 1.
    EXPECT_EQ(j.x, 0u);
    EXPECT_EQ(j.y, 65535u);
    EXPECT_EQ(j.buttons, 1u);
    EXPECT_FALSE(os_joystick_read(1, &j));
}

TEST(input_file, dialog_actions_wait_in_order) {
    open_window();
    run("0 dialog click 5\n0 dialog cancel\n", 0);
    // Pumping does not use dialog actions up; they queue until taken, first in, first out, and
    // taking from an empty queue gives an empty result.
    EXPECT_TRUE(headless_dialog_actions_left());
    EXPECT_EQ(headless_dialog_action_take()->verb, "click");
    EXPECT_EQ(headless_dialog_action_take()->verb, "cancel");
    EXPECT_FALSE(headless_dialog_action_take());
    EXPECT_FALSE(headless_dialog_actions_left());
}

TEST(os_input, capslock_latch_flips_with_each_press_and_posted_keys_reach_our_queue) {
    open_window();
    EXPECT_FALSE(os_capslock_latched());
    run("0 key down CAPITAL\n0 key down CAPITAL\n0 key up CAPITAL\n", 0);
    EXPECT_TRUE(os_capslock_latched());  // the auto-repeat did not flip it back
    // The key was released at the end of the run before, so this press is a fresh one and flips
    // the latch back.
    run("0 key down CAPITAL\n", 0);
    EXPECT_FALSE(os_capslock_latched());
    seen.clear();
    os_post_key(OS_VK_UP, true);
    pump();
    // An arrow key has no character, so KEYDOWN comes alone. The posted key also changes the key
    // state, as the next check shows.
    EXPECT_EQ(ids(), std::vector<uint32_t>{OS_MSG_KEYDOWN});
    EXPECT_TRUE(os_key_down(OS_VK_UP));
}

TEST(os_input, warps_stay_inside_the_window) {
    open_window();
    os_mouse_warp(5000, -7);
    int x, y;
    ASSERT_TRUE(os_mouse_position(&x, &y));
    // The window is 640 by 480, so x is held to the last column, 640 - 1, and the negative y to 0.
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 0);
}

TEST(os_input, a_box_sets_a_captured_and_clipped_pointer_free) {
    open_window();
    os_mouse_capture(true);
    os_rect r{10, 10, 100, 100};
    os_mouse_clip(&r);
    ASSERT_TRUE(headless_input_state().captured);
    os_message_box(0, "text", "caption", os_box_buttons::ok, os_box_icon::none, false);
    // Capture and clip are separate states, and both must be gone after the box: either one left
    // behind would still confine the pointer.
    EXPECT_FALSE(headless_input_state().captured);
    EXPECT_FALSE(headless_input_state().clip);
}
