/*
 * Builds one error text and carries it to the editor, the log and the box. assemble puts the
 * location in front of the formatted message; report_error then opens the editor, switches
 * skipping off, logs and shows the fatal box, while report_error_log_only ends after logging.
 * Frames come from script_provider, where index 0 is the outermost and depth() the innermost.
 */
#include "core/diag/report_error.h"

#include <cstdarg>

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/diag/debug_log.h"
#include "core/diag/format_text.h"
#include "core/diag/message_box.h"
#include "core/diag/script_provider.h"

namespace {

// How many frames the location names at most.
constexpr int32_t location_frames = 4;

std::string frame_name(const script_frame& f) { return f.in_object ? f.object : std::string("(null)"); }

std::string frame_text(const script_frame& f) { return frame_name(f) + format_text("(%d)", f.line); }

// The editor at the current frame's line; when that script has no line information (no read marks),
// once more at the nearest outer frame whose script has.
void open_editor() {
    if (!get_auto_open_error_line()) return;
    int32_t d = script_provider.depth();
    // A negative depth means there is no current frame to ask for.
    if (d < 0) return;
    script_frame current = script_provider.frame(d);
    if (!current.in_object) return;
    report_error_services.editor_open_at_line(current.object.c_str(), current.line);
    if (current.object_has_marks) return;
    // The search goes outwards from the caller of the current frame and stops at the first match,
    // so one error opens the editor at most twice.
    for (int32_t k = d - 1; k >= 0; --k) {
        script_frame f = script_provider.frame(k);
        if (!f.marks_cached) continue;
        report_error_services.editor_open_at_line(frame_name(f).c_str(), f.line);
        return;
    }
}

std::string assemble(const char* format, va_list args) {
    std::string text = report_error_hooks.location_prefix();
    text += format_text_v(format, args);
    return text;
}

}  // namespace

// debug_log_write takes a string_view and so does not fit the log_line pointer, which passes a
// const char*; this function adapts it.
void report_error_log_line(const char* text) { debug_log_write(text); }

report_error_hook_table report_error_hooks = report_error_hooks_fallbacks;
void report_error_hooks_reset() { report_error_hooks = report_error_hooks_fallbacks; }

report_error_service_table report_error_services = report_error_services_fallbacks;
void report_error_services_reset() { report_error_services = report_error_services_fallbacks; }

std::string report_error_location() {
    int32_t d = script_provider.depth();
    if (d < 0 || !script_provider.frame(d).in_object) return {};
    // With d = 5 the loop covers frames 2 to 5; with d = 3 it starts at 0 and names the whole
    // chain.
    int32_t first = d >= location_frames - 1 ? d - (location_frames - 1) : 0;
    std::string text;
    for (int32_t k = first; k <= d; ++k) {
        if (k > first) text += ".";
        text += frame_text(script_provider.frame(k));
    }
    // The line feed depends on the depth, not on whether frames were left out: d = 3 gets it
    // although all four frames are named.
    text += d >= location_frames - 1 ? " : \n" : " : ";
    return text;
}

void report_error(const char* format, ...) {
    if (run_mode == 1) return;
    script_provider.watch_list_update();
    va_list args;
    va_start(args, format);
    // The text is finished before the editor opens and skipping changes, so the log and the box
    // get the same string.
    std::string text = assemble(format, args);
    va_end(args);
    open_editor();
    script_provider.skip_off();
    // Logging comes before the box because Cancel there ends the program, and the line would be
    // lost.
    report_error_hooks.log_line(text.c_str());
    report_error_hooks.before_box();
    // The box runs the before-dialog callback (leaving full screen) before it opens.
    fatal_error_box_text(text.c_str());
}

void report_error_log_only(const char* format, ...) {
    if (run_mode == 1) return;
    script_provider.watch_list_update();
    va_list args;
    va_start(args, format);
    std::string text = assemble(format, args);
    va_end(args);
    report_error_hooks.log_line(text.c_str());
}
