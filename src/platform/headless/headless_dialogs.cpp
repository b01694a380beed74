// The headless backend's dialogs: driven by the dialog actions of the input file (or of a test),
// recorded, and logged as "dialog NAME" and "dialog_end NAME RESULT".
#include <algorithm>
#include <climits>

#include "platform/headless/headless_control.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_internal.h"
#include "platform/os_dialogs.h"
#include "platform/os_files.h"
#include "platform/sjis.h"

namespace {

std::vector<headless_dialog_record> records;

void apply(os_dialog& d, const headless_dialog_action& a) {
    if (a.verb == "click") {
        os_dialog_press(d, a.id);
    } else if (a.verb == "check") {
        os_dialog_set_check(d, a.id, a.value);
    } else if (a.verb == "text") {
        os_dialog_type(d, a.id, a.text);
    } else if (a.verb == "select") {
        os_dialog_select(d, a.id, a.value);
    } else if (a.verb == "slider") {
        os_dialog_slide(d, a.id, a.value);
    } else if (a.verb == "tab") {
        for (const os_control& c : d.controls)
            if (c.kind == os_control_kind::tab) {
                os_dialog_select(d, c.id, a.value);
                break;
            }
    } else if (a.verb == "ok") {
        os_dialog_press(d, 1);
    } else if (a.verb == "cancel") {
        os_dialog_press(d, 2);
    } else if (a.verb == "rightclick") {
        os_dialog_right_click(d);
    } else if (a.verb == "tick") {
        // Time passes up to the dialog's next timer, which runs.
        uint32_t step = 1;
        if (!d.timers.empty()) {
            int32_t until = INT32_MAX;
            for (const os_dialog_timer& t : d.timers) until = std::min(until, int32_t(t.due_ms - headless_clock_now()));
            step = uint32_t(std::max(until, 1));
        }
        headless_clock_advance(step);
        os_dialog_tick(d);
    }
}

// Time passes up to the next event of the input file or the next timer of the dialog, whichever
// comes first; the events due are delivered and the timers due run.
void wait_for_next(os_dialog& d) {
    uint32_t now = headless_clock_now();
    uint32_t elapsed = now - headless_start_ms;
    uint32_t step = 10;
    if (std::optional<uint32_t> next = headless_input_next_time(); next && *next > elapsed) step = *next - elapsed;
    for (const os_dialog_timer& t : d.timers) {
        int32_t until = int32_t(t.due_ms - now);
        step = std::min(step, uint32_t(std::max(until, 1)));
    }
    headless_clock_advance(std::max<uint32_t>(step, 1));
    headless_input_deliver(headless_clock_now() - headless_start_ms);
    os_dialog_tick(d);
}

}  // namespace

void headless_dialog_loop(os_dialog& d) {
    const char* name = d.source && d.source->name ? d.source->name : "";
    headless_log("dialog", {name});
    records.push_back({name, d.caption, d.controls, 0, {}, {}});
    while (!d.ended) {
        if (std::optional<headless_dialog_action> a = headless_dialog_action_take()) {
            apply(d, *a);
            continue;
        }
        if (!headless_dialog_actions_left()) {
            os_dialog_press(d, d.default_command);
            break;
        }
        wait_for_next(d);
    }
    if (!d.ended) os_dialog_end(d, d.default_command);
    records.back().result = d.result;
    records.back().final_controls = d.controls;
    records.back().final_picture = d.picture;
    headless_log("dialog_end", {name, std::to_string(d.result)});
}

// The name box is control 0; OK chooses, Cancel (or no action left) cancels. Saving over a file asks
// first; a No keeps the dialog open. A folder that is not there opens the current folder, as the sdl
// browser does.
std::optional<std::string> headless_file_dialog(const os_file_dialog_request& request, bool* failed) {
    *failed = false;
    os_file_dialog_request r = request;
    if (!r.folder.empty() && !os_is_folder(r.folder)) r.folder = os_current_folder();
    const char* name = r.save ? "SAVEFILE" : "OPENFILE";
    headless_log("dialog", {name});
    std::string typed = r.suggested_name;
    std::optional<std::string> chosen;
    for (;;) {
        std::optional<headless_dialog_action> a = headless_dialog_action_take();
        if (!a) {
            if (!headless_dialog_actions_left()) break;
            uint32_t elapsed = headless_clock_now() - headless_start_ms;
            std::optional<uint32_t> next = headless_input_next_time();
            headless_clock_advance(next && *next > elapsed ? *next - elapsed : 10);
            headless_input_deliver(headless_clock_now() - headless_start_ms);
            continue;
        }
        if (a->verb == "text" && a->id == 0) typed = a->text;
        if (a->verb == "cancel") break;
        if (a->verb != "ok" || typed.empty()) continue;
        std::string path = os_file_dialog_path(r, typed);
        if (r.save && os_is_file(path)) {
            std::string question = path + " は既に存在します。\n上書きしますか?";
            if (os_message_box(r.owner, question.c_str(), r.title.c_str(), os_box_buttons::yesno, os_box_icon::warning,
                               false) != os_box_answer::yes)
                continue;
        }
        chosen = path;
        break;
    }
    records.push_back({name, r.title, {}, chosen ? 1 : 2, {}, {}});
    headless_log("dialog_end", {name, chosen ? "1" : "2"});
    return chosen;
}

const std::vector<headless_dialog_record>& headless_dialogs() { return records; }
void headless_clear_dialogs() { records.clear(); }
