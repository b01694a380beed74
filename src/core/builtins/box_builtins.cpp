// Message boxes, debug output and the text-entry dialog.
//
// A script's box switches skipping off, draws the current frame so that the screen is up to date,
// turns its arguments into text (each value and a space), brings the main window to the front and
// shows a modal box owned by it, captioned with its title. Its result is 1 for the button that stands
// for yes (OK, Retry or Yes), else 0. The debug boxes act in a development run only.
#include <array>
#include <string>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/config/run_mode.h"
#include "core/diag/clipboard_text.h"
#include "core/diag/debug_log.h"
#include "core/diag/main_window.h"
#include "core/vm/main_loop.h"
#include "core/vm/skip_state.h"
#include "platform/os_dialogs.h"

using namespace builtins;

namespace {

struct box_kind {
    os_box_buttons buttons;
    os_box_icon icon;
    os_box_answer yes;  // the answer that gives 1
};

int show_box(const builtin_call& call, const box_kind& kind) {
    skip_off();
    main_loop_hooks.render_frame();
    std::string text = format_values(call.argc);
    os_window owner = main_window();
    os_window_to_front(owner);
    os_box_answer answer =
        os_message_box(owner, text.c_str(), main_window_title().c_str(), kind.buttons, kind.icon, false);
    return kind.buttons != os_box_buttons::ok && answer == kind.yes ? 1 : 0;
}

template <os_box_buttons buttons, os_box_icon icon, os_box_answer yes>
int box(const builtin_call& call) {
    vm_push_int(show_box(call, {buttons, icon, yes}));
    return 0;
}

// A development run logs the values with the call chain, shows the box and switches skipping off
// again; a packaged run shows nothing and gives 0 for the OK box, 1 for the others.
template <os_box_buttons buttons, os_box_answer yes>
int debug_box(const builtin_call& call) {
    if (run_mode != 0) {
        vm_push_int(buttons == os_box_buttons::ok ? 0 : 1);
        return 0;
    }
    debug_log_values(call.argc);
    int result = show_box(call, {buttons, os_box_icon::error, yes});
    skip_off();
    vm_push_int(result);
    return 0;
}

constexpr os_box_buttons ok = os_box_buttons::ok;
constexpr os_box_buttons okcancel = os_box_buttons::okcancel;
constexpr os_box_buttons retrycancel = os_box_buttons::retrycancel;
constexpr os_box_buttons yesno = os_box_buttons::yesno;
constexpr os_box_icon plain = os_box_icon::none;
constexpr os_box_icon question = os_box_icon::question;
constexpr os_box_icon warning = os_box_icon::warning;
constexpr os_box_answer a_ok = os_box_answer::ok;
constexpr os_box_answer a_retry = os_box_answer::retry;
constexpr os_box_answer a_yes = os_box_answer::yes;

int debugout(const builtin_call& call) {
    debug_log_values(call.argc);
    vm_push_int(0);
    return 0;
}

// msgbox_trace: the values and the call chain go to the log, to the clipboard and into a box with the
// error icon. The trace exists in a development run only; a packaged run shows nothing.
int msgbox_trace(const builtin_call& call) {
    std::string text;
    if (run_mode == 0) {
        debug_log_values(call.argc, &text);
        clipboard_set_text(text.c_str());
        os_message_box(main_window(), text.c_str(), main_window_title().c_str(), os_box_buttons::ok,
                       os_box_icon::error, false);
    }
    vm_push_int(0);
    return 0;
}

// enter_string$(prompt [, default]): the text entered in the dialog "ENTER_STRING".
int enter_string(const builtin_call& call) {
    std::string prompt = arg_text(call, 1);
    std::string default_text = call.argc >= 2 ? arg_text(call, 2) : std::string();
    push_text(general_builtin_hooks.enter_string_dialog(prompt, default_text));
    return 0;
}

constexpr std::array box_table = {
    builtin("msgbox", box<ok, plain, a_ok>),
    builtin("msgbox_okcancel", box<okcancel, plain, a_ok>),
    builtin("msgbox_retrycancel", box<retrycancel, plain, a_retry>),
    builtin("msgbox_yesno", box<yesno, plain, a_yes>),
    builtin("msgbox_question", box<ok, question, a_ok>),
    builtin("msgbox_question_okcancel", box<okcancel, question, a_ok>),
    builtin("msgbox_question_retrycancel", box<retrycancel, question, a_retry>),
    builtin("msgbox_question_yesno", box<yesno, question, a_yes>),
    builtin("msgbox_warning", box<ok, warning, a_ok>),
    builtin("msgbox_warning_okcancel", box<okcancel, warning, a_ok>),
    builtin("msgbox_warning_yesno", box<yesno, warning, a_yes>),
    builtin("msgbox_debug", debug_box<ok, a_ok>),
    builtin("msgbox_debug_okcancel", debug_box<okcancel, a_ok>),
    builtin("msgbox_debug_retrycancel", debug_box<retrycancel, a_retry>),
    builtin("msgbox_debug_yesno", debug_box<yesno, a_yes>),
    builtin("debugout", debugout),
    builtin("msgbox_trace", msgbox_trace),
    builtin("enter_string$", enter_string),
};
static_assert(names_unique(box_table));

}  // namespace

std::span<const builtin_entry> box_builtins() { return box_table; }
