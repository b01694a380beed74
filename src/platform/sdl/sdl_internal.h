// Shared by the files of the sdl backend: the SDL window behind one of our windows.
#pragma once
#include <SDL.h>

#include <vector>

#include "platform/os_dialogs.h"
#include "platform/os_window.h"

// Null when the window does not exist (or the backend is not the sdl one).
SDL_Window* sdl_window_handle(os_window window);

// The buttons of a box of each kind, left to right, with their captions (UTF-8).
struct sdl_box_button {
    os_box_answer answer;
    const char* caption;
};
std::vector<sdl_box_button> sdl_box_buttons(os_box_buttons kind);
