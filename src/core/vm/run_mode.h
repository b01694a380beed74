// The kind of run: 0 a development run (loose folders decide; error boxes, debug log, editor, watch
// list), 1 a packaged run (script errors are silent). Decided once at start-up.
#pragma once

extern int run_mode;
