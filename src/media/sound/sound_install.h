// The sound subsystem's part of start-up wiring: its members of the earlier subsystems' hook tables
// and its built-ins. Called once, from the program's start-up, after the text install.
#pragma once

void sound_install();

// The start-up step of the sound subsystem, after the window and the glyph caches: opens the sound
// device.
void sound_startup();
