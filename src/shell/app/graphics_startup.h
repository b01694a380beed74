// The graphics part of start-up: the screen page, the presentation and window geometry set up from
// the settings and the registry with their message handlers, and the image cache's budget; the keep
// that makes everything "$init@GLOBAL" made survive every later reset; and the screen mode the window
// starts in. The hook tables were filled before, by graphics_install.
//
// Main thread only.
#pragma once

// Before the window exists: the paint handler joins the chain, and the pages are freed at exit after
// everything that may still draw.
void graphics_startup_paint();

// After the window is shown: the window geometry set up from the settings and the registry; its
// handler, then (with USEDIRECT3D) the accelerated path's handler join the chain.
void graphics_startup_geometry();

// The image cache's budget (half the available memory, 16 MiB to 256 MiB), the screen page, and the
// window laid out again.
void graphics_startup_screen();

// After "$init@GLOBAL": every sprite, grid and page gets the keep flag.
void graphics_keep_init_state();

// After the keep: full screen when the saved window state (the WinStat start-up read) or a screen
// lower than the client area asks for it, then the window laid out again.
void graphics_enter_initial_mode(int saved_state);
