// Save data joins the program: the reset members of the main loop, the run cycle's read step, the
// orderly end's system data write, the save requests of the window, and the save built-ins.
#pragma once

void save_install();
