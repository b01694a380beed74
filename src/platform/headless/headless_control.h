// Controls of the headless backend: for tests and the program's headless mode only.
//
// The headless backend has no display and no sound card. Its clock is virtual: it starts at
// headless_start_ms and moves only through os_sleep_ms and these controls. Worker threads
// (os_worker_begin) run in lockstep with it: a worker's sleep waits for the clock, and each advance
// wakes the workers due on the way in time order, stepping the clock to each wake time and waiting
// until the woken worker sleeps again or ends. Message boxes are answered
// from a queue (then by os_box_default_answer) and recorded; the clipboard is a text in memory.
//
// The menu tree, the window's bar, a bar called up, the status strip's text and the start-up notice
// are common state, read through os_menu.h (os_window_menu, os_menu_items,
// os_window_menu_popup_bar_is_open, os_window_status_text) and os_dialogs.h (os_notice_shown).
//
// Its log (BRIVEL_HEADLESS_LOG) gets one line per event, UTF-8, fields separated by one tab, with tab,
// newline and backslash inside a field written as \t, \n and \\:
//   box      BUTTONS CAPTION TEXT ANSWER
//   clipboard TEXT
//   title    TEXT
//   open     TARGET        (a link or document handed to the desktop's opener)
//   menu     ID            (a menu command the input file chose and the menu held)
//   dialog   NAME          (a dialog opens)
//   dialog_end NAME RESULT (it closes)
//   exit     CODE          (the last line of a run)
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless_input.h"
#include "platform/os_audio.h"
#include "platform/os_audio_internal.h"
#include "platform/os_dialogs.h"
#include "platform/os_menu.h"
#include "platform/os_present.h"

constexpr uint32_t headless_start_ms = 1u << 24;

// Installs the headless backend with nothing read from the environment (tests), or with its controls
// read from BRIVEL_HEADLESS_LOG, BRIVEL_HEADLESS_ANSWERS, BRIVEL_HEADLESS_LIMIT_MS and
// BRIVEL_HEADLESS_INPUT (the input file, headless_input.h) (the program).
void headless_install();
bool headless_install_from_environment();

// Back to the state after install: clock at the start, no answers queued, no boxes recorded, empty
// clipboard, no windows.
void headless_reset();

// Sets the clock's reading; no time passes (nothing is mixed, no worker wakes).
void headless_set_time(uint32_t ms);
// Time passes, as through os_sleep_ms: the workers due wake on the way and the mix is rendered.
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

// The dialogs shown since the reset, in order: the template's name (OPENFILE and SAVEFILE for the
// file dialogs), its caption, its controls as the player first saw them and as they stood at the end,
// and the value it ended with (a file dialog: 1 chosen, 2 cancelled).
struct headless_dialog_record {
    std::string name, caption;
    std::vector<os_control> shown;
    int32_t result = 0;
    std::vector<os_control> final_controls;
    os_dialog_picture final_picture;  // the procedure's picture as the dialog ended
};
const std::vector<headless_dialog_record>& headless_dialogs();
void headless_clear_dialogs();
// Queues dialog actions as the input file's dialog lines do, for the dialogs to come.
void headless_push_dialog_actions(std::vector<headless_dialog_action> actions);

// The links and documents handed to the desktop's opener, which the headless backend only records.
const std::vector<std::string>& headless_opened();

// Another program puts text on the clipboard (or empties it).
void headless_clipboard_from_outside(std::optional<std::string> text);
// The next clipboard writes fail while set.
void headless_fail_clipboard(bool fail);

void headless_set_screen_size(int width, int height);

// What os_medium_removable answers for every path: false (a fixed disk) until a test says otherwise.
void headless_set_medium_removable(bool removable);

// The next atomic file replace fails: 1 while writing, 2 at the rename, 3 at the flush.
void headless_fail_next_replace(int stage);

// Once the clock has run limit_ms past the start, a quit message with code 0 is posted (once).
void headless_set_limit(uint32_t limit_ms);

// The exit path throws this instead of ending the process.
struct headless_exit {
    int code;
};
void headless_intercept_exit();

// A menu tree as text, one line per item, indented by two blanks per popup level: "ID CAPTION" for a
// command (" [grey]" and " [check]" after it when set), "-" for a separator, "> CAPTION" for a popup.
// Captions are the stored Shift-JIS with a tab written as "\t". Empty for a menu that does not exist.
std::string headless_menu_outline(os_menu menu);

// Appends a line to the headless log (when one is open): kind, then the fields, escaped.
void headless_log(std::string_view kind, std::initializer_list<std::string_view> utf8_fields);
// The screenshot file named by BRIVEL_HEADLESS_SCREENSHOT, empty when none.
const std::string& headless_screenshot_path();

// ---- The screen (os_present.h) ----
//
// Every window has a framebuffer of its client size that paints draw into and the accelerated path
// presents into; it keeps its pixels until the next reset, and at exit the one presented last is
// written to BRIVEL_HEADLESS_SCREENSHOT as PNG. The accelerated path stretches bilinearly. The display
// lists the modes below until a test sets others; full screen only records its mode.

// 0x00RRGGBB pixels, row by row from the top.
struct headless_image {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};
// The window's framebuffer (empty when nothing was drawn into it since the reset).
headless_image headless_window_pixels(os_window window);
// Writes the image as an 8-bit RGB PNG file (a host path). False when it cannot be written.
bool headless_write_png(const headless_image& image, const std::string& path);

// What was presented since the reset (or headless_present_record_clear).
struct headless_present_record {
    int paints = 0;                      // paints that drew something
    int blits = 0;                       // software copies
    int fills = 0;                       // software fills
    int presents = 0;                    // accelerated presents
    std::vector<os_rect> paint_regions;  // the clip rectangles of each paint, in order
    std::vector<os_rect> uploads;        // rectangles uploaded to the texture, in order
    std::vector<os_rect> present_destinations;
};
const headless_present_record& headless_present_log();
void headless_present_record_clear();

// Failures of the accelerated path: opening fails while set; the next present reports a lost device;
// the next reset fails.
void headless_accel_fail_open(bool fail);
void headless_accel_lose_next_present();
void headless_accel_fail_next_reset();
// The texture of the accelerated path (empty while the path is closed).
headless_image headless_accel_texture();

// The display's modes and its desktop mode. Default: 640x480, 800x600, 1024x768, 1280x720, 1280x1024,
// 1366x768, 1600x900 and 1920x1080 at 32 bits, 60 Hz, each also at 16 bits; the desktop 1920x1080x32.
void headless_set_display_modes(std::vector<os_display_mode> modes, os_display_mode desktop);
// Entering full screen fails while set.
void headless_fail_fullscreen(bool fail);
// Every full-screen change in order: the mode entered (the desktop's for a desktop full screen), or
// none for a leave.
const std::vector<std::optional<os_display_mode>>& headless_fullscreen_changes();
bool headless_screensaver_inhibited();

// Default metrics: caption 22, menu 20, border 1, sizing frame 4.
void headless_set_frame_metrics(os_frame_metrics metrics);
struct headless_window_facts {
    int32_t min_width = 0, min_height = 0, max_width = 0, max_height = 0;
    bool topmost = false;
    int restores = 0;
};
headless_window_facts headless_window_facts_of(os_window window);

// The movie overlay (os_overlay_place): its rectangle, whether it lies wholly outside the client area
// (parked), and whether its movie says it plays.
struct headless_overlay_facts {
    bool exists = false;
    os_rect rect{};
    bool parked = false;
    bool playing = false;
};
headless_overlay_facts headless_movie_overlay();

// The screenshot file of this run, as if BRIVEL_HEADLESS_SCREENSHOT named it (until the next reset).
void headless_set_screenshot_path(const std::string& path);

// Called by the backend itself: reset with the rest, and the screenshot at exit.
void headless_present_reset();
void headless_present_exiting();

// ---- Sound (os_audio.h) ----
//
// The device opens and takes every valid format unless told otherwise below. The mix is rendered for
// exactly the time passed (headless_advance, os_sleep_ms), silence while the device is closed or has
// no format, and recorded from the reset at the device's rate: the rate of the first format accepted
// (the time before it becomes silence at that rate; a later format of another rate goes on at its
// own). At exit the recording is written to BRIVEL_HEADLESS_AUDIO as a 16-bit stereo PCM WAV file,
// at 44,100 Hz when no format was ever accepted (the program keeps the frames only when it names a
// file; tests always have them). The reset forgets the device, its buffers, the
// recording and every failure below.

// Opening the device fails while set.
void headless_audio_fail_open(bool fail);
// These formats are refused from now on (replacing any earlier list).
void headless_audio_refuse_formats(std::vector<os_audio_format> formats);
// Every lock, or every cursor read, fails while set.
void headless_audio_fail_locks(bool fail);
void headless_audio_fail_positions(bool fail);
// A buffer's state; none for a buffer that does not exist. os_audio_buffers() lists them.
std::optional<os_audio_buffer_state> headless_audio_buffer(os_audio_buffer buffer);
// The recording's rate (0 while no format was ever accepted) and its frames so far: left, right.
uint32_t headless_audio_rate();
std::vector<int16_t> headless_audio_mix();
// The WAV file of this run, as if BRIVEL_HEADLESS_AUDIO named it (until the next reset).
void headless_audio_set_wav_path(const std::string& path);
// Writes 16-bit stereo frames (left, right) as a PCM WAV file (a host path). False when it cannot.
bool headless_write_wav(const std::vector<int16_t>& stereo, uint32_t rate, const std::string& path);
