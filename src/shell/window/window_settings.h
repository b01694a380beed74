// The registry settings the window starts with: where it opens, whether it opened in full screen,
// and the options the menus and the development aids keep in memory.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/os_window.h"

// Where the window opens: its outer rectangle's left and top, width and height. With
// default_position the window lies where the desktop puts new windows (x is then unused).
struct window_start_place {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool default_position = false;
};

// The screen the window may open on: the virtual desktop's origin and size beside the primary
// screen's size.
struct window_screen {
    int32_t width, height;
    int32_t virtual_left, virtual_top, virtual_width, virtual_height;
};
// The screen as the platform knows it: one screen at the origin.
window_screen window_screen_now();

// Reads the options (NANIDO 0..4, GameSpeed 0..3, the report and log flags, the watch list, the
// editor command, TOPMOST and the full-screen mode), takes the saved window state (WinStat) as the
// result and stores "0" in its place at once. The place is the saved position (WinPosX, WinPosY)
// with the window's frame and menu bar around the client size (style: OS_WINDOW_RESIZABLE for a
// sizing frame); a position too far off the screen gives the default position and state 0; the top
// is kept on the screen. Positions of any size are computed without overflow.
int32_t settings_load_registry(window_start_place* place, uint32_t style, int32_t client_width,
                               int32_t client_height, const window_screen& screen);

// The editor command of a development run ("%fn%" and "%line%" are filled in when it runs).
extern std::string editor_command;
// When the program file can be opened for reading, the template becomes the editor command.
void editor_candidate_check(std::string* editor, const char* program, const char* command_template);
