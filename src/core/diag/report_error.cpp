#include "core/diag/report_error.h"

#include <cstdarg>

#include "core/config/registry.h"
#include "core/diag/debug_log.h"
#include "core/diag/format_text.h"
#include "core/diag/message_box.h"
#include "core/vm/main_loop.h"
#include "core/vm/run_mode.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"

namespace {

report_error_hooks hooks{};

// How many frames the location names at most.
constexpr int32_t location_frames = 4;

std::string frame_text(const call_frame& f) {
    std::string text = script_name_at(f.ip);
    text += format_text("(%d)", f.line);
    return text;
}

// The editor at the current frame's line; when that script has no line information (no read marks),
// once more at the nearest outer frame whose script has.
void open_editor() {
    if (!report_error_services.editor_open_at_line || !get_auto_open_error_line()) return;
    thread* t = current_thread;
    if (!t || !current_frame) return;
    const script_object* object = find_script_object_by_code(current_frame->ip);
    if (!object) return;
    report_error_services.editor_open_at_line(object->name.c_str(), current_frame->line);
    if (object->marks) return;
    for (int32_t k = t->depth - 1; k >= 0; --k) {
        const call_frame& f = t->frames[k];
        if (f.marks_kind != call_frame::marks_state::record) continue;
        report_error_services.editor_open_at_line(script_name_at(f.ip).c_str(), f.line);
        return;
    }
}

std::string assemble(const char* format, va_list args) {
    std::string text = hooks.location_prefix ? hooks.location_prefix() : report_error_location();
    text += format_text_v(format, args);
    return text;
}

void log_text(const std::string& text) {
    if (hooks.log_line) hooks.log_line(text.c_str());
    else debug_log_write(text);
}

}  // namespace

report_error_service_table report_error_services{};

void report_error_set_hooks(const report_error_hooks& h) { hooks = h; }

std::string report_error_location() {
    thread* t = current_thread;
    if (!t || !current_frame || !find_script_object_by_code(current_frame->ip)) return {};
    int32_t d = t->depth;
    int32_t first = d >= location_frames - 1 ? d - (location_frames - 1) : 0;
    std::string text;
    for (int32_t k = first; k <= d; ++k) {
        if (k > first) text += ".";
        text += frame_text(t->frames[k]);
    }
    text += d >= location_frames - 1 ? " : \n" : " : ";
    return text;
}

void report_error(const char* format, ...) {
    if (run_mode == 1) return;
    main_loop_hooks.watch_list_update();
    va_list args;
    va_start(args, format);
    std::string text = assemble(format, args);
    va_end(args);
    open_editor();
    if (report_error_services.skip_off) report_error_services.skip_off();
    log_text(text);
    if (hooks.before_box) hooks.before_box();
    // The box runs the before-dialog callback (leaving full screen) before it opens.
    fatal_error_box_text(text.c_str());
}

void report_error_log_only(const char* format, ...) {
    if (run_mode == 1) return;
    main_loop_hooks.watch_list_update();
    va_list args;
    va_start(args, format);
    std::string text = assemble(format, args);
    va_end(args);
    log_text(text);
}
