// The core's own part of start-up wiring: the script machine's provider for the error reporter and
// the debug log below it, and its built-in tables. Called once, first of every install.
#pragma once

void core_install();
