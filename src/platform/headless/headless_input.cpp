// The input file and the headless input side.
#include "platform/headless/headless_input.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>

#include "platform/headless/headless_control.h"
#include "platform/os_input.h"
#include "platform/os_keys.h"
#include "platform/os_menu.h"

namespace {

// ---- Delivery ----

struct button_history {
    uint32_t last_down = 0;
    int x = 0, y = 0;
    int clicks = 0;  // downs in the current run of quick clicks
};

// Everything the input side remembers between calls. headless_input_install replaces it whole;
// after that the events, the os_input.h calls and the dialog queue all work on this one object.
struct input_state {
    std::vector<headless_input_event> events;
    // Index of the first event not delivered yet; equal to events.size() once the script is
    // through.
    std::size_t next = 0;
    std::deque<headless_dialog_action> dialog_actions;
    // Counted for the whole file at load, so it stays above zero while a dialog line still waits
    // for its time and dialog_actions is empty.
    std::size_t dialog_left = 0;  // actions of the file not taken yet
    // Holds the mouse button bits only; mouse_flags adds Shift and Control from the key state when
    // a message is made.
    uint32_t mk = 0;
    std::array<button_history, 3> history{};
    bool joystick_present = false;
    // 32768 is the centre of an axis: the script's VALUE 0 after the shift in deliver.
    os_joystick_state joystick{32768, 32768, 0};
    headless_input_facts facts;
    // Starts at 1 so that no created cursor shares the 0 that facts.cursor holds before one is
    // set.
    uint32_t next_cursor = 1;
};

input_state input;

constexpr uint32_t double_click_ms = 500;
constexpr int double_click_pixels = 4;
// These four tables are indexed by the button number of an event: 0 left, 1 right, 2 middle.
constexpr std::array<uint32_t, 3> button_mk = {OS_MK_LBUTTON, OS_MK_RBUTTON, OS_MK_MBUTTON};
constexpr std::array<uint32_t, 3> button_down_msg = {OS_MSG_LBUTTONDOWN, OS_MSG_RBUTTONDOWN, OS_MSG_MBUTTONDOWN};
constexpr std::array<uint32_t, 3> button_dbl_msg = {OS_MSG_LBUTTONDBLCLK, OS_MSG_RBUTTONDBLCLK,
                                                    OS_MSG_MBUTTONDBLCLK};
constexpr std::array<uint32_t, 3> button_up_msg = {OS_MSG_LBUTTONUP, OS_MSG_RBUTTONUP, OS_MSG_MBUTTONUP};

uint32_t mouse_flags() {
    uint32_t mk = input.mk;
    if (os_key_down(OS_VK_SHIFT)) mk |= OS_MK_SHIFT;
    if (os_key_down(OS_VK_CONTROL)) mk |= OS_MK_CONTROL;
    return mk;
}

// A key as the sdl backend posts it: SYSKEY forms for Alt, F10 and keys while Alt is held; lparam
// repeat count 1, bit 29 Alt held, bit 30 down before, bit 31 a release; the CHAR of Enter,
// Backspace, Tab and Esc after their key-down unless Ctrl or Alt is held.
void deliver_key(os_window w, uint32_t vk, bool down) {
    // The key state is read before os_input_note_key records this event, so Alt's own press has to
    // be added by hand, while its release still finds it held. Releasing Alt thus gives lparam
    // 0xE0000001 (bits 31, 30, 29 and count 1); releasing A alone gives 0xC0000001.
    bool alt = os_key_down(OS_VK_MENU) || (vk == OS_VK_MENU && down);
    bool repeat = down && os_key_down(vk);
    bool sys = alt || vk == OS_VK_F10 || vk == OS_VK_MENU;
    uint32_t lp = 1;
    if (alt) lp |= 1u << 29;
    if (!down || repeat) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    uint32_t id = down ? (sys ? OS_MSG_SYSKEYDOWN : OS_MSG_KEYDOWN) : (sys ? OS_MSG_SYSKEYUP : OS_MSG_KEYUP);
    bool ctrl = os_key_down(OS_VK_CONTROL);
    // Has to come after the reads above: noted earlier, a first press would look like a repeat.
    os_input_note_key(vk, down, repeat);
    os_post_message(w, id, vk, intptr_t(lp));
    // Repeats get past this line, so a held Enter posts a CHAR with each of its downs.
    if (!down || ctrl || alt) return;
    if (uint32_t c = os_vk_control_char(vk)) os_post_message(w, OS_MSG_CHAR, c, 1);
}

// t is the event's own time from the script, not the clock's reading, so whether two downs make a
// double click depends on the file alone.
void deliver_button(os_window w, uint32_t t, int b, bool down) {
    intptr_t point = os_make_point(input.facts.x, input.facts.y);
    if (!down) {
        // Cleared before mouse_flags runs, so an up message no longer lists its own button; a down
        // sets the bit first and does list it.
        input.mk &= ~button_mk[b];
        os_post_message(w, button_up_msg[b], mouse_flags(), point);
        return;
    }
    button_history& h = input.history[b];
    // clicks > 0 keeps the zeroed history from passing as an earlier down: a first press at 100 ms
    // near (0, 0) would otherwise count as quick. 499 ms apart is quick, 500 is not; 4 pixels
    // still are, measured on each axis from the previous down.
    bool quick = h.clicks > 0 && t - h.last_down < double_click_ms && std::abs(input.facts.x - h.x) <= double_click_pixels &&
                 std::abs(input.facts.y - h.y) <= double_click_pixels;
    h.clicks = quick ? h.clicks + 1 : 1;
    h.last_down = t;
    h.x = input.facts.x;
    h.y = input.facts.y;
    input.mk |= button_mk[b];
    // Downs 1, 3, 5 ... start a pair; 2, 4 ... finish one.
    os_post_message(w, h.clicks % 2 == 0 ? button_dbl_msg[b] : button_down_msg[b], mouse_flags(), point);
}

// The player opens the bar (its checks refreshed before anything is read from it), picks the item
// and the bar closes; a missing or greyed item is not taken.
void deliver_menu(os_window w, int32_t id) {
    os_menu bar = os_window_menu(w);
    if (!bar) return;
    // Sent, not posted: the window's handler has to finish greying and checking items before the
    // lookup below reads them.
    os_send_message(w, OS_MSG_INITMENU, uintptr_t(bar), 0);
    // The menu is asked for again because the INITMENU handler may have given the window another
    // one.
    std::optional<os_menu_item> item = os_menu_find(os_window_menu(w), uint32_t(id));
    bool taken = item && item->kind == os_menu_item_kind::command && !item->greyed;
    os_window_menu_popup_bar(w, false);
    // The high word 0xFFFF with a null menu is the Windows sign that the menu has closed. It is
    // posted for a refused item too, and ahead of the COMMAND of a taken one.
    os_post_message(w, OS_MSG_MENUSELECT, uintptr_t(0xFFFF) << 16, 0);
    if (!taken) return;
    headless_log("menu", {std::to_string(id)});
    os_post_message(w, OS_MSG_COMMAND, uintptr_t(id), 0);
}

// Without a window, messages are dropped, but pointer moves, joystick changes and dialog actions
// still take effect.
void deliver(const headless_input_event& e) {
    os_window w = os_window_first();
    switch (e.kind) {
        case headless_input_kind::key_down:
        case headless_input_kind::key_up:
            if (w) deliver_key(w, uint32_t(e.a), e.kind == headless_input_kind::key_down);
            break;
        case headless_input_kind::move:
            input.facts.x = e.a;
            input.facts.y = e.b;
            if (w) os_post_message(w, OS_MSG_MOUSEMOVE, mouse_flags(), os_make_point(e.a, e.b));
            break;
        case headless_input_kind::button_down:
        case headless_input_kind::button_up:
            if (w) deliver_button(w, e.t, e.a, e.kind == headless_input_kind::button_down);
            break;
        case headless_input_kind::wheel: {
            if (!w || e.a == 0) break;
            // One notch is 120. The parser's limit of 273 gives 32760 and passes unchanged; the
            // clamp matters for events built in code with larger counts.
            int delta = std::clamp(e.a * 120, -32768, 32767);
            // The delta goes into the high word as 16 bits: -1 notch is -120, or 0xFF88, giving
            // 0xFF880000 plus the flags. Without the uint16_t step the sign would spill into the
            // bits above.
            uintptr_t wp = (uintptr_t(uint16_t(int16_t(delta))) << 16) | mouse_flags();
            os_post_message(w, OS_MSG_MOUSEWHEEL, wp, os_make_point(input.facts.x, input.facts.y));
            break;
        }
        // The script's -32768 ... 32767 becomes 0 ... 65535.
        case headless_input_kind::joy_axis:
            (e.a == 0 ? input.joystick.x : input.joystick.y) = uint32_t(e.b + 32768);
            break;
        case headless_input_kind::joy_button:
            if (e.b)
                input.joystick.buttons |= 1u << e.a;
            else
                input.joystick.buttons &= ~(1u << e.a);
            break;
        case headless_input_kind::close:
            if (w) os_post_message(w, OS_MSG_CLOSE, 0, 0);
            break;
        case headless_input_kind::menu:
            if (w) deliver_menu(w, e.a);
            break;
        // Waits here for headless_dialog_action_take. dialog_left is not raised, since the load
        // has counted this action already.
        case headless_input_kind::dialog: input.dialog_actions.push_back(e.dialog); break;
    }
}

// ---- The os_input.h side ----

bool h_joystick_read(int which, os_joystick_state* out) {
    if (which != 0 || !input.joystick_present) return false;
    *out = input.joystick;
    return true;
}

void h_mouse_capture(bool on) { input.facts.captured = on; }

// The rectangle is only recorded, and null forgets it; scripted moves are not confined to it.
void h_mouse_clip(const os_rect* r) {
    if (r)
        input.facts.clip = *r;
    else
        input.facts.clip.reset();
}

// Keeps the pointer inside the client area: a width of 640 allows 0 ... 639. With no window or an
// empty one the inner max holds the upper bound at 0, as std::clamp needs a range that is not
// reversed. Unlike a scripted move, this posts no message.
void h_mouse_warp(int x, int y) {
    int w = 0, h = 0;
    if (os_window first = os_window_first()) os_window_client_size(first, &w, &h);
    input.facts.x = std::clamp(x, 0, std::max(w - 1, 0));
    input.facts.y = std::clamp(y, 0, std::max(h - 1, 0));
}

bool h_mouse_position(int* x, int* y) {
    *x = input.facts.x;
    *y = input.facts.y;
    return true;
}

void h_ime_enable(bool on) { input.facts.ime_on = on; }

os_cursor h_cursor_create(const os_cursor_image&) {
    ++input.facts.cursors_made;
    return input.next_cursor++;
}

void h_cursor_set(os_cursor c) { input.facts.cursor = c; }

constexpr os_input_backend headless_input_backend = {
    .joystick_read = h_joystick_read,
    .mouse_capture = h_mouse_capture,
    .mouse_clip = h_mouse_clip,
    .mouse_warp = h_mouse_warp,
    .mouse_position = h_mouse_position,
    .ime_enable = h_ime_enable,
    .cursor_create = h_cursor_create,
    .cursor_destroy = nullptr,
    .cursor_set = h_cursor_set,
};

}  // namespace

void headless_input_install() {
    // Drops a loaded script as well, so headless_input_load has to come after this.
    input = input_state{};
    os_input_backend_install(&headless_input_backend, false);
}

void headless_input_load(std::vector<headless_input_event> events) {
    input.events = std::move(events);
    input.next = 0;
    input.dialog_actions.clear();
    input.dialog_left = 0;
    input.joystick_present = false;
    input.joystick = {32768, 32768, 0};
    // The whole script is scanned up front, so a joystick first used at 5000 ms is already present
    // at 0.
    for (const headless_input_event& e : input.events) {
        if (e.kind == headless_input_kind::dialog) ++input.dialog_left;
        if (e.kind == headless_input_kind::joy_axis || e.kind == headless_input_kind::joy_button)
            input.joystick_present = true;
    }
}

// Events go out in list order and the first one not yet due stops the loop, so the list must be
// sorted by time. next moves past an event before deliver runs, so a handler that gets back here
// during a sent message does not deliver it twice.
void headless_input_deliver(uint32_t clock_ms) {
    while (input.next < input.events.size() && input.events[input.next].t <= clock_ms) deliver(input.events[input.next++]);
}

std::optional<uint32_t> headless_input_next_time() {
    if (input.next >= input.events.size()) return std::nullopt;
    return input.events[input.next].t;
}

// Empty means that no action has been delivered yet, not that none will come;
// headless_dialog_actions_left tells the two apart.
std::optional<headless_dialog_action> headless_dialog_action_take() {
    if (input.dialog_actions.empty()) return std::nullopt;
    headless_dialog_action a = std::move(input.dialog_actions.front());
    input.dialog_actions.pop_front();
    if (input.dialog_left) --input.dialog_left;
    return a;
}

// These skip the clock and can be taken at once. Each is counted here because the take counts it
// down again.
void headless_push_dialog_actions(std::vector<headless_dialog_action> actions) {
    for (headless_dialog_action& a : actions) {
        input.dialog_actions.push_back(std::move(a));
        ++input.dialog_left;
    }
}

bool headless_dialog_actions_left() { return input.dialog_left > 0; }

const headless_input_facts& headless_input_state() { return input.facts; }

namespace {

// One line per item, two spaces per level, a popup's items right after it: command 101 one level
// down comes out as "  101 Open\tCtrl+O [grey]", the tab spelled as a backslash and t.
void outline_into(std::string& out, os_menu menu, int depth) {
    for (const os_menu_item& item : os_menu_items(menu)) {
        out.append(std::size_t(depth) * 2, ' ');
        std::string caption;
        for (char c : item.caption) caption += c == '\t' ? std::string("\\t") : std::string(1, c);
        switch (item.kind) {
            case os_menu_item_kind::separator: out += "-"; break;
            case os_menu_item_kind::popup: out += "> " + caption; break;
            case os_menu_item_kind::command:
                out += std::to_string(item.id) + " " + caption;
                if (item.greyed) out += " [grey]";
                if (item.checked) out += " [check]";
                break;
        }
        out += "\n";
        if (item.kind == os_menu_item_kind::popup) outline_into(out, item.popup, depth + 1);
    }
}

}  // namespace

std::string headless_menu_outline(os_menu menu) {
    std::string out;
    outline_into(out, menu, 0);
    return out;
}
