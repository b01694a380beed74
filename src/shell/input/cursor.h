// Hiding the mouse cursor over the game, and the script's own cursor.
//
// Main thread only.
#pragma once
#include <string>

#include "platform/os_window.h"

// Over the view the invisible cursor replaces the current one, which is remembered.
void cursor_hide();
void cursor_restore();
bool cursor_is_shown();
// The system built-in's switch: shows or hides; whether it was shown before.
bool cursor_set_shown(bool shown);
// Loads a ".cur" file as the script cursor (the previous one freed) and shows it.
void script_cursor_load(const std::string& path);
// While hidden, the cursor question of the window is answered with the invisible cursor.
int cursor_message_handler(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

void cursor_state_clear();
