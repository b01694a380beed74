// The headless backend's input: the input file (BRIVEL_HEADLESS_INPUT) read into timed events, the
// events turned into the messages the sdl backend posts, and the input side of os_input.h kept as
// plain state that tests read. Internal to the headless backend and its tests (through
// headless_control.h).
//
// The input file is UTF-8 text, one event per line:
//
//     T EVENT ARGS...
//
// fields separated by blanks, '#' at the start of a field starting a comment to the end of the line,
// blank lines ignored. T is milliseconds of the virtual clock since the start (headless_start_ms);
// each event is delivered when the clock reaches it, and no sleep passes an event's time. T never
// goes below the line before. Events:
//
//     key down NAME | key up NAME      NAME: A-Z 0-9 F1-F12 RETURN ESCAPE SPACE TAB BACK SHIFT CONTROL
//                                      MENU CAPITAL UP DOWN LEFT RIGHT PRIOR NEXT HOME END INSERT
//                                      DELETE NUMPAD0-NUMPAD9
//     move X Y                         client pixels
//     down B | up B                    B: left right middle; at the current position; the second of
//                                      two downs within 500 ms and 4 pixels is a double click
//     wheel N                          notches, positive away from the user (120 per notch)
//     joy axis N VALUE                 joystick 0: axis 0 x, axis 1 y; VALUE -32768 ... 32767
//     joy button N down|up             button N (0 is the first)
//     close                            the main window's close box
//     menu ID                          a command of the main window's menu, when it holds that item
//                                      ungreyed; logged as "menu ID"
//     dialog click ID | dialog check ID 0|1 | dialog text ID TEXT... | dialog select ID ROW |
//     dialog slider ID VALUE | dialog tab N | dialog ok | dialog cancel | dialog rightclick
//                                      actions queued in order for the dialogs that open; TEXT is the
//                                      rest of the line, kept as Shift-JIS
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_window.h"

enum class headless_input_kind { key_down, key_up, move, button_down, button_up, wheel, joy_axis, joy_button, close,
                                 menu, dialog };

// A dialog action: verb is click, check, text, select, slider, tab, ok, cancel or rightclick (and, queued
// by tests only, tick: time passes up to the dialog's next timer).
struct headless_dialog_action {
    uint32_t t = 0;
    std::string verb;
    int32_t id = 0, value = 0;
    std::string text;  // Shift-JIS
};

// An action as a dialog line makes it (for tests that queue actions themselves).
inline headless_dialog_action headless_dialog_act(std::string verb, int32_t id = 0, int32_t value = 0,
                                                  std::string text = {}) {
    headless_dialog_action a;
    a.verb = std::move(verb);
    a.id = id;
    a.value = value;
    a.text = std::move(text);
    return a;
}

struct headless_input_event {
    uint32_t t = 0;
    headless_input_kind kind = headless_input_kind::close;
    int32_t a = 0, b = 0;  // key: vk; move: x, y; buttons: 0 left 1 right 2 middle; wheel: notches;
                           // joy axis: axis, value; joy button: button, 1 down; menu: id
    headless_dialog_action dialog;
};

struct headless_input_script {
    std::vector<headless_input_event> events;
    int error_line = 0;  // 1-based; 0 when the whole text parsed
    std::string error;
};
headless_input_script headless_input_parse(std::string_view text);

// Schedules the events (replacing any before), the pointer at (0, 0), nothing held.
void headless_input_load(std::vector<headless_input_event> events);
// Delivers every event whose time has come (clock_ms since the start).
void headless_input_deliver(uint32_t clock_ms);
// The time of the next undelivered event, none when all are delivered.
std::optional<uint32_t> headless_input_next_time();
// The next dialog action queued, and whether any is left in the file (delivered or not).
std::optional<headless_dialog_action> headless_dialog_action_take();
bool headless_dialog_actions_left();

// What the program did to the pointer, the IME and the cursor.
struct headless_input_facts {
    int x = 0, y = 0;
    bool captured = false;
    std::optional<os_rect> clip;
    bool ime_on = true;
    uint32_t cursor = 0;
    int cursors_made = 0;
};
const headless_input_facts& headless_input_state();
// The input side of os_input.h for the headless backend.
void headless_input_install();
