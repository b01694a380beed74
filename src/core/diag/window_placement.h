// Placing dialog windows: centred over another window or on the screen. Main thread only.
#pragma once
#include "platform/os_window.h"

// Centres the window over the reference window (0: the whole screen), keeping its size, and keeps it
// on the screen: a coordinate that would be negative becomes 0, and a window that would reach past the
// right (bottom) edge is moved left (up) until it touches it, but never past 0.
void center_window(os_window window, os_window reference);

// Centres the window on the screen, with no clamping: a window larger than the screen gets negative
// coordinates.
void center_window_on_screen(os_window window);
