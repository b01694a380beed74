// The sdl backend's input side of os_input.h.
#pragma once

// After SDL's video is up: joysticks initialised, the CapsLock latch from the keyboard's toggle.
void sdl_input_install();
