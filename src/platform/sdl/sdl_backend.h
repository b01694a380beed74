// The sdl backend: a real window, SDL events turned into our messages, SDL message boxes and
// clipboard. Only this folder includes SDL.
#pragma once
#include <string>

// Initialises SDL's video and installs the backend. False with a reason when there is no display,
// which is also when SDL could only fall back to a driver that draws nowhere (offscreen, dummy) that
// SDL_VIDEODRIVER did not ask for.
bool sdl_backend_install(std::string* error);
