// What the main window handler and the system requests reach of the parts of the shell that install
// after them: save data, the dialogs, the development aids and the movie players. The shape is drawn
// in core/hook_table.h; each member falls back to doing nothing (answering 0 or false).
#pragma once
#include <string>

#include "core/hook_table.h"

struct window_hook_table {
    // Save data (save). Whether a save can be made now: the save-menu switch while a save-point
    // snapshot exists. The native requests: the quick load (nonzero when a load is now pending) and
    // the quick save. The reset of the three save switches.
    bool (*save_possible)();
    int (*quick_load)();
    void (*quick_save)();
    void (*save_switches_clear)();
    // Development aids (devtools): the title with the script position, the text trace copied to the
    // clipboard (after a blank line), the editor at the script and line last shown in the title, and
    // the compile of a dropped script.
    void (*title_show_position)();
    void (*trace_copy)();
    void (*editor_open_at_title_line)();
    void (*compile_dropped)(const std::string& path);
};
inline constexpr window_hook_table window_hooks_fallbacks = {
    .save_possible = hook_nothing<bool>,
    .quick_load = hook_nothing<int>,
    .quick_save = hook_nothing<void>,
    .save_switches_clear = hook_nothing<void>,
    .title_show_position = hook_nothing<void>,
    .trace_copy = hook_nothing<void>,
    .editor_open_at_title_line = hook_nothing<void>,
    .compile_dropped = hook_nothing<void, const std::string&>,
};
inline constexpr std::array window_hooks_members = {
    "save_possible",        "quick_load",
    "quick_save",           "save_switches_clear", "title_show_position", "trace_copy",        "editor_open_at_title_line",
    "compile_dropped",
};
static_assert(hook_members_match<window_hook_table>(window_hooks_members));
extern window_hook_table window_hooks;
void window_hooks_reset();
