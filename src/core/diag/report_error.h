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
//
// What the reporter needs of the script machine (the frames, the watch list, skipping) it asks of
// script_provider (script_provider.h), which the machine fills at its set-up.
#pragma once
#include <cstdint>
#include <string>

#include "core/hook_table.h"

void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same text to the debug log only: no box, no editor, no change to skipping.
void report_error_log_only(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The location of the current code position as report_error puts it in front of the text, from the
// frames script_provider gives: empty when no script object holds the current frame's code position
// (and always without a script machine); otherwise "A(l) : " for depth 0, "A(l).B(m) : " and
// "A(l).B(m).C(n) : " for depths 1 and 2, and the innermost four frames, outermost first, followed by
// " : " and a line feed from depth 3 on. A frame without object is named "(null)".
std::string report_error_location();

// Overrides for tests.
struct report_error_hook_table {
    // The location put in front of the text. Fallback: report_error_location.
    std::string (*location_prefix)();
    // A step run just before the box. Fallback: nothing.
    void (*before_box)();
    // Receives the text that is logged. Fallback: debug_log_write.
    void (*log_line)(const char* text);
};
// The fallback of log_line: the text to the debug log.
void report_error_log_line(const char* text);
inline constexpr report_error_hook_table report_error_hooks_fallbacks = {
    .location_prefix = report_error_location,
    .before_box = hook_nothing<void>,
    .log_line = report_error_log_line,
};
extern report_error_hook_table report_error_hooks;
void report_error_hooks_reset();
inline constexpr std::array report_error_hooks_members = {"location_prefix", "before_box", "log_line"};
static_assert(hook_members_match<report_error_hook_table>(report_error_hooks_members));

// What the reporter needs of later subsystems, filled by their install.
struct report_error_service_table {
    // Opens the author's editor at a line of a script object ("START.BVO", 12); the development
    // tools fill it. Fallback: nothing.
    void (*editor_open_at_line)(const char* object_name, int32_t line);
};
inline constexpr report_error_service_table report_error_services_fallbacks = {
    .editor_open_at_line = hook_nothing<void, const char*, int32_t>,
};
extern report_error_service_table report_error_services;
void report_error_services_reset();
inline constexpr std::array report_error_services_members = {"editor_open_at_line"};
static_assert(hook_members_match<report_error_service_table>(report_error_services_members));
