/*
 * Appends stamped lines to a log file and builds the value and call-chain trace. debug_log_values
 * joins the value text and the frames from script_provider into one string and hands it to
 * debug_log_write, which stamps it once, so the later lines of a trace carry no time.
 */
#include "core/diag/debug_log.h"

#include <cstdio>

#include "core/config/run_mode.h"
#include "core/diag/format_text.h"
#include "core/diag/message_box.h"
#include "core/diag/script_provider.h"
#include "core/files/save_path.h"
#include "platform/os_clock.h"
#include "platform/os_files.h"
#include "platform/os_process.h"
#include "platform/sjis.h"

namespace {

constexpr const char* log_name = "debugout.log";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that itself contains from is
    // not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

void debug_log_write(std::string_view text) {
    if (run_mode != 0) return;
    os_file f = os_file_open(save_path(log_name), "a");
    if (!f) return;
    os_local_time t = os_now();
    std::string line = format_text("%02d%02d%02d_%02d%02d ", t.year % 100, t.month, t.day, t.hour, t.minute);
    line.append(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), f.get());
}

void debug_log_open() {
    before_dialog_hook();
    os_open_document(save_path(log_name));
}

void debug_log_values(int n, std::string* out) {
    if (run_mode != 0) return;
    std::string text = script_provider.values_text(n);
    std::string chain;
    // depth() is the index of the innermost frame; when it is below 0 the loop adds nothing.
    for (int32_t k = script_provider.depth(); k >= 0; --k) {
        script_frame f = script_provider.frame(k);
        chain += '\n';
        chain += f.in_object ? f.object : "(null)";
        chain += '(';
        chain += std::to_string(f.line);
        chain += ')';
    }
    // Lower case comes first so that replace_all can match: "START.BVO(12)" becomes
    // "start.bvo(12)", then "start.bvs(12)".
    sjis_lower_in_place(chain);
    text += chain;
    text += "\n-------------------";
    replace_all(text, ".bvo", ".bvs");
    debug_log_write(text);
    if (out) *out = text;
}
