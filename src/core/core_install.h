// The core's own part of start-up wiring: its built-in tables and the providers its lower layers ask
// (the error reporter's skip switch, the read marks' hooks). Called once, first of every install.
#pragma once

void core_install();
