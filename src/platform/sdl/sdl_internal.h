// Shared by the files of the sdl backend: the SDL window behind one of our windows.
#pragma once
#include <SDL.h>

#include "platform/os_window.h"

// Null when the window does not exist (or the backend is not the sdl one).
SDL_Window* sdl_window_handle(os_window window);
