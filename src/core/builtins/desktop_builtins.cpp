// The desktop, the screen page and the main window: wallpaper settings, the page shown as the
// screen, the window's shrink mode, the script cursor, dropped files and the double-click filter.
#include <algorithm>
#include <array>
#include <string>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/config/registry.h"
#include "core/diag/desktop.h"
#include "core/diag/report_error.h"
#include "platform/os_files.h"

using namespace builtins;

int32_t drop_accept_flag = 0;
std::string dropped_path;

namespace {

// wallpaper_set(path, style): style 1 tiles, 2 stretches, anything else centres. The settings go to
// this program's own store, which never fails: the result is 0.
int wallpaper_set(const builtin_call& call) {
    int32_t style = arg_int(call, 2);
    set_wallpaper(arg_text(call, 1).c_str(), style == 1 || style == 2 ? style : 0);
    vm_push_int(0);
    return 0;
}

int set_frontbuffer(const builtin_call& call) {
    if (!general_builtin_hooks.front_buffer_set(arg_int(call, 1)))
        report_error("set_frontbuffer : ページが存在しません");
    vm_push_int(0);
    return 0;
}

// window_shrink([mode]): the stored mode; a mode given (brought into 0 ... 2) that differs from it is
// stored and applied.
int window_shrink(const builtin_call& call) {
    int32_t stored = reg_value_int(reg_value::RegSyukusyou);
    if (call.argc >= 1) {
        int32_t mode = std::clamp(arg_int(call, 1), 0, 2);
        if (mode != stored) {
            reg_value_set(reg_value::RegSyukusyou, mode);
            general_builtin_hooks.window_shrink_apply(mode);
        }
    }
    vm_push_int(stored);
    return 0;
}

// movie_cursor(name): with "movie\cursor.cur" present, the cursor file "movie\" + name becomes the
// script cursor; a name that leaves the folder is not looked at.
int movie_cursor(const builtin_call& call) {
    std::string path = "movie\\" + arg_text(call, 1);
    if (os_is_file("movie\\cursor.cur") && os_path_is_contained(path)) general_builtin_hooks.movie_cursor_load(path);
    vm_push_int(0);
    return 0;
}

// drop_accept(flag): whether the window takes dropped files; turning it on forgets the last drop.
int drop_accept(const builtin_call& call) {
    drop_accept_flag = arg_int(call, 1);
    general_builtin_hooks.drop_accept_files(drop_accept_flag != 0);
    if (drop_accept_flag != 0) dropped_path.clear();
    vm_push_int(0);
    return 0;
}

int dropped_file(const builtin_call&) {
    push_text(dropped_path);
    return 0;
}

// double_click_mask(ignored, mask): the mask is the second argument; without it the mask is 1.
int double_click_mask(const builtin_call& call) {
    general_builtin_hooks.double_click_mask_set(call.argc >= 2 ? arg_int(call, 2) : 1);
    vm_push_int(0);
    return 0;
}

constexpr std::array desktop_table = {
    builtin("wallpaper_set", wallpaper_set),
    builtin("set_frontbuffer", set_frontbuffer),
    builtin("window_shrink", window_shrink),
    builtin("movie_cursor", movie_cursor),
    builtin("drop_accept", drop_accept),
    builtin("dropped_file$", dropped_file),
    builtin("double_click_mask", double_click_mask),
};
static_assert(names_unique(desktop_table));

}  // namespace

std::span<const builtin_entry> desktop_builtins() { return desktop_table; }
