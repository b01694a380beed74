// Shared by the settings dialogs: each settings page works the same as its own dialog and as a page of
// CONFIG_ALL. A page's handler takes the dialog's events for its controls; the commands 1 (store),
// 2 (discard) and 1000 (reset) are its own too, but ending the dialog is the caller's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os_dialogs.h"
#include "shell/dialogs/settings_dialogs.h"

struct speed_page {
    bool page = false;
    bool moved[3] = {};
};
void speed_event(os_dialog& d, speed_page& s, os_dialog_event e, int32_t id);

struct volume_page {
    bool page = false;
};
constexpr uint32_t volume_preview_timer = 2;
void volume_event(os_dialog& d, volume_page& s, os_dialog_event e, int32_t id);

struct font_page {
    bool page = false;
    std::vector<std::string> faces;
    std::vector<bool> added;
};
void font_event(os_dialog& d, font_page& s, os_dialog_event e, int32_t id);

struct screen_page {
    bool page = false;
    screen_mode_list list;
};
void screen_event(os_dialog& d, screen_page& s, os_dialog_event e, int32_t id);

// Runs a modal dialog of the templates over the main window after the before-dialog callback.
int32_t settings_dialog_run(const char* name, os_dialog_proc proc, void* state, int32_t default_command = 2);
