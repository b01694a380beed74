// The sdl backend: a real window, SDL events turned into our messages, SDL message boxes and
// clipboard. Only this folder includes SDL.
#pragma once
#include <string>

// Initialises SDL's video and installs the backend. False with a reason when there is no display.
bool sdl_backend_install(std::string* error);
