#include "core/diag/debug_log.h"

#include <cstdio>

#include "core/diag/format_text.h"
#include "core/diag/message_box.h"
#include "core/vm/run_mode.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "platform/os_clock.h"
#include "platform/os_files.h"
#include "platform/os_process.h"
#include "platform/sjis.h"

namespace {

constexpr std::size_t max_base_folder = 511;
constexpr std::size_t max_values_text = 2047;
constexpr const char* log_name = "debugout.log";

std::string base_folder;

// Appends a piece to a text that may hold at most max bytes, cutting at a character boundary.
void append_cut(std::string& text, std::string_view piece, std::size_t max) {
    if (text.size() >= max) return;
    text += sjis_cut(piece, max - text.size());
}

std::string value_text(const value_slot& v) {
    switch (slot_type(v)) {
    case type_int: return format_text("%d ", slot_int(v));
    case type_float: return format_text("%f ", double(slot_float(v)));
    case type_string: return format_text("%s ", string_text(slot_handle(v)));
    case type_int_array: return "[INT_ARRAY] ";
    case type_float_array: return "[FIXED_ARRAY] ";
    case type_string_array: return "[STRING_ARRAY] ";
    default: return {};
    }
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

void set_save_base_folder(std::string_view folder) { base_folder = std::string(sjis_cut(folder, max_base_folder)); }
const std::string& save_base_folder() { return base_folder; }

std::string save_path(std::string_view relative) {
    if (base_folder.empty()) return std::string(relative);
    return base_folder + "\\" + std::string(relative);
}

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

std::string format_values(int n) {
    std::string text;
    if (!vm_current_stack.stack || n <= 0) return text;
    uint32_t sp = *vm_current_stack.sp;
    if (uint32_t(n) > sp) n = int(sp);
    for (int k = 0; k < n; ++k) append_cut(text, value_text(vm_current_stack.stack->slots[sp - 1 - uint32_t(k)]),
                                          max_values_text);
    return text;
}

void debug_log_values(int n, std::string* out) {
    if (run_mode != 0) return;
    std::string text = format_values(n);
    std::string chain;
    if (thread* t = current_thread) {
        for (int32_t k = t->depth; k >= 0; --k) {
            chain += '\n';
            chain += script_name_at(t->frames[k].ip);
            chain += '(';
            chain += std::to_string(t->frames[k].line);
            chain += ')';
        }
    }
    sjis_lower_in_place(chain);
    text += chain;
    text += "\n-------------------";
    replace_all(text, ".bvo", ".bvs");
    debug_log_write(text);
    if (out) *out = text;
}

std::string script_name_at(uint32_t address) {
    const script_object* object = find_script_object_by_code(address);
    return object ? object->name : std::string("(null)");
}
