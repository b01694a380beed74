// The one path by which script errors reach the user.
#pragma once

// Formats the text with the caller's values (printf rules) and reports it. In a packaged run
// (run_mode 1) it does nothing. In a development run the text, prefixed with the call chain, goes to the
// debug log and a top-most Retry/Cancel box; Retry returns to the caller, which carries on with its
// fallback, Cancel ends the program with exit code -1.
void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same text to the debug log only: no box, no change to skipping.
void report_error_log_only(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hooks that later parts of the engine fill: the call-chain prefix of the current thread (returns an
// empty text when no script object holds the current code position), and the steps taken before the
// box (watch list, editor, skip modes). Both may be left empty.
#include <string>
struct report_error_hooks {
    std::string (*location_prefix)();
    void (*before_box)();
    void (*log_line)(const char* text);
};
void report_error_set_hooks(const report_error_hooks& hooks);
