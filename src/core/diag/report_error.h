// The one path by which script errors reach the user.
//
// In a development run (run_mode 0) the text names where the error happened, as the chain of script
// objects and lines of the current thread's innermost frames ("START.BVO(12).SUB.BVO(3) : ..."), goes
// to the debug log, may open the author's editor at the line, and is shown in a top-most Retry/Cancel
// box (also put on the clipboard): Retry returns to the caller, which carries on with its fallback;
// Cancel ends the program with exit code -1. Skipping is switched off first. A packaged run does
// nothing.
//
// The caller's format text is filled with the caller's values, and the location is put in front of
// the result: script names and values are never read as a format.
#pragma once
#include <cstdint>
#include <string>

void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same text to the debug log only: no box, no editor, no change to skipping.
void report_error_log_only(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The location of the current code position as report_error puts it in front of the text: empty when
// no script object holds the current frame's ip; otherwise "A(l) : " for depth 0, "A(l).B(m) : " and
// "A(l).B(m).C(n) : " for depths 1 and 2, and the innermost four frames, outermost first, followed by
// " : " and a line feed from depth 3 on. A frame without object is named "(null)".
std::string report_error_location();

// Overrides for tests: a location in place of report_error_location, a step run just before the box,
// and a receiver of the logged text in place of the debug log. Each may be null.
struct report_error_hooks {
    std::string (*location_prefix)();
    void (*before_box)();
    void (*log_line)(const char* text);
};
void report_error_set_hooks(const report_error_hooks& hooks);

// The services of other subsystems the reporter uses; each may be null (then nothing happens).
struct report_error_service_table {
    // Opens the author's editor at a line of a script object ("START.BVO", 12).
    void (*editor_open_at_line)(const char* object_name, int32_t line);
    // Switches force, read, unread and fast skip off.
    void (*skip_off)();
};
extern report_error_service_table report_error_services;
