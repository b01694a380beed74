// The program's start-up and run cycle: started in the game's folder, it finds the game's data,
// opens the main window, runs the start script's "$init@GLOBAL" once and then the run cycle of the
// script machine until the program is ended.
//
// Main thread only, after the platform backend is up.
#pragma once
#include <string>
#include <string_view>

// Everything before the start script, in a fixed order of named steps: the exit handler and the
// random seed, the kind of run, the processor check, the settings file, the folders, the single
// instance, the abnormal-end check, the MCI swap, the data sets, the menu and the window's message
// handlers, the window at its stored place, the cached settings, the glyph caches, the sound device,
// the debugger link, the screen geometry, the callbacks, the screen saver, the timer and the user
// settings, the image cache budget, the screen page and the first reset of the script state.
void program_start();

// Runs "$init@GLOBAL" of the start script, then the run cycle; never returns (the program ends
// through the exit path). A start script without "$init@GLOBAL" ends the program in order.
[[noreturn]] void program_run();

// The program's own arguments of the command line ("/DEBUG:N"), for the debugger link.
void program_arguments_set(std::string_view text);
const std::string& program_arguments();

// Called with each step's name as program_start begins it (tests); null: none.
void startup_trace_set(void (*trace)(std::string_view step));
