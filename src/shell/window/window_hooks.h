// What the main window handler reaches of the development aids, which install after it. The shape
// is drawn in core/hook_table.h; each member falls back to doing nothing.
#pragma once
#include <string>

#include "core/hook_table.h"

struct window_hook_table {
    // Development aids (devtools): the title with the script position, the text trace copied to the
    // clipboard (after a blank line), the editor at the script and line last shown in the title, and
    // the compile of a dropped script.
    void (*title_show_position)();
    void (*trace_copy)();
    void (*editor_open_at_title_line)();
    void (*compile_dropped)(const std::string& path);
};
inline constexpr window_hook_table window_hooks_fallbacks = {
    .title_show_position = hook_nothing<void>,
    .trace_copy = hook_nothing<void>,
    .editor_open_at_title_line = hook_nothing<void>,
    .compile_dropped = hook_nothing<void, const std::string&>,
};
inline constexpr std::array window_hooks_members = {
    "title_show_position", "trace_copy",        "editor_open_at_title_line",
    "compile_dropped",
};
static_assert(hook_members_match<window_hook_table>(window_hooks_members));
extern window_hook_table window_hooks;
void window_hooks_reset();
