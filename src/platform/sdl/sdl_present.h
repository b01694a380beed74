// The sdl backend's screen (sdl_present.cpp), as the rest of the backend sees it.
#pragma once
#include "platform/os_window.h"

// Installs the screen part of the backend (with sdl_backend_install).
void sdl_present_install();

// Full screen shows the window on the whole display in the desktop's own mode and lays the client
// area out in a virtual display of the chosen mode's size, scaled to the real one. While a window is
// shown so, its client size and place come from its rectangle (in the virtual display), not from SDL.
bool sdl_present_fullscreen_owns(os_window window);
// A mouse position from an SDL event of the window, turned into client coordinates.
void sdl_present_map_mouse(os_window window, int* x, int* y);
// The same for a position in the SDL window's own pixels (asked of SDL, not from an event).
void sdl_present_window_to_client(os_window window, int* x, int* y);
// The ImGui layer's space (sdl_imgui.h): the SDL window's pixels, or in full screen the virtual
// display's. Its size; an SDL event's position in it; where the client area's top-left lies in it.
void sdl_present_overlay_space(os_window window, int* width, int* height);
void sdl_present_to_overlay(os_window window, int* x, int* y);
void sdl_present_client_origin(os_window window, int* x, int* y);
// Shows the ImGui layer's new frame over the picture last shown, without a paint of the engine.
void sdl_present_refresh(os_window window);
// SDL reported that the renderer's device was lost.
void sdl_present_device_lost();
// The window is about to be destroyed: its renderer and surfaces go first.
void sdl_present_window_closing(os_window window);
