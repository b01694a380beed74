// The mahjong module's part of start-up wiring: its built-ins. It fills no hook table; the module is
// reached only through its built-ins.
#pragma once

void mahjong_install();
