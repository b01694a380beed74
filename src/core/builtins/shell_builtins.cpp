// The shell: the help file, the settings dialogs, web links, saving a page into the picture cache and
// the data sets.
//
// Only http(s) links and existing documents inside the game's folder are handed to the desktop's
// opener, always as one argument; a page is saved under a bare file name.
#include <array>
#include <string>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/config/settings.h"
#include "core/diag/message_box.h"
#include "core/diag/report_error.h"
#include "core/files/vfs.h"
#include "platform/os_process.h"

using namespace builtins;

namespace {

// help_open: the document HELP_FILE names; "none" (in any case) has none.
int help_open(const builtin_call&) {
    const std::string& help = env_help_file();
    if (!sjis_iequal(help, "none")) {
        before_dialog_hook();
        if (os_path_is_contained(help)) os_open_document(help);
    }
    vm_push_int(0);
    return 0;
}

int speed_dialog(const builtin_call&) {
    general_builtin_hooks.speed_dialog();
    vm_push_int(0);
    return 0;
}

int volume_dialog(const builtin_call&) {
    general_builtin_hooks.volume_dialog();
    vm_push_int(0);
    return 0;
}

// web_open(text): the link "http://" + text.
int web_open(const builtin_call& call) {
    before_dialog_hook();
    os_open_url("http://" + arg_text(call, 1));
    vm_push_int(0);
    return 0;
}

// page_save_kwt(page, name).
int page_save_kwt(const builtin_call& call) {
    std::string name = arg_text(call, 2);
    if (!bare_name(name)) report_error("page_save_kwt : ファイル名[%s]が不正です", name.c_str());
    else general_builtin_hooks.page_save_kwt(arg_int(call, 1), name);
    vm_push_int(0);
    return 0;
}

int mount(const builtin_call& call) {
    vm_push_int(dataset_mount(arg_text(call, 1)));
    return 0;
}

int unmount(const builtin_call& call) {
    vm_push_int(dataset_unmount(arg_text(call, 1)));
    return 0;
}

constexpr std::array shell_table = {
    builtin("help_open", help_open),
    builtin("speed_dialog", speed_dialog),
    builtin("volume_dialog", volume_dialog),
    builtin("web_open", web_open),
    builtin("page_save_kwt", page_save_kwt),
    builtin("dataset_mount", mount),
    builtin("dataset_unmount", unmount),
};
static_assert(names_unique(shell_table));

}  // namespace

std::span<const builtin_entry> shell_builtins() { return shell_table; }
