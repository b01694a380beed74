/*
 * Turns mouse button messages into gesture callbacks for scripts. The message handler records
 * presses, releases and their times in g.now; a poll compares that with g.before, decides between
 * click, double click, drag, drop and cancel, and queues the callbacks as script frames. Starting
 * clears both states and installs the handler, the setters fill in the callbacks of each button,
 * and ending removes the handler. Nothing is reported between polls, so a script has to keep
 * polling for distances and times to be judged.
 */
#include "shell/input/mouse_gestures.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/builtins/builtins_internal.h"
#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "graphics/display/screen_present.h"
#include "platform/os_clock.h"
#include "platform/os_input.h"
#include "platform/os_keys.h"
#include "shell/input/cursor.h"
#include "shell/input/input_state.h"

using namespace builtins;

namespace {

// Both limits are tested with a strict greater-than: 8 pixels or 250 ms settle nothing yet, 9
// pixels or 251 ms do.
constexpr int32_t drag_pixels = 8;
constexpr uint32_t settle_ms = 250;

enum : int32_t { mode_none = 0, mode_double = 1, mode_drag = 2 };

// Filled by the handler and consumed by poll. double_time, drag_check and release_time serve as
// flags too: nonzero means poll still has to deal with that event, and it sets them back to 0 when
// it has.
struct button_gesture {
    int32_t down;
    int32_t press_x, press_y;
    uint32_t down_time, drag_wait, drag_check, double_time, release_time;
    int32_t mode;
};

struct gesture_set {
    int32_t x, y;
    button_gesture buttons[2];
    int32_t both;
};

// The seven callbacks of a button, in the order the setters take them.
enum : int { cb_press, cb_click, cb_double, cb_drag_start, cb_drag, cb_drop, cb_cancel, cb_count };

// The handler and poll share now; before is a copy of it taken as each poll ends, so a difference
// between the two is something new.
struct gesture_record {
    gesture_set now{}, before{};
    uint32_t frame = 0, move = 0, key = 0;
    // Script functions by button (0 left, 1 right), then by cb_ value; 0 means none.
    // mouse_event_start leaves them alone, so they last from one session to the next.
    uint32_t callbacks[2][cb_count]{};
    bool handler_added = false;
};

gesture_record g;

void capture_clip() {
    os_mouse_capture(true);
    int32_t w = env_client_width(), h = env_client_height();
    os_rect r{screen_to_window_x(0), screen_to_window_y(0), screen_to_window_x(w - 1) + 1,
              screen_to_window_y(h - 1) + 1};
    os_mouse_clip(&r);
}

// The position comes from the message, so a drag's distance is measured from where the button went
// down, not from where the pointer is at the next poll.
void press(int b, bool double_click, intptr_t lparam) {
    capture_clip();
    button_gesture& s = g.now.buttons[b];
    uint32_t now = os_time_ms();
    s.down = 1;
    s.press_x = window_to_screen_x(os_point_x(lparam));
    s.press_y = window_to_screen_y(os_point_y(lparam));
    if (double_click) {
        s.double_time = now;
        s.mode = mode_double;
    } else {
        s.down_time = now;
        s.mode = mode_none;
        s.drag_wait = s.drag_check = now;
    }
    // Both buttons cancel the gesture, which sets the pointer free.
    if (g.now.buttons[0].down && g.now.buttons[1].down) {
        mouse_gesture_release();
        g.now.both = 1;
        // With both marked up here, the button-up messages that follow find nothing to end in
        // release().
        g.now.buttons[0].down = g.now.buttons[1].down = 0;
    }
}

// Ending a drag leaves a release_time, from which the next poll makes the drop. After a plain
// press drag_check keeps running, so that poll can still report the click.
void release(int b) {
    mouse_gesture_release();
    button_gesture& s = g.now.buttons[b];
    if (!s.down) return;
    s.down = 0;
    if (s.mode == mode_double) s.drag_wait = s.drag_check = 0;
    if (s.mode == mode_drag) {
        s.release_time = os_time_ms();
        s.mode = mode_none;
    }
}

// The callbacks of a poll run one after another as frames of the polling thread: pushed in reverse,
// so the first one named runs first.
struct pending_call {
    uint32_t function;
    std::array<int32_t, 4> args;
    int argc;
};

// An unset callback queues nothing. args holds four values, so a caller passes at most four.
void add(std::vector<pending_call>& calls, uint32_t function, std::initializer_list<int32_t> args) {
    if (!function) return;
    pending_call c{function, {}, int(args.size())};
    std::copy(args.begin(), args.end(), c.args.begin());
    calls.push_back(c);
}

// Queue order: keys, then cancels or the left and right button's events, then move, then frame.
// Example: a press at 100,50 and the pointer at 109,50 in the next poll are 9 apart, so the mode
// becomes drag and drag_start gets 100,50. The poll after that finds old.mode at drag and queues
// drag with the current position.
std::vector<pending_call> poll() {
    std::vector<pending_call> calls;
    int x = 0, y = 0;
    if (os_mouse_position(&x, &y)) {
        g.now.x = window_to_screen_x(x);
        g.now.y = window_to_screen_y(y);
    }
    int32_t px = g.now.x, py = g.now.y;

    // Keys are taken only while a key callback is set. One call carries them together: OS_VK_PRIOR
    // with button_space gives 1 + 4 = 5.
    if (g.key) {
        int32_t bits = 0;
        if (key_take(OS_VK_PRIOR)) bits |= 1;
        if (key_take(OS_VK_NEXT)) bits |= 2;
        if (key_take(button_space)) bits |= 4;
        if (bits) add(calls, g.key, {px, py, bits});
    }

    // before is asked which button was dragging, because a new press resets the mode in now.
    // Wiping both states then keeps the cancelled presses from ending as a click or a drop.
    if (g.now.both) {
        for (int b = 0; b < 2; ++b)
            if (g.before.buttons[b].mode == mode_drag)
                add(calls, g.callbacks[b][cb_cancel], {g.before.buttons[b].press_x, g.before.buttons[b].press_y});
        g.now = gesture_set{px, py, {}, 0};
        g.before = gesture_set{};
    } else {
        uint32_t now = os_time_ms();
        for (int b = 0; b < 2; ++b) {
            button_gesture& s = g.now.buttons[b];
            const button_gesture& old = g.before.buttons[b];
            const uint32_t* cb = g.callbacks[b];
            if (s.down && !old.down) add(calls, cb[cb_press], {});
            // Clearing drag_check drops the click that the first press still had waiting and keeps
            // a held second press from turning into a drag.
            if (s.double_time) {
                add(calls, cb[cb_double], {});
                s.down_time = s.double_time = s.drag_check = 0;
            } else if (s.drag_check &&
                       (std::max(std::abs(s.press_x - px), std::abs(s.press_y - py)) > drag_pixels ||
                        now - s.drag_check > settle_ms)) {
                // Far enough or long enough: a button still down is dragging, one already up was
                // clicked.
                if (s.down)
                    s.mode = mode_drag;
                else
                    add(calls, cb[cb_click], {s.press_x, s.press_y});
                s.drag_check = 0;
            }
            if (s.mode == mode_drag) {
                if (old.mode == mode_drag)
                    add(calls, cb[cb_drag], {px, py});
                else
                    add(calls, cb[cb_drag_start], {s.press_x, s.press_y});
            }
            if (s.release_time) {
                add(calls, cb[cb_drop], {});
                s.down_time = s.release_time = 0;
                s.mode = mode_none;
            }
        }
    }

    int32_t left = g.now.buttons[0].down, right = g.now.buttons[1].down;
    if (px != g.before.x || py != g.before.y) add(calls, g.move, {px, py, left, right});
    add(calls, g.frame, {px, py, left, right});
    g.before = g.now;
    return calls;
}

int b_mouse_event_start(const builtin_call& call) {
    g.frame = uint32_t(arg_int(call, 1));
    g.move = uint32_t(arg_int(call, 2));
    g.key = uint32_t(arg_int(call, 3));
    g.now = gesture_set{};
    g.before = gesture_set{};
    g.now.x = mouse_latched_x();
    g.now.y = mouse_latched_y();
    // An offset of 999 makes the first poll see a move, so the move callback runs even if the
    // pointer stands still.
    g.before.x = g.now.x - 999;
    g.before.y = g.now.y - 999;
    // A second start keeps the one handler.
    if (!g.handler_added) {
        g.handler_added = true;
        msg_handler_add(mouse_gesture_handler);
    }
    vm_push_int(0);
    return 0;
}

int set_callbacks(const builtin_call& call, int b) {
    for (int k = 0; k < cb_count; ++k) g.callbacks[b][k] = uint32_t(arg_int(call, k + 1));
    vm_push_int(0);
    return 0;
}

int b_mouse_set_left_callbacks(const builtin_call& call) { return set_callbacks(call, 0); }
int b_mouse_set_right_callbacks(const builtin_call& call) { return set_callbacks(call, 1); }

// Self-tidying: the arguments go and the result 0 stays before any callback runs, because the
// callbacks run as frames of this thread (the last pushed first, so they run in the order named) and
// their results are dropped.
int b_mouse_event_poll(const builtin_call& call) {
    for (int i = 0; i < call.argc; ++i) vm_pop();
    if (!call.discard) vm_push_int(0);
    std::vector<pending_call> calls = poll();
    thread* t = current_thread;
    for (std::size_t i = calls.size(); i-- > 0;) {
        const pending_call& c = calls[i];
        // The last argument is pushed first, which leaves the first one on top.
        for (int k = c.argc; k-- > 0;) vm_push_int(c.args[std::size_t(k)]);
        call_script_function(c.function, c.argc);
        t->frames[t->depth - 1].discard_result = 1;
    }
    return 0;
}

int b_mouse_event_end(const builtin_call&) {
    if (g.handler_added) msg_handler_remove(mouse_gesture_handler);
    g.handler_added = false;
    mouse_gesture_release();
    vm_push_int(0);
    return 0;
}

constexpr std::array table = {
    builtin("mouse_event_start", b_mouse_event_start),
    builtin("mouse_set_left_callbacks", b_mouse_set_left_callbacks),
    builtin("mouse_set_right_callbacks", b_mouse_set_right_callbacks),
    builtin("mouse_event_poll", b_mouse_event_poll, true),
    builtin("mouse_event_end", b_mouse_event_end),
};
static_assert(names_unique(table));

}  // namespace

// The middle button only captures and frees the pointer and makes no gesture. Focus loss frees it
// at once, without waiting for a poll.
int mouse_gesture_handler(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
        case OS_MSG_LBUTTONDOWN: press(0, false, lparam); break;
        case OS_MSG_LBUTTONDBLCLK: press(0, true, lparam); break;
        case OS_MSG_RBUTTONDOWN: press(1, false, lparam); break;
        case OS_MSG_RBUTTONDBLCLK: press(1, true, lparam); break;
        case OS_MSG_LBUTTONUP: release(0); break;
        case OS_MSG_RBUTTONUP: release(1); break;
        case OS_MSG_MBUTTONDOWN:
        case OS_MSG_MBUTTONDBLCLK: capture_clip(); break;
        case OS_MSG_MBUTTONUP: mouse_gesture_release(); break;
        case OS_MSG_KILLFOCUS: mouse_gesture_release(); break;
        case OS_MSG_SETCURSOR: return cursor_message_handler(window, msg, wparam, lparam);
        default: break;
    }
    return 0;
}

void mouse_gesture_release() {
    os_mouse_capture(false);
    os_mouse_clip(nullptr);
}

std::span<const builtin_entry> mouse_gesture_builtins() { return table; }

void mouse_gestures_state_clear() {
    // The handler goes first, since clearing g loses the flag that says it is installed.
    if (g.handler_added) msg_handler_remove(mouse_gesture_handler);
    g = gesture_record{};
}
