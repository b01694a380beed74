// What the screen gives the parts of the engine built before it: the script built-ins' screen page,
// front page, page saving and shrink mode; the main loop's full-screen switch and view-offset reset;
// the system built-ins' full-screen question; the page layer's exit step; and the callbacks of the
// message boxes and of the full-screen module.
#pragma once

// Fills every one of those members and callbacks. Called once at start-up, before the window geometry
// is set up, so that no switch to full screen can run without its callbacks in place.
void display_hooks_fill();
