#include "core/diag/report_error.h"

#include <cstdarg>
#include <cstdio>

#include "core/diag/format_text.h"
#include "core/diag/message_box.h"
#include "core/vm/run_mode.h"

namespace {

report_error_hooks hooks{};


// The location prefix and the caller's text, filled separately: a "%" in a script name is never read
// as a placeholder.
std::string assemble(const char* format, va_list args) {
    std::string text = hooks.location_prefix ? hooks.location_prefix() : std::string();
    return text + format_text_v(format, args);
}

}  // namespace

void report_error_set_hooks(const report_error_hooks& h) { hooks = h; }

void report_error(const char* format, ...) {
    if (run_mode == 1) return;
    va_list args;
    va_start(args, format);
    std::string text = assemble(format, args);
    va_end(args);
    if (hooks.before_box) hooks.before_box();
    if (hooks.log_line) hooks.log_line(text.c_str());
    fatal_error_box_text(text.c_str());
}

void report_error_log_only(const char* format, ...) {
    if (run_mode == 1) return;
    va_list args;
    va_start(args, format);
    std::string text = assemble(format, args);
    va_end(args);
    if (hooks.log_line) hooks.log_line(text.c_str());
}
