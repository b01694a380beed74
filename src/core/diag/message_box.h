// Message boxes over the main window, with the window title as caption.
//
// The printf forms format into at most 1023 bytes (longer results are cut at a character boundary).
// The _text forms take a text that is shown as it stands: error texts that hold script names or file
// names are never used as formats.
#pragma once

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

// Callbacks installed once at start-up (nullptr uninstalls). The before-dialog callback runs before
// error and fatal boxes and, through before_dialog_hook, before any modal dialog or shell action that
// may take long; the exit callback runs before a fatal box ends the program.
void set_before_dialog_callback(void (*callback)());
void set_exit_callback(void (*callback)());
// Runs the before-dialog callback when one is installed.
void before_dialog_hook();
