// The graphics subsystem's part of start-up wiring: its members of the core's hook tables and its
// built-ins. Called once, from the program's start-up, before anything can call a hook.
#pragma once

void graphics_install();
