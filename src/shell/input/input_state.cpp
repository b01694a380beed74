// The input handler, latching, the double-click filter and the key map.
#include "shell/input/input_state.h"

#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/vm/main_loop.h"
#include "core/vm/skip_state.h"
#include "graphics/display/screen_present.h"
#include "platform/os_input.h"
#include "platform/os_keys.h"
#include "shell/input/joystick.h"
#include "shell/window/system_requests.h"

input_state_record input_state;

namespace {

// Which buttons each key presses as well; bit n of the word for the n-th button below.
constexpr int map_buttons[8] = {button_decide, button_cancel, button_up,    button_down,
                                button_right,  button_left,   button_skip,  button_space};
// The order in which a key's buttons are recorded.
constexpr int record_order[8] = {button_decide, button_cancel, button_skip,  button_up,
                                 button_down,   button_right,  button_left,  button_space};

// Index i gives bit i + 1 because bit 0 is key_tracked: button_cancel has index 1 and yields 1 <<
// 2 = 4. A button outside map_buttons, such as button_tab, yields 0.
constexpr uint16_t bit_of(int button) {
    for (int i = 0; i < 8; ++i)
        if (map_buttons[i] == button) return uint16_t(1u << (i + 1));
    return 0;
}

// Built at compile time, with later assignments replacing earlier ones: the A to Y loop gives X
// plain tracking, then the decide line overwrites it. Keys not named keep 0 and are not recorded.
constexpr std::array<uint16_t, 256> key_map_table = [] {
    std::array<uint16_t, 256> t{};
    auto set = [&](std::initializer_list<uint32_t> keys, uint16_t bits) {
        for (uint32_t k : keys) t[k] = bits;
    };
    set({OS_VK_XBUTTON1, OS_VK_TAB, OS_VK_CLEAR, OS_VK_JUNJA, OS_VK_PRIOR, OS_VK_NEXT, OS_VK_HOME, OS_VK_HELP,
         OS_VK_NUMPAD1, OS_VK_NUMPAD3, OS_VK_NUMPAD5, OS_VK_NUMPAD7, OS_VK_NUMPAD9, OS_VK_MULTIPLY, OS_VK_ADD,
         OS_VK_SEPARATOR, OS_VK_SUBTRACT, OS_VK_DECIMAL, OS_VK_DIVIDE, OS_VK_NUMLOCK, OS_VK_SCROLL},
        key_tracked);
    for (uint32_t k = OS_VK_0; k <= OS_VK_9; ++k) t[k] = key_tracked;
    for (uint32_t k = OS_VK_A; k <= OS_VK_Y; ++k) t[k] = key_tracked;
    set({OS_VK_RETURN, OS_VK_SPACE, OS_VK_X}, key_tracked | bit_of(button_decide));
    set({OS_VK_ESCAPE, OS_VK_END, OS_VK_INSERT, OS_VK_DELETE, OS_VK_Z, OS_VK_NUMPAD0},
        key_tracked | bit_of(button_cancel));
    set({OS_VK_UP, OS_VK_NUMPAD8}, key_tracked | bit_of(button_up));
    set({OS_VK_DOWN, OS_VK_NUMPAD2}, key_tracked | bit_of(button_down));
    set({OS_VK_RIGHT, OS_VK_NUMPAD6}, key_tracked | bit_of(button_right));
    set({OS_VK_LEFT, OS_VK_NUMPAD4}, key_tracked | bit_of(button_left));
    set({OS_VK_SHIFT, OS_VK_CONTROL, OS_VK_CAPITAL}, key_tracked | bit_of(button_skip));
    // Left without key_tracked, so a function key reaches last_key but not the live tables. F17 to
    // F24 have the codes 128 to 135, which are the indexes of button_tab to button_left, so
    // tracking them would press buttons.
    for (uint32_t k = OS_VK_F1; k <= OS_VK_F24; ++k) t[k] = key_function;
    return t;
}();
// Pins the bit layout: button_up has index 2, so bit 3 (8) plus key_tracked (1) gives 0x0009.
// Reordering map_buttons stops the build here.
static_assert(key_map_table[OS_VK_UP] == 0x0009 && key_map_table[OS_VK_LEFT] == 0x0041 &&
              key_map_table[OS_VK_SHIFT] == 0x0081 && key_map_table[OS_VK_Z] == 0x0005);

// The Space key's word follows ERASEONSPACE.
uint16_t space_bits = key_tracked | bit_of(button_decide);

// Bits 1 and 2 are decide and cancel, so Enter and Escape switch to keyboard mode just as the
// arrows do.
constexpr uint16_t direction_bits = 0x7E;  // bits 1-6

bool handler_added = false;

int32_t frame_time() { return get_frame_time(); }

// |a - b| on the 32-bit clock.
uint32_t distance(int32_t a, int32_t b) {
    // Subtracted as unsigned so that a wrapping clock still gives a small gap: a = -2147483648 and
    // b = 2147483647 give 1. The unsigned negation below also covers -2147483648, which has no
    // positive int32_t.
    int32_t d = int32_t(uint32_t(a) - uint32_t(b));
    return d < 0 ? uint32_t(0) - uint32_t(d) : uint32_t(d);
}

void skip_command(int32_t command) {
    // During a fast skip, keys and buttons leave the skip state alone.
    if (!is_fast_skip()) set_skip_state(command);
}

// The double-click filter: true when the press of the button with this bit is swallowed.
bool double_click_swallows(int bit) {
    int32_t now = frame_time();
    if ((input_state.double_click_mask & (1 << bit)) && distance(now, input_state.last_click_time) < 350) {
        // The window slides with each swallowed press, so presses 300 ms apart go on being
        // swallowed until the count runs out.
        input_state.last_click_time = now;
        if (--input_state.double_click_remaining <= 0) input_state.double_click_mask = 0;
        return true;
    }
    input_state.last_click_time = now;
    // A press that gets through ends the filter for all three buttons, whether it came late or its
    // own bit was not in the mask.
    input_state.double_click_mask = 0;
    return false;
}

void record_button_flags(uint16_t bits) {
    for (int b : record_order)
        if (bits & bit_of(b)) key_record(b);
}

// The press times stay, so a tap released before the next latch can still be found by key_pressed
// and key_take.
void clear_button_flags(uint16_t bits) {
    for (int b : record_order)
        if (bits & bit_of(b)) input_state.live[b] = 0;
}

// Shift, Ctrl and CapsLock drive skipping directly.
void skip_key_down(uint32_t v) {
    int32_t command = -1;
    if (v == OS_VK_SHIFT && !os_capslock_latched()) command = 2;
    if (v == OS_VK_CAPITAL) command = 0;
    if (v == OS_VK_CONTROL) command = env_ctrlkeydef() ? 1 : 4;
    if (command < 0) return;
    // Remembered so that letting go of Shift or Ctrl sends 3 instead of 0.
    if (is_unread_skip_requested()) input_state.held_skip = 1;
    skip_command(command);
}

void skip_key_up(uint32_t v) {
    if (v == OS_VK_SHIFT || v == OS_VK_CONTROL) {
        skip_command(input_state.held_skip ? 3 : 0);
        input_state.held_skip = 0;
    } else if (v == OS_VK_CAPITAL) {
        if (is_unread_skip_requested()) input_state.held_skip = 1;
        skip_command(0);
    }
}

void on_key_down(uint32_t v) {
    input_state.last_key = int32_t(v);
    skip_key_down(v);
    uint16_t bits = key_map_bits(int(v));
    if (bits & direction_bits) {
        // In this mode on_position leaves cur_x and cur_y alone until the mouse goes somewhere
        // new, so a pointer placed for the keyboard is not pulled back.
        input_state.mouse_mode = 0;
        system_request_clear();
    }
    // Tested after last_key, the skip commands and the switch to keyboard mode, so those still
    // work under the lock and just the recording stops.
    if (input_state.input_lock) return;
    if (v == OS_VK_TAB && (bits & key_tracked)) {
        if (os_key_down(OS_VK_SHIFT)) {
            key_record(button_shift_tab);
            key_record(button_right);
        } else {
            key_record(button_tab);
            key_record(button_left);
        }
    }
    if (bits & key_tracked) key_record(int(v));
    record_button_flags(bits);
}

void on_key_up(uint32_t v) {
    skip_key_up(v);
    // A key released under the lock keeps its live flag for now; input_unlock clears it through
    // input_reset.
    if (input_state.input_lock) return;
    uint16_t bits = key_map_bits(int(v));
    // Shift may have changed since Tab went down, so the buttons of both variants are let go.
    if (v == OS_VK_TAB && (bits & key_tracked))
        for (int b : {button_tab, button_shift_tab, button_right, button_left}) input_state.live[b] = 0;
    if (bits & key_tracked) input_state.live[v] = 0;
    clear_button_flags(bits);
}

void on_position(intptr_t lparam) {
    int32_t x = os_point_x(lparam), y = os_point_y(lparam);
    // A point outside drops the three mouse button flags and keeps the last position inside.
    if (!window_point_inside(x, y)) {
        for (int b : {button_decide, button_cancel, button_skip}) input_state.live[b] = 0;
        return;
    }
    // move_x and move_y follow the mouse in both modes, unlike raw_x and raw_y, so a repeated
    // message for the same spot does not take control back from the keyboard.
    if (input_state.mouse_mode == 0 && (x != input_state.move_x || y != input_state.move_y)) {
        input_state.mouse_mode = 1;
        input_state.tracking = 1;
    }
    input_state.move_x = x;
    input_state.move_y = y;
    if (input_state.mouse_mode == 1) {
        input_state.raw_x = input_state.cur_x = x;
        input_state.raw_y = input_state.cur_y = y;
    }
}

void on_button_down(int button) {
    if (button == button_decide) {
        // With the capture, the release reaches this window even when the pointer has left it.
        os_mouse_capture(true);
        system_request_clear();
        // Set before the handler calls on_position, so the click's own point reaches cur_x and
        // cur_y even after keyboard use.
        input_state.mouse_mode = 1;
    }
    key_record(button);
}

void on_button_up(int button) {
    os_mouse_capture(false);
    input_state.live[button] = 0;
}

}  // namespace

uint16_t key_map_bits(int vk) {
    if (vk < 0 || vk > 255) return 0;
    // Space is looked up apart because its meaning can change at run time, while the table is
    // constant.
    if (vk == int(OS_VK_SPACE)) return space_bits;
    return key_map_table[std::size_t(vk)];
}

void space_key_mode(int erase_on_space) {
    space_bits = erase_on_space ? uint16_t(key_tracked | bit_of(button_space)) : uint16_t(key_tracked | bit_of(button_decide));
}

void key_record(int v) {
    if (v < 0 || v > 255) return;
    // Sent ahead of the double-click filter, so a swallowed press still acts on skipping.
    if (v == button_decide) skip_command(8);
    if (v == button_cancel) skip_command(0);
    int bit = v == button_decide ? 0 : v == button_cancel ? 1 : v == button_skip ? 2 : -1;
    // Returning here leaves the count, flag and time untouched, so scripts see nothing of the
    // press.
    if (bit >= 0 && double_click_swallows(bit)) return;
    // Counts records, not keystrokes: Enter adds 2 when the filter lets it through, one for its
    // own code and one for button_decide. Auto-repeat adds more while a key is held.
    ++input_state.key_event_count;
    input_state.live[std::size_t(v)] = 1;
    input_state.live_time[std::size_t(v)] = frame_time();
}

int input_message_handler(os_window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
        case OS_MSG_KEYDOWN:
            if (wparam < 256) on_key_down(uint32_t(wparam));
            break;
        case OS_MSG_KEYUP:
            if (wparam < 256) on_key_up(uint32_t(wparam));
            break;
        case OS_MSG_SYSKEYDOWN:
        case OS_MSG_SYSKEYUP:
            // Swallowed because Alt would otherwise activate the window's menu while input is
            // locked.
            if (input_state.input_lock && wparam == OS_VK_MENU) {
                msg_handler_result(1);
                return 1;
            }
            break;
        case OS_MSG_SETFOCUS:
        case OS_MSG_KILLFOCUS:
            // A key released while another window has the focus sends no key-up here, so its flag
            // would stay set.
            input_state.live = {};
            // The pointer is never left trapped behind a window that lost the focus.
            if (msg == OS_MSG_KILLFOCUS) {
                os_mouse_capture(false);
                os_mouse_clip(nullptr);
            }
            break;
        case OS_MSG_MOUSEWHEEL: {
            // The high word is a signed amount, hence the int16_t: 0xFF88 becomes -120. Just a
            // time is stamped, because the wheel has no release that could clear a flag.
            int16_t delta = int16_t(uint16_t(wparam >> 16));
            if (delta > 0) input_state.live_time[OS_VK_PRIOR] = frame_time();
            if (delta < 0) input_state.live_time[OS_VK_NEXT] = frame_time();
            break;
        }
        case OS_MSG_LBUTTONDOWN:
        case OS_MSG_LBUTTONDBLCLK:
            on_button_down(button_decide);
            on_position(lparam);
            break;
        case OS_MSG_RBUTTONDOWN:
        case OS_MSG_RBUTTONDBLCLK:
            on_button_down(button_cancel);
            on_position(lparam);
            break;
        case OS_MSG_MBUTTONDOWN:
        case OS_MSG_MBUTTONDBLCLK:
            on_button_down(button_skip);
            on_position(lparam);
            break;
        case OS_MSG_LBUTTONUP:
            on_button_up(button_decide);
            on_position(lparam);
            break;
        case OS_MSG_RBUTTONUP:
            on_button_up(button_cancel);
            on_position(lparam);
            break;
        case OS_MSG_MBUTTONUP:
            on_button_up(button_skip);
            on_position(lparam);
            break;
        case OS_MSG_MOUSEMOVE:
            // The first move after the pointer came in hands the pointer to the mouse; later moves
            // do so only when they go somewhere (on_position).
            if (!input_state.tracking) {
                input_state.tracking = 1;
                input_state.mouse_mode = 1;
            }
            on_position(lparam);
            break;
        // mouse_in_view turns false, and the next move counts as the pointer coming in.
        case OS_MSG_MOUSELEAVE: input_state.tracking = 0; break;
        default: break;
    }
    return 0;
}

void input_reset() {
    if (!handler_added) {
        handler_added = true;
        msg_handler_add(input_message_handler);
    }
    // The latched tables go along with the live ones, or key_pressed would report old presses
    // until the next latch. The pointer position and last_key survive.
    input_state.live = {};
    input_state.live_time = {};
    input_state.latched = {};
    input_state.latched_time = {};
    input_state.input_lock = 0;
    joystick_key_mode(1);
}

bool input_allowed() { return input_state.script_input_disabled == 0 || input_state.request_handling != 0; }

void input_latch_frame() {
    if (input_allowed()) {
        input_state.latched_x = input_state.cur_x;
        input_state.latched_y = input_state.cur_y;
        input_state.latched = input_state.live;
        input_state.latched_time = input_state.live_time;
        input_state.capslock_latched = os_capslock_latched() ? 1 : 0;
    } else {
        // The live tables keep filling meanwhile, so a key still held when input is allowed again
        // shows up at the next latch. The latched position stays where it was.
        input_state.latched = {};
        input_state.latched_time = {};
        input_state.capslock_latched = 0;
    }
}

bool key_pressed(int v) {
    if (v < 0 || v > 255 || !input_allowed()) return false;
    int32_t t = input_state.latched_time[std::size_t(v)];
    // The time catches a tap whose release came before the latch, when the flag is already 0: a
    // press stamped 1000 counts up to frame time 1015. A time of 0 means no press.
    return input_state.latched[std::size_t(v)] || (t != 0 && distance(frame_time(), t) <= 15);
}

int32_t key_take(int v) {
    if (v < 0 || v > 255 || !input_allowed()) return 0;
    int32_t t = input_state.latched_time[std::size_t(v)];
    // The latched time is left alone, so a second take in the same frame gets the same answer;
    // after the next latch it gets 0 unless a new press came.
    input_state.live_time[std::size_t(v)] = 0;
    // A press stamped 1000 is returned as 1000 up to frame time 1060 and as 0 from 1061.
    return t != 0 && distance(frame_time(), t) <= 60 ? t : 0;
}

void skip_button_inject() {
    if (double_click_swallows(2)) return;
    ++input_state.key_event_count;
    // No flag is set, as no release will follow to clear it.
    input_state.live_time[button_skip] = frame_time();
}

// Both tests use the frame's copy of the latch, which is 0 while input is not allowed, so CapsLock
// skipping stops then too.
bool capslock_skip_on() { return env_capsmode() == 0 && input_state.capslock_latched; }
bool capslock_skip_all_on() { return env_capsmode() == 1 && input_state.capslock_latched; }

void capslock_force(int on) {
    if (os_capslock_latched() != (on != 0)) os_capslock_set(on != 0);
}

void set_double_click_mask(int32_t mask) {
    input_state.double_click_mask = mask;
    // With presses at 1000, 1300, 1600 and 1900 after an earlier one at 700, the first three are
    // swallowed, the third clears the mask, and the one at 1900 gets through.
    input_state.double_click_remaining = 3;
}

int32_t mouse_latched_x() { return window_to_screen_x(input_state.latched_x); }
int32_t mouse_latched_y() { return window_to_screen_y(input_state.latched_y); }
int32_t mouse_mode() { return input_state.mouse_mode; }
void set_mouse_mode(int32_t mode) { input_state.mouse_mode = mode; }

// Reading consumes the key, so 0 means none went down since the last take or clear.
int32_t last_key_take() {
    int32_t k = input_state.last_key;
    input_state.last_key = 0;
    return k;
}
void last_key_clear() { input_state.last_key = 0; }

bool mouse_in_view() {
    int x, y;
    // Asks for the real pointer, since cur_x and cur_y may have been set by a script. The order of
    // the tests keeps x and y unread when the query fails.
    return input_state.tracking && os_mouse_position(&x, &y) && window_point_inside(x, y);
}

void set_mouse_pos(int32_t x, int32_t y, bool real) {
    if (x == -10000) {
        input_state.cur_x = input_state.latched_x = input_state.raw_x;
        input_state.cur_y = input_state.latched_y = input_state.raw_y;
        return;
    }
    // The latched pair is written as well, so scripts see the new position in this frame. raw_x
    // and raw_y keep the mouse's own last position for the -10000 case.
    input_state.cur_x = input_state.latched_x = screen_to_window_x(x);
    input_state.cur_y = input_state.latched_y = screen_to_window_y(y);
    if (real) os_mouse_warp(input_state.cur_x, input_state.cur_y);
}

void ime_disable() { os_ime_enable(false); }
void ime_enable() { os_ime_enable(true); }

void input_state_clear() {
    if (handler_added) msg_handler_remove(input_message_handler);
    handler_added = false;
    input_state = input_state_record{};
    // space_bits lives outside the record, so resetting the record does not reach it.
    space_key_mode(0);
    joystick_state_clear();
}
