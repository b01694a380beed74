// Controls of the headless backend: for tests and the program's headless mode only.
//
// The headless backend has no display and no sound card. Its clock is virtual: it starts at
// headless_start_ms and moves only through os_sleep_ms and these controls. Message boxes are answered
// from a queue (then by os_box_default_answer) and recorded; the clipboard is a text in memory.
//
// Its log (BRIVEL_HEADLESS_LOG) gets one line per event, UTF-8, fields separated by one tab, with tab,
// newline and backslash inside a field written as \t, \n and \\:
//   box      BUTTONS CAPTION TEXT ANSWER
//   clipboard TEXT
//   title    TEXT
//   exit     CODE          (the last line of a run)
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_dialogs.h"

constexpr uint32_t headless_start_ms = 1u << 24;

// Installs the headless backend with nothing read from the environment (tests), or with its controls
// read from BRIVEL_HEADLESS_LOG, BRIVEL_HEADLESS_ANSWERS and BRIVEL_HEADLESS_LIMIT_MS (the program).
void headless_install();
bool headless_install_from_environment();

// Back to the state after install: clock at the start, no answers queued, no boxes recorded, empty
// clipboard, no windows.
void headless_reset();

void headless_set_time(uint32_t ms);
void headless_advance(uint32_t ms);

void headless_push_answers(std::initializer_list<os_box_answer> answers);

struct headless_box {
    os_window owner;
    os_box_buttons buttons;
    os_box_icon icon;
    bool topmost;
    std::string caption, text;  // Shift-JIS
    os_box_answer answer;
};
const std::vector<headless_box>& headless_boxes();
void headless_clear_boxes();

// Another program puts text on the clipboard (or empties it).
void headless_clipboard_from_outside(std::optional<std::string> text);
// The next clipboard writes fail while set.
void headless_fail_clipboard(bool fail);

void headless_set_screen_size(int width, int height);

// The next atomic file replace fails: 1 while writing, 2 at the rename.
void headless_fail_next_replace(int stage);

// Once the clock has run limit_ms past the start, a quit message with code 0 is posted (once).
void headless_set_limit(uint32_t limit_ms);

// The exit path throws this instead of ending the process.
struct headless_exit {
    int code;
};
void headless_intercept_exit();

// Appends a line to the headless log (when one is open): kind, then the fields, escaped.
void headless_log(std::string_view kind, std::initializer_list<std::string_view> utf8_fields);
// The screenshot file named by BRIVEL_HEADLESS_SCREENSHOT, empty when none.
const std::string& headless_screenshot_path();
