// The text engine's part of start-up wiring: its members of the core's hook tables and its built-ins.
// Called once, from the program's start-up, after the graphics install.
#pragma once

void text_install();
