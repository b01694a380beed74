// The input state: the key map, what a message records, latching across frames, taking presses, the
// double-click filter, the view test, the input switch and the joysticks.
#include "shell/input/input_state.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/vm/main_loop.h"
#include "core/vm/skip_state.h"
#include "graphics/display/screen_present.h"
#include "platform/headless/headless_control.h"
#include "platform/os_input.h"
#include "platform/os_keys.h"
#include "shell/input/joystick.h"

namespace {

// These tests feed key and mouse messages straight to the message handler and set the script clock
// by hand, so each age in milliseconds is exact. A message changes the live state at once; the
// take and pressed queries see it after frame() has latched that state, so the usual order is
// message, frame, query. The joystick cases take another path: a small text script sets up the
// device, a poll turns its changes into key messages, and the test reads those back from the
// message queue.
class input : public testing::Test {
protected:
    void SetUp() override {
        input_state_clear();
        presentation_reset();
        skip_state_clear_all();
        // A press is stamped with this time, and 0 means no press, so each case starts from a
        // nonzero clock.
        script_clock.frame_time = 1000;
    }
    void TearDown() override { input_state_clear(); }

    static void send(uint32_t msg, uintptr_t wparam, intptr_t lparam = 0) {
        input_message_handler(0, msg, wparam, lparam);
    }
    // The key state is noted before the message is sent, so a handler that asks whether a key is
    // held gets the state after this change.
    static void key(uint32_t vk, bool down) {
        os_input_note_key(vk, down, false);
        send(down ? OS_MSG_KEYDOWN : OS_MSG_KEYUP, vk);
    }
    // Press and release carry the same time, and no latch runs between them. By the next frame()
    // the live flag is gone and the click is known by its recorded time.
    static void click(int x, int y) {
        send(OS_MSG_LBUTTONDOWN, OS_MK_LBUTTON, os_make_point(x, y));
        send(OS_MSG_LBUTTONUP, 0, os_make_point(x, y));
    }
    // The clock is set before latching, because the age of a press is judged against the frame
    // that latches it.
    static void frame(int32_t t) {
        script_clock.frame_time = t;
        input_latch_frame();
    }
    // The codes 0-255 whose live flag is set.
    static std::set<int> live_flags() {
        std::set<int> out;
        for (int v = 0; v < 256; ++v)
            if (input_state.live[std::size_t(v)]) out.insert(v);
        return out;
    }
};

// Apart from the function keys, which give 0x0200 alone, the nonzero values here share bit 0 and
// add a bit for the button, as 0x0009 for keypad 8 and 0x0011 for keypad 2. Back and Tab are
// neighbouring codes on either side of an edge: 0 for the one, 0x0001 for the other.
TEST_F(input, key_map_gives_each_key_its_buttons) {
    struct map_case {
        uint32_t vk;
        uint16_t bits;
    };
    const map_case cases[] = {
        {OS_VK_RETURN, 0x0003}, {OS_VK_X, 0x0003},       {OS_VK_Y, 0x0001},       {OS_VK_W, 0x0001},
        {OS_VK_Z, 0x0005},      {OS_VK_ESCAPE, 0x0005},  {OS_VK_NUMPAD0, 0x0005}, {OS_VK_NUMPAD5, 0x0001},
        {OS_VK_NUMPAD8, 0x0009}, {OS_VK_NUMPAD2, 0x0011}, {OS_VK_NUMPAD6, 0x0021}, {OS_VK_NUMPAD4, 0x0041},
        {OS_VK_CAPITAL, 0x0081}, {OS_VK_CONTROL, 0x0081}, {OS_VK_F1, 0x0200},     {OS_VK_F24, 0x0200},
        {OS_VK_TAB, 0x0001},    {OS_VK_JUNJA, 0x0001},   {OS_VK_KANJI, 0},        {OS_VK_MENU, 0},
        {OS_VK_BACK, 0},        {OS_VK_SPACE, 0x0003},
    };
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(key_map_bits(int(c.vk)), c.bits);
    }
    // Mode 1 turns Space from 0x0003 into 0x0101. It is switched on after the loop, since the
    // Space row of the table expects the starting mode.
    space_key_mode(1);
    EXPECT_EQ(key_map_bits(OS_VK_SPACE), 0x0101);
}

// A press sets the flag of its own code and those of the buttons it stands for. Shift adds
// button_skip and turns Tab from button_left into button_shift_tab with button_right, while F5
// sets no flag at all.
TEST_F(input, a_key_press_records_the_key_and_its_buttons) {
    struct press_case {
        uint32_t vk;
        bool shift;
        std::set<int> flags;
    };
    const std::vector<press_case> cases = {
        {OS_VK_TAB, false, {OS_VK_TAB, button_tab, button_left}},
        {OS_VK_TAB, true, {OS_VK_SHIFT, button_skip, OS_VK_TAB, button_shift_tab, button_right}},
        {OS_VK_NUMPAD4, false, {OS_VK_NUMPAD4, button_left}},
        {OS_VK_NUMPAD6, false, {OS_VK_NUMPAD6, button_right}},
        {OS_VK_RETURN, false, {OS_VK_RETURN, button_decide}},
        {OS_VK_DELETE, false, {OS_VK_DELETE, button_cancel}},
        {OS_VK_F5, false, {}},
    };
    for (const press_case& c : cases) {
        SCOPED_TRACE(c.vk);
        input_state_clear();
        // The held keys are kept apart from the input state, so both are reset. A Shift left down
        // by one case would turn the next plain Tab into a shifted one.
        os_input_release_all();
        if (c.shift) key(OS_VK_SHIFT, true);
        key(c.vk, true);
        // The whole set is compared, so a flag too many fails as well as one too few. Shift is
        // still down here and its own two flags belong to the expected set.
        EXPECT_EQ(live_flags(), c.flags);
        // Tab goes up while Shift is still held, and then Shift. Every flag must be off
        // afterwards, including the ones that depended on the pair.
        key(c.vk, false);
        if (c.shift) key(OS_VK_SHIFT, false);
        EXPECT_TRUE(live_flags().empty());
    }
    os_input_release_all();
}

TEST_F(input, a_click_is_taken_within_its_frame_and_gone_from_the_next) {
    click(10, 10);
    frame(1005);
    // The answer is the time of the press, 1000, not that of the frame, 1005.
    EXPECT_EQ(key_take(button_decide), 1000);
    EXPECT_EQ(key_take(button_decide), 1000);  // the latched time still answers in this frame
    // The click is just 10 ms old here, well inside the 60 ms a take accepts, so the 0 comes from
    // its having been taken and not from its age.
    frame(1010);
    EXPECT_EQ(key_take(button_decide), 0);
}

TEST_F(input, a_press_answers_key_pressed_while_held_and_15_ms_after) {
    key(OS_VK_A, true);
    frame(1500);
    EXPECT_TRUE(key_pressed(OS_VK_A));  // held, however long ago it went down
    key(OS_VK_A, false);
    // The clock moves without a latch, so the whole press at 1990 falls between two frames. At
    // 2005 it is 15 ms old and still answers; at 2006 it is 16 ms old and does not.
    script_clock.frame_time = 1990;
    key(OS_VK_A, true);
    key(OS_VK_A, false);
    frame(2005);
    EXPECT_TRUE(key_pressed(OS_VK_A));
    frame(2006);
    EXPECT_FALSE(key_pressed(OS_VK_A));
}

TEST_F(input, takes_60_ms_old_presses_but_not_older) {
    click(10, 10);
    // The limit is inclusive: a press at 1000 is 60 ms old in this frame and is taken, while the
    // one at 2000 is 61 ms old at 2061 and is refused.
    frame(1060);
    EXPECT_EQ(key_take(button_decide), 1000);
    script_clock.frame_time = 2000;
    click(10, 10);
    frame(2061);
    EXPECT_EQ(key_take(button_decide), 0);
}

TEST_F(input, the_double_click_mask_swallows_three_quick_clicks_then_lets_the_fourth_through) {
    click(10, 10);
    // The mask is set after one counted click, and the counter is read after that, so the
    // comparison covers the masked clicks alone.
    set_double_click_mask(1);
    int32_t counted_before = input_state.key_event_count;
    for (int32_t t : {1100, 1200, 1300}) {
        script_clock.frame_time = t;
        click(10, 10);
    }
    // The clicks at 1100, 1200 and 1300 left the counter as it was, and the third of them used the
    // mask up.
    EXPECT_EQ(input_state.key_event_count, counted_before);
    EXPECT_EQ(input_state.double_click_mask, 0);
    script_clock.frame_time = 1400;
    click(10, 10);
    // A click adds one to the counter although it consists of two messages, the press and the
    // release.
    EXPECT_EQ(input_state.key_event_count, counted_before + 1);
}

TEST_F(input, a_slow_click_clears_the_mask_and_counts) {
    set_double_click_mask(1);
    // No press has been recorded before this one at 5000, so it does not pass for the second half
    // of a double click. It is stamped normally and drops the mask at once, without three clicks
    // being swallowed first.
    script_clock.frame_time = 5000;
    click(10, 10);
    EXPECT_EQ(input_state.live_time[button_decide], 5000);
    EXPECT_EQ(input_state.double_click_mask, 0);
}

TEST_F(input, a_click_outside_the_view_clears_the_buttons_and_keeps_the_position) {
    send(OS_MSG_MOUSEMOVE, 0, os_make_point(100, 120));
    // The point lies outside the view, so the press sets no button, and its coordinates do not
    // replace the 100, 120 of the move before it.
    send(OS_MSG_RBUTTONDOWN, OS_MK_RBUTTON, os_make_point(5000, 5000));
    EXPECT_FALSE(input_state.live[button_cancel]);
    EXPECT_EQ(input_state.cur_x, 100);
    EXPECT_EQ(input_state.cur_y, 120);
    frame(1000);
    EXPECT_EQ(mouse_latched_x(), 100);
}

TEST_F(input, while_input_is_disabled_nothing_is_latched) {
    // The switch is set before the key goes down. After the frame the whole latched record must
    // still equal a freshly made one, not just the two queries that are asked.
    input_state.script_input_disabled = 1;
    key(OS_VK_RETURN, true);
    frame(1000);
    EXPECT_FALSE(key_pressed(button_decide));
    EXPECT_EQ(key_take(button_decide), 0);
    EXPECT_EQ(input_state.latched, decltype(input_state.latched){});
    // A system request being handled lets input through.
    input_state.request_handling = 1;
    // No new key message is sent. Return has been down since before, and this latch picks it up,
    // so a press made while input was disabled is not lost if the key is still held.
    frame(1000);
    EXPECT_TRUE(key_pressed(button_decide));
    key(OS_VK_RETURN, false);
}

TEST_F(input, the_wheel_stamps_page_keys_without_flags) {
    // The wheel distance is a signed 16-bit value in the high word of wparam. Going through
    // uint16_t keeps the sign from spreading: -120 becomes 0xFF88, and the parameter 0xFF880000.
    send(OS_MSG_MOUSEWHEEL, uintptr_t(uint16_t(int16_t(-120))) << 16);
    EXPECT_EQ(input_state.live_time[OS_VK_NEXT], 1000);
    EXPECT_EQ(input_state.live_time[OS_VK_PRIOR], 0);
    // A wheel turn has no release message, so a live flag set here would have nothing to clear it.
    EXPECT_TRUE(live_flags().empty());
}

TEST_F(input, a_locked_input_swallows_alt_and_records_no_keys) {
    input_state.input_lock = 1;
    // An answer of 1 means the message is swallowed. The lock does this for Alt, while F10, also a
    // system key, gets 0 and goes on to default handling.
    EXPECT_EQ(input_message_handler(0, OS_MSG_SYSKEYDOWN, OS_VK_MENU, 0), 1);
    EXPECT_EQ(input_message_handler(0, OS_MSG_SYSKEYDOWN, OS_VK_F10, 0), 0);
    key(OS_VK_RETURN, true);
    EXPECT_TRUE(live_flags().empty());
    key(OS_VK_RETURN, false);
}

TEST_F(input, shift_skips_read_text_while_held) {
    key(OS_VK_SHIFT, true);
    // The skip follows the key messages directly; no frame has to be latched in between.
    EXPECT_EQ(skip_state.read_skip, 1);
    key(OS_VK_SHIFT, false);
    EXPECT_EQ(skip_state.read_skip, 0);
}

TEST_F(input, the_capslock_latch_is_read_once_a_frame) {
    os_capslock_set(true);
    // The lock is already on in the system, but the query answers from the copy made at the latch,
    // so it stays false until frame() has run.
    EXPECT_FALSE(capslock_skip_on());
    frame(1000);
    EXPECT_TRUE(capslock_skip_on());
    EXPECT_FALSE(capslock_skip_all_on());
    // Forcing acts on the system's own latch at once, without waiting for a frame.
    capslock_force(0);
    EXPECT_FALSE(os_capslock_latched());
}

TEST_F(input, keyboard_navigation_hands_the_pointer_back_when_the_mouse_moves) {
    send(OS_MSG_MOUSEMOVE, 0, os_make_point(50, 50));
    // A navigation key puts the pointer in mode 0, where set_mouse_pos places it. The next move
    // message, from x 50 to 60, brings back mode 1, and the far-off position set after that leaves
    // cur_x at 60.
    key(OS_VK_DOWN, true);
    key(OS_VK_DOWN, false);
    EXPECT_EQ(mouse_mode(), 0);
    set_mouse_pos(300, 200, false);
    frame(1000);
    EXPECT_EQ(mouse_latched_x(), 300);
    send(OS_MSG_MOUSEMOVE, 0, os_make_point(60, 50));
    EXPECT_EQ(mouse_mode(), 1);
    set_mouse_pos(-10000, -10000, false);
    EXPECT_EQ(input_state.cur_x, 60);
}

// ---- Joysticks ----

class joystick : public input {
protected:
    void SetUp() override {
        input::SetUp();
        window = os_window_create("joy", {0, 0, 640, 480}, 0, [](os_window, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
        // Whatever creating the window has queued is thrown away, so the first keys() call starts
        // from an empty queue.
        drain();
    }
    // Each script line starts with the millisecond at which it is delivered. Loading replaces the
    // script before it, so an empty text leaves no joystick connected.
    static void file(const char* text) { headless_input_load(headless_input_parse(text).events); }
    static void drain() {
        os_message m;
        while (os_peek_message(&m)) {}
    }
    // The key messages posted since the last call, as +vk for a press and -vk for a release.
    static std::vector<int> keys() {
        std::vector<int> out;
        os_message m;
        while (os_peek_message(&m))
            if (m.id == OS_MSG_KEYDOWN || m.id == OS_MSG_KEYUP) out.push_back(m.id == OS_MSG_KEYDOWN ? int(m.wparam) : -int(m.wparam));
        return out;
    }
    // The events due are delivered before the poll, which would otherwise read the older joystick
    // state. Script times count from 0 and the clock from headless_start_ms, hence the sum.
    static void poll_at(uint32_t ms) {
        headless_set_time(headless_start_ms + ms);
        headless_input_deliver(ms);
        joystick_poll();
    }
    os_window window = 0;
};

// The script gives an axis as a signed value, and adding 32768 turns it into 0 to 65535: -21847
// becomes 10921 and 21845 becomes 54613. A direction is on from 0 to 10921 and from 54613 to
// 65535, so the two ends together take a third of the range and the centre the other two thirds.
TEST_F(joystick, bits_follow_buttons_and_a_third_of_each_axis) {
    struct bits_case {
        const char* file;
        int32_t bits;
    };
    const bits_case cases[] = {
        {"0 joy axis 0 0\n", 0},
        {"0 joy button 2 down\n", 1},
        {"0 joy button 3 down\n", 2},
        {"0 joy axis 0 -21847\n", 4},  // 10921: left
        {"0 joy axis 0 -21846\n", 0},  // 10922: centre
        {"0 joy axis 0 21845\n", 8},   // 54613: right
        {"0 joy axis 0 21844\n", 0},
        {"0 joy axis 1 -32768\n", 16},
        {"0 joy axis 1 32767\n", 32},
    };
    for (const bits_case& c : cases) {
        SCOPED_TRACE(c.file);
        file(c.file);
        headless_input_deliver(0);
        EXPECT_EQ(joystick_read(0), c.bits);
    }
    // The script describes joystick 0 alone. One that is not there reads as -1, which differs from
    // the 0 of a joystick that is present, centred and has no button down.
    EXPECT_EQ(joystick_read(1), -1);
}

TEST_F(joystick, changes_become_keys_of_the_selected_mode) {
    file("0 joy button 0 down\n20 joy axis 1 -32768\n40 joy button 0 up\n");
    joystick_select(0);
    poll_at(0);
    EXPECT_EQ(keys(), std::vector<int>{int(OS_VK_ESCAPE)});
    poll_at(5);  // within 10 ms of the last poll: nothing read
    // The button is still held, but a poll posts changes, so only the new direction appears and
    // Escape is not repeated.
    poll_at(20);
    EXPECT_EQ(keys(), std::vector<int>{int(OS_VK_UP)});
    joystick_key_mode(2);  // lets go of what it held
    EXPECT_EQ(keys(), (std::vector<int>{-int(OS_VK_ESCAPE), -int(OS_VK_UP)}));
    // Exactly 10 ms after the last poll is enough to read again. The joystick has not moved, yet
    // the button and direction still held come out as fresh presses, now as the keys of mode 2.
    poll_at(30);
    EXPECT_EQ(keys(), (std::vector<int>{int(OS_VK_Z), int(OS_VK_I)}));
    poll_at(40);
    EXPECT_EQ(keys(), std::vector<int>{-int(OS_VK_Z)});
}

TEST_F(joystick, a_joystick_that_stops_answering_lets_go_of_its_keys_and_is_switched_off) {
    file("0 joy axis 0 32767\n");
    joystick_select(0);
    poll_at(0);
    EXPECT_EQ(keys(), std::vector<int>{int(OS_VK_RIGHT)});
    file("");  // unplugged
    poll_at(20);
    EXPECT_EQ(keys(), std::vector<int>{-int(OS_VK_RIGHT)});
    // The selection is dropped as well, after the held key has been released, so no key stays down
    // for a device that is gone.
    EXPECT_EQ(joystick_selected(), joystick_none);
}

TEST_F(joystick, both_selected_with_one_missing_reads_as_failing) {
    file("0 joy button 0 down\n");
    joystick_select(joystick_both);
    poll_at(0);
    // Joystick 0 answers and has a button down, but joystick 1 does not exist. The failure counts
    // for the pair, so not even the working one gives a key.
    EXPECT_TRUE(keys().empty());
    EXPECT_EQ(joystick_selected(), joystick_none);
}

TEST_F(joystick, the_setting_maps_to_a_selection) {
    EXPECT_EQ(joystick_selection_of_use(0), joystick_none);
    EXPECT_EQ(joystick_selection_of_use(1), 0);
    EXPECT_EQ(joystick_selection_of_use(2), joystick_both);
}

}  // namespace
