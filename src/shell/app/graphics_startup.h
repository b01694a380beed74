// The graphics part of start-up: the screen page, the presentation and window geometry set up from
// the settings and the registry with their message handlers, and the image cache's budget; the keep
// that makes everything "$init@GLOBAL" made survive every later reset; and the screen mode the window
// starts in. The hook tables were filled before, by graphics_install.
//
// Main thread only.
#pragma once

// After the main window exists. The message handlers join the chain in start-up order: the paint
// handler, then the window geometry handler, then (with USEDIRECT3D) the accelerated path's handler.
void graphics_startup();

// After "$init@GLOBAL": every sprite, grid and page gets the keep flag.
void graphics_keep_init_state();

// After the keep: full screen when the saved window state (WinStat) or a screen lower than the client
// area asks for it, then the window laid out again.
void graphics_enter_initial_mode();
