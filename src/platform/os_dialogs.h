// Message boxes, modal dialogs and the file dialogs.
//
// A box belongs to its owner window (0: none) and is modal. A box asked for off the main thread is
// handed to the main thread, which shows it the next time it takes messages; the asking thread waits.
// Never call with a lock held that the main thread may need.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_window.h"

enum class os_box_buttons { ok, okcancel, yesno, yesnocancel, retrycancel };
enum class os_box_icon { none, error, warning, question, information };
enum class os_box_answer { ok, cancel, yes, no, retry };

// Texts are Shift-JIS. Returns the button pressed.
os_box_answer os_message_box(os_window owner, const char* text, const char* caption, os_box_buttons buttons,
                             os_box_icon icon, bool topmost);

// The answer a box takes when nobody answers it: cancel where there is a cancel button, no for a yes/no
// box, ok for an ok box. The headless backend answers with it once its queue is used up.
os_box_answer os_box_default_answer(os_box_buttons buttons);

const char* os_box_buttons_name(os_box_buttons buttons);  // "ok", "okcancel", ...
const char* os_box_answer_name(os_box_answer answer);     // "ok", "cancel", "yes", "no", "retry"

// ---- Modal dialogs from templates ----
//
// A dialog is a template of our own (caption, font, size and controls in dialog units; the
// templates live in src/resources) brought to life as a record of controls by id, and a procedure of
// the engine's that the host calls with events. The host owns the loop: the sdl backend draws the
// record in the owner's window and turns the player's input into changes of the controls; the
// headless backend takes the dialog actions of its input file. Either way the control changes first
// and the procedure hears of it after, so it reads the new state:
//   button, link, check, radio   command (id); a check toggles, a radio ticks itself and clears the
//                                 rest of its group
//   trackbar                      command (id), value the new position
//   list view, combo              row (id), value the row
//   tab                           tab (id), value the tab
//   edit                          no event; the text is there when the procedure reads it
//   the dialog's timers           timer (timer id)
//   a right click in the dialog   right_click
//   the preview page's repaint    paint (id of the preview control); the procedure draws into it
// The procedure ends the dialog with os_dialog_end. Texts are Shift-JIS. Main thread only, no lock
// held; the owner window keeps its paints and timers and gets no input while the dialog is up.

enum class os_control_kind : uint8_t { static_text, link, icon, edit, check, radio, button, trackbar, list_view,
                                       combo, tab, preview };

enum : uint16_t {
    OS_CONTROL_DEFAULT = 1,  // the default push button
    OS_CONTROL_CENTRED = 2,  // text centred in its rectangle
    OS_CONTROL_GROUP = 4,    // a radio that starts a new group (the radios after it join it)
    OS_CONTROL_MULTILINE = 8,
};

struct os_control_template {
    int32_t id;  // -1 for a static that is never addressed
    os_control_kind kind;
    const char* text;  // Shift-JIS, may be empty
    int16_t x, y, width, height;  // dialog units
    uint16_t flags = 0;
};

struct os_dialog_template;

// A tabbed dialog's child pages: the tab's text and the page's template, laid into the tab area.
struct os_dialog_page_template {
    const char* tab;
    const os_dialog_template* page;
};

struct os_dialog_template {
    const char* name;  // as logged: "SPEEDCONFIG"
    const char* caption;
    const char* font;
    int32_t font_points;
    int16_t width, height;  // dialog units
    const os_control_template* controls;
    std::size_t control_count;
    // Pages shown by the dialog's tab control, one at a time (none for a plain dialog).
    const os_dialog_page_template* pages = nullptr;
    std::size_t page_count = 0;
};

struct os_control {
    int32_t id = 0;
    os_control_kind kind = os_control_kind::static_text;
    std::string text;
    int16_t x = 0, y = 0, width = 0, height = 0;
    uint16_t flags = 0;
    int32_t page = 0;   // 0: the dialog's own; k: a control of child page k (1-based)
    int32_t group = 0;  // radios: the index of the radio that starts the group
    bool visible = true, enabled = true;
    int32_t value = 0;  // check and radio 0/1, trackbar position, selected row or tab (-1: none)
    int32_t low = 0, high = 100;  // trackbar range
    std::vector<std::string> rows;  // list view, combo and tab entries; a list view's cells split by "\t"
    // A list view's columns: heading and width in pixels (none: one column without headings).
    struct column {
        std::string title;
        int32_t width;
    };
    std::vector<column> columns;
};

// An 8-bit page the procedure paints a preview into (0 ink, 255 empty, as os_font draws).
struct os_dialog_page {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// A 32-bit picture the procedure shows unscaled at a point of the dialog, in pixels from the top
// left of its client area: B, G, R and a fourth byte per pixel, rows top first. Empty: none.
struct os_dialog_picture {
    int32_t x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

enum class os_dialog_event : uint8_t { init, command, timer, row, tab, paint, right_click };

struct os_dialog;
using os_dialog_proc = void (*)(os_dialog& dialog, os_dialog_event event, int32_t id, int32_t value);

struct os_dialog_timer {
    uint32_t id, interval_ms, due_ms;
};

struct os_dialog {
    const os_dialog_template* source = nullptr;
    os_window owner = 0;
    std::string caption;
    std::vector<os_control> controls;
    // The child page on show (1-based; 0 for a dialog without pages), and the page the control
    // operations address: -1 the dialog's own controls and those of the page on show, k the controls
    // of page k only (the procedure of a tabbed dialog sets it while it works for one page).
    int32_t page = 0;
    int32_t scope = -1;
    os_dialog_proc proc = nullptr;
    void* user = nullptr;  // the procedure's own state
    // The command an unattended dialog takes: the headless backend presses it once its input has no
    // dialog action left (2, Cancel, for most dialogs).
    int32_t default_command = 2;
    std::vector<os_dialog_timer> timers;
    os_dialog_page preview;  // sized by the preview control when the dialog opens (1 unit: 1 pixel)
    os_dialog_picture picture;
    bool ime_on = false;     // the input method is on for the dialog's edit boxes (off again at its end)
    bool ended = false;
    int32_t result = 0;
};

// Shows the dialog modally over the owner and returns the value it ended with. A dialog with an edit
// box has the input method on while it is up. The init event comes first; a dialog whose backend cannot show it ends at once as if its default command were pressed.
int32_t os_dialog_run(os_window owner, const os_dialog_template& dialog, os_dialog_proc proc, void* user,
                      int32_t default_command = 2);

os_control* os_dialog_control(os_dialog& dialog, int32_t id);
// A control made by the procedure (a list view laid into a tab's area), among the dialog's own.
os_control& os_dialog_add(os_dialog& dialog, os_control control);
void os_dialog_end(os_dialog& dialog, int32_t result);
// A control taken out of the dialog: hidden and never addressed by input again.
void os_dialog_remove(os_dialog& dialog, int32_t id);
void os_dialog_show(os_dialog& dialog, int32_t id, bool visible);
void os_dialog_enable(os_dialog& dialog, int32_t id, bool enabled);
void os_dialog_set_text(os_dialog& dialog, int32_t id, std::string_view text);
// The text, at most size - 1 bytes cut at a character boundary; empty for a missing control.
std::string os_dialog_text(os_dialog& dialog, int32_t id, std::size_t size = 2048);
void os_dialog_set_value(os_dialog& dialog, int32_t id, int32_t value);
// 0 for a missing control.
int32_t os_dialog_value(os_dialog& dialog, int32_t id);
// A radio ticked, the others of its group cleared.
void os_dialog_tick_radio(os_dialog& dialog, int32_t id);
void os_dialog_set_range(os_dialog& dialog, int32_t id, int32_t low, int32_t high);
void os_dialog_set_rows(os_dialog& dialog, int32_t id, std::vector<std::string> rows);
// Timers of the dialog, delivered as timer events while it is up (replacing one of the same id).
void os_dialog_set_timer(os_dialog& dialog, uint32_t id, uint32_t ms);
void os_dialog_kill_timer(os_dialog& dialog, uint32_t id);
// Asks for a paint event for the preview control.
void os_dialog_repaint(os_dialog& dialog);

// What the player does, for the backends: the change and then the procedure's event. A missing,
// removed, hidden or disabled control takes nothing. press: a button, link, check (toggles) or
// radio; set_check: a check to 0 or 1; slide: a trackbar (clamped to its range); select: a row of a
// list or combo, or a tab of a tab control; type: the text of an edit box (or a combo's own text).
void os_dialog_press(os_dialog& dialog, int32_t id);
void os_dialog_set_check(os_dialog& dialog, int32_t id, int32_t on);
void os_dialog_slide(os_dialog& dialog, int32_t id, int32_t value);
void os_dialog_select(os_dialog& dialog, int32_t id, int32_t row);
void os_dialog_type(os_dialog& dialog, int32_t id, std::string_view text);
void os_dialog_right_click(os_dialog& dialog);
// Delivers the timers whose time has come by now (os_time_ms).
void os_dialog_tick(os_dialog& dialog);

// ---- The common file dialogs ----
//
// Open or save a file: the title, the folder the dialog opens in, one filter (its name, as
// "BMP Files (*.BMP)", and pattern, as "*.bmp"), the default extension added to a name typed without
// one, and the suggested name. The save form asks before overwriting a file (a No keeps the dialog
// open). Gives the path chosen (folder and name joined with "\", an engine path), none when the
// player cancelled; sets *failed when the dialog itself could not be shown.
struct os_file_dialog_request {
    bool save = false;
    os_window owner = 0;
    std::string title, folder, filter_name, filter_pattern, default_extension, suggested_name;
};
std::optional<std::string> os_file_dialog(const os_file_dialog_request& request, bool* failed = nullptr);
// The path a name typed into a file dialog stands for: an absolute name as it is, else the folder
// and the name; the default extension added when the name has none.
std::string os_file_dialog_path(const os_file_dialog_request& request, std::string_view typed);

// The modeless start-up notice: a small box with a caption and one line of text (Shift-JIS) shown over
// the owner window (0: the main window) while start-up does long work. It takes no input and stays
// until closed; showing another replaces it. The sdl backend draws it inside the main window, or in
// a small window of its own while none exists; the headless backend only keeps it, for
// os_notice_shown.
void os_notice_show(os_window owner, const char* caption, const char* text);
void os_notice_close();
struct os_notice {
    os_window owner;
    std::string caption, text;  // Shift-JIS
};
// The notice shown now, if any.
std::optional<os_notice> os_notice_shown();
