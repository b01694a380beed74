// The clipboard and other programs' windows.
//
// Typing into another program is never done: paste_to_other_window changes nothing outside this
// program and gives 0, as it does when no other window is in front.
#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/diag/clipboard_text.h"
#include "core/diag/desktop.h"
#include "core/diag/main_window.h"

using namespace builtins;

int32_t clipboard_change_count = 0;
os_window last_foreign_window = 0;

namespace {

// The clipboard's text, at most 2031 bytes.
constexpr int clipboard_text_size = 2032;

int clipboard_get(const builtin_call&) {
    char buf[clipboard_text_size];
    clipboard_get_text(buf, clipboard_text_size);
    vm_push_string(buf);
    return 0;
}

int clipboard_set(const builtin_call& call) {
    clipboard_set_text(arg_text(call, 1).c_str());
    vm_push_int(0);
    return 0;
}

// clipboard_changes: the changes counted since the last call.
int clipboard_changes(const builtin_call&) {
    vm_push_int(clipboard_change_count);
    clipboard_change_count = 0;
    return 0;
}

int paste_to_other_window(const builtin_call&) {
    vm_push_int(0);
    return 0;
}

// activate_other_window: the last other window to the front, then the pending messages.
int activate_other_window(const builtin_call&) {
    if (last_foreign_window != 0) force_foreground(last_foreign_window);
    pump_messages();
    vm_push_int(0);
    return 0;
}

constexpr std::array clipboard_table = {
    builtin("clipboard_get$", clipboard_get),
    builtin("clipboard_set", clipboard_set),
    builtin("clipboard_changes", clipboard_changes),
    builtin("paste_to_other_window", paste_to_other_window),
    builtin("activate_other_window", activate_other_window),
};
static_assert(names_unique(clipboard_table));

}  // namespace

std::span<const builtin_entry> clipboard_builtins() { return clipboard_table; }
