// The system built-ins: waits on the script clock, the clock's speed, threads, pending clicks, the end
// of all threads and the change of scenario, full screen, the mouse cursor and the end of the program.
//
// Every wait keeps its state in the current call frame's wait deadline (script-clock time; 0 none, -1
// without end) and wait frame count, and returns nonzero until it ends, when it puts both back to 0.
// A deadline more than 12 hours from the frame time ends the wait at once, so a clock that jumps
// cannot hold a thread for ever, and every wait ends when its thread is asked to end.
//
// What these reach of later subsystems goes through system_builtin_hooks, the input through
// main_loop_hooks.key_take and skip_hooks.key_pressed.
#pragma once
#include <cstdint>
#include <span>

#include "core/hook_table.h"
#include "core/vm/builtin.h"

std::span<const builtin_entry> system_builtins();

// The longest a wait may lie ahead of the frame time.
constexpr int32_t wait_cap_ms = 43200000;

// What the system built-ins reach of later subsystems (the shape: core/hook_table.h).
namespace system_builtin_fallback {
// Keeps a flag that starts shown (reset with the table); gives the flag before.
bool cursor_set_shown(bool shown);
// Writes the read marks, the one clean-up the core does itself.
void shutdown_cleanup();
}  // namespace system_builtin_fallback

struct system_builtin_hook_table {
    // Whether the window is in full screen (graphics). Fallback: false.
    bool (*fullscreen_active)();
    // Shows (true) or hides the mouse cursor; whether it was shown before (input). Fallback: keeps a
    // flag that starts shown.
    bool (*cursor_set_shown)(bool shown);
    // The next audio reset keeps the audio (sound). Fallback: nothing.
    void (*audio_keep_once)();
    // The orderly end's steps before the quit message (shell): the window state and settings stored,
    // then the clean-up. Fallbacks: nothing, and writing the read marks.
    void (*exit_store_settings)();
    void (*shutdown_cleanup)();
};
inline constexpr system_builtin_hook_table system_builtin_hooks_fallbacks = {
    .fullscreen_active = hook_nothing<bool>,
    .cursor_set_shown = system_builtin_fallback::cursor_set_shown,
    .audio_keep_once = hook_nothing<void>,
    .exit_store_settings = hook_nothing<void>,
    .shutdown_cleanup = system_builtin_fallback::shutdown_cleanup,
};
inline constexpr std::array system_builtin_hooks_members = {"fullscreen_active", "cursor_set_shown", "audio_keep_once",
                                                            "exit_store_settings", "shutdown_cleanup"};
static_assert(hook_members_match<system_builtin_hook_table>(system_builtin_hooks_members));
extern system_builtin_hook_table system_builtin_hooks;
// The fallbacks back, and the fallback cursor flag shown again.
void system_builtin_hooks_reset();

// The skip, read-mark and system tables registered with the dispatcher.
void core_system_builtins_register();
