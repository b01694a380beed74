// What start-up, the run cycle and the orderly exit reach of subsystems built after them (the shape:
// core/hook_table.h): the sound device and the audio state, the save files, the user settings and the
// development aids. Each fallback leaves its step out.
//
// Main thread only.
#pragma once
#include "core/hook_table.h"

struct startup_hook_table {
    // Opens the sound device before the first sound needs it (sound). Fallback: nothing.
    void (*sound_device_open)();
    // Puts the audio of the save header just read back in place (sound). Fallback: nothing.
    void (*audio_state_restore)();
    // Reads the pending save file into the script state after a load request; gives the
    // message-window-open flag its header holds (save). Fallback: nothing read, 0.
    int (*save_file_read_pending)();
    // Writes the system data file at the orderly end (save). Fallback: nothing.
    void (*system_data_write)();
    // Reads the user settings from the registry (dialogs). Fallback: nothing.
    void (*user_settings_read)();
    // Links the debugger named on the command line, whose handler joins the main window's chain
    // here (devtools). Fallback: nothing.
    void (*debugger_link_open)();
};
inline constexpr startup_hook_table startup_hooks_fallbacks = {
    .sound_device_open = hook_nothing<void>,
    .audio_state_restore = hook_nothing<void>,
    .save_file_read_pending = hook_nothing<int>,
    .system_data_write = hook_nothing<void>,
    .user_settings_read = hook_nothing<void>,
    .debugger_link_open = hook_nothing<void>,
};
inline constexpr std::array startup_hooks_members = {"sound_device_open",      "audio_state_restore",
                                                     "save_file_read_pending", "system_data_write",
                                                     "user_settings_read",     "debugger_link_open"};
static_assert(hook_members_match<startup_hook_table>(startup_hooks_members));
extern startup_hook_table startup_hooks;
void startup_hooks_reset();
