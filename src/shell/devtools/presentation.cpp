// What a development run shows of the scripts: the position in the title, the text trace, the watch
// list in the status bar, and the desktop's folders.
#include <cstdio>
#include <string>

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/clipboard_text.h"
#include "core/diag/main_window.h"
#include "core/diag/script_provider.h"
#include "core/files/crc.h"
#include "core/vm/skip_state.h"
#include "core/vm/value.h"
#include "core/vm/variables.h"
#include "platform/os_clock.h"
#include "platform/os_files.h"
#include "platform/os_menu.h"
#include "platform/sjis.h"
#include "shell/devtools/devtools.h"
#include "shell/devtools/devtools_internal.h"

namespace {

// Both limits count bytes without a terminator. A name of 259 bytes with ".bvs(", a line number of
// up to 11 characters, ")" and a newline makes 277, which fits the 300-byte buffers below.
constexpr std::size_t position_name_max = 259;
constexpr std::size_t trace_max = 8191;
script_position position{"", 0};
std::string trace;
bool watch_shown_once = false;
// In milliseconds of os_time_ms; it has no meaning until watch_shown_once is set.
uint32_t watch_shown_at = 0;

// The frame's script name without folder and extension.
std::string position_name(const std::string& object) {
    std::string name = object;
    // A byte search is enough for the dot: 0x2E lies below the trail bytes of Shift-JIS, which
    // begin at 0x40.
    if (std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return std::string(sjis_cut(name, position_name_max));
}

void show_frame(int32_t k) {
    script_frame f = script_provider.frame(k);
    // The position is stored before the skip test, so the editor and the trace header follow the
    // script even while fast skip leaves the title alone.
    position = {position_name(f.object), f.line};
    if (is_fast_skip()) return;
    char title[300];
    std::snprintf(title, sizeof title, "%s(%d)", position.name.c_str(), position.line);
    os_window_set_title(main_window(), title);
}

// Keeps the trace within its size, cut at a character boundary.
void trace_keep() {
    if (trace.size() > trace_max) trace.assign(sjis_cut(trace, trace_max));
}

}  // namespace

const script_position& current_position() { return position; }

void title_show_thread_line() {
    if (run_mode != 0) return;
    int32_t depth = script_provider.depth();
    if (depth < 0) return;
    int32_t chosen = 0;
    // The search goes from the current frame, at index depth, down to 0. With depth 3 and marks
    // only in the objects of frames 0 and 1, frame 1 is shown; when no object has marks, chosen
    // stays 0.
    for (int32_t k = depth; k >= 0; --k)
        if (script_provider.frame(k).object_has_marks) {
            chosen = k;
            break;
        }
    show_frame(chosen);
}

void title_show_current_line() {
    if (run_mode != 0) return;
    int32_t depth = script_provider.depth();
    if (depth >= 0) show_frame(depth);
}

// The header comes from the stored position, so one of the title calls has to run first for it to
// name the right line.
void trace_restart() {
    if (run_mode != 0) return;
    char head[300];
    std::snprintf(head, sizeof head, "%s.bvs(%d)\n", position.name.c_str(), position.line);
    trace = head;
    trace_keep();
}

void trace_append(const char* text) {
    if (run_mode != 0 || !text) return;
    // The min keeps the unsigned subtraction from wrapping. With 8190 bytes held there is room for
    // 1, so a two-byte character is left out whole.
    std::size_t room = trace_max - std::min(trace.size(), trace_max);
    std::string_view piece(text);
    trace += sjis_cut(piece, room);
}

void trace_copy() {
    if (run_mode != 0) return;
    // The separator goes into the trace itself, so later text follows it; when the trace is
    // already full, trace_keep cuts it off again.
    trace += "\r\n\r\n";
    trace_keep();
    clipboard_set_text(trace.c_str());
}

const std::string& trace_text() { return trace; }

std::string watch_list_text(std::string_view list) {
    std::string out;
    std::size_t i = 0;
    while (i < list.size()) {
        std::size_t end = list.find(' ', i);
        if (end == std::string_view::npos) end = list.size();
        std::string word(list.substr(i, end - i));
        i = end + 1;
        if (word.empty() || (word[0] != '#' && word[0] != '@')) continue;
        // The search starts at index 1 so that a leading '@' is not taken for the scope mark: "@s"
        // becomes "@s@GLOBAL", while "#n@f" stays as it is. The variable is found by the CRC of
        // the whole name, so the scope must be added before the lookup.
        if (word.find('@', 1) == std::string::npos) word += "@GLOBAL";
        const value_slot* v = var_find_persistent(crc32_str(word));
        char piece[64];
        if (!v) {
            out += "??? ";
        } else if (slot_type(*v) == type_int) {
            std::snprintf(piece, sizeof piece, "%d ", slot_int(*v));
            out += piece;
        } else if (slot_type(*v) == type_float) {
            std::snprintf(piece, sizeof piece, "%e ", double(slot_float(*v)));
            out += piece;
        } else if (slot_type(*v) == type_string) {
            out += '"';
            out += string_text(slot_handle(*v));
            out += "\" ";
        } else {
            out += "??? ";
        }
    }
    return out;
}

void watch_list_update() {
    // Polled ahead of the tests, so it also runs in a packaged run and with an empty watch list.
    devtools_poll();
    if (run_mode != 0 || env_forcedistribute() != 0 || reg_options.watch_list.empty()) return;
    uint32_t now = os_time_ms();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFFE to 5 is 7 ms,
    // still too soon. The flag lets the first update through whatever the clock says.
    if (watch_shown_once && now - watch_shown_at <= 9) return;
    watch_shown_once = true;
    watch_shown_at = now;
    os_window_set_status_text(main_window(), watch_list_text(reg_options.watch_list));
}

bool special_folder_path(int folder_id, std::string* path) {
    std::string found;
    if (folder_id == 5) found = os_documents_folder();
    else if (folder_id == 0x10) found = os_desktop_folder();
    // An unknown id leaves found empty and fails here too; *path is written on success only.
    if (found.empty() || found.size() >= 260) return false;
    *path = found;
    return true;
}

void presentation_state_clear() {
    position = {"", 0};
    trace.clear();
    watch_shown_once = false;
    watch_shown_at = 0;
}
