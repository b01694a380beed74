// The main window handler's and the system requests' part of the program's wiring.
#pragma once

// Fills the main loop's request and menu hooks and the drop switch, and registers sysmenu_begin and
// sysmenu_end. The handler itself joins the window's chain at start-up (main_window_handler_install).
void window_install();
