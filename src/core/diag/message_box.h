// Message boxes over the main window, with the window title as caption.
//
// The printf forms format into at most 1023 bytes (longer results are cut at a character boundary).
// The _text forms take a text that is shown as it stands: error texts that hold script names or file
// names are never used as formats.
#pragma once
#include "core/hook_table.h"

// Top-most, OK, no icon.
void message_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
void message_box_text(const char* text);
// Yes and No with the question icon, not top-most: 1 for Yes, else 0.
int ask_yes_no(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ask_yes_no_text(const char* text);
// Top-most with the error icon and OK; the text goes to the clipboard first.
void error_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error_box_text(const char* text);
// Top-most with the exclamation icon and OK; the text goes to the clipboard first.
void warning_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning_box_text(const char* text);
// Top-most with the error icon, Retry and Cancel; the text goes to the clipboard first. Returns after
// Retry; after Cancel the exit callback runs and the program ends with exit code -1.
void fatal_error_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fatal_error_box_text(const char* text);

// The callbacks later subsystems give the boxes (the shape: core/hook_table.h).
struct message_box_hook_table {
    // Runs before error and fatal boxes and, through before_dialog_hook, before any modal dialog or
    // shell action that may take long: leaves full screen. Fallback: nothing.
    void (*before_dialog)();
    // Runs before a fatal box ends the program: the shell's abort clean-up. Fallback: nothing.
    void (*before_exit)();
};
inline constexpr message_box_hook_table message_box_hooks_fallbacks = {
    .before_dialog = hook_nothing<void>,
    .before_exit = hook_nothing<void>,
};
inline constexpr std::array message_box_hooks_members = {"before_dialog", "before_exit"};
static_assert(hook_members_match<message_box_hook_table>(message_box_hooks_members));
extern message_box_hook_table message_box_hooks;
void message_box_hooks_reset();

// Runs the before-dialog callback.
void before_dialog_hook();
