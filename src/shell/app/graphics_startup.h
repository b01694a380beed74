// The graphics part of start-up: the image cache's budget, the screen page, the presentation and
// window geometry with their message handlers; and the keep that makes everything "$init@GLOBAL" made
// survive every later reset. The hook tables were filled before, by graphics_install.
//
// Main thread only.
#pragma once

// After the main window exists. The message handlers join the chain in start-up order: the paint
// handler, then the window geometry handler, then (with USEDIRECT3D) the accelerated path's handler.
void graphics_startup();

// After "$init@GLOBAL": every sprite, grid and page gets the keep flag.
void graphics_keep_init_state();
