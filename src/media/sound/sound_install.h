// The sound subsystem's part of start-up wiring: its members of the earlier subsystems' hook tables
// and its built-ins. Called once, from the program's start-up, after the text install.
#pragma once

void sound_install();
