// The program's start-up and run cycle: started from the game's folder, it finds the game's data,
// runs the start script's "$init@GLOBAL" once and then the run cycle of the script machine until
// the program is ended.
//
// Main thread only, after the platform backend is up.
#pragma once

// Everything before the start script: the random seed, every subsystem's install, the data sets, the
// settings file, the main window, the graphics and the first reset of the script state.
void program_start();

// Runs "$init@GLOBAL" of the start script, then the run cycle; never returns (the program ends
// through the exit path).
[[noreturn]] void program_run();
