// The kind of run: 0 a development run (loose folders decide; error boxes, debug log, editor, watch
// list), 1 a packaged run (script errors are silent). Decided once at start-up by probing the update
// and fast-data sets; -1 before that, -2 while the probe runs.
//
// A leaf: every layer may read it.
#pragma once

extern int run_mode;

int get_run_mode();
// Takes a set registration's result: -2 starts the probe, 0 (a folder) makes a development run, 2 (an
// archive with 64-bit keys) a packaged run; other values change nothing.
void set_run_mode(int registration_result);
