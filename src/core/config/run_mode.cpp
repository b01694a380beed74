/*
 * Keeps the run kind in one global, translating set registration results into its values.
 */
#include "core/config/run_mode.h"

int run_mode = 1;

int get_run_mode() { return run_mode; }

void set_run_mode(int registration_result) {
    if (registration_result == -2) run_mode = -2;
    else if (registration_result == 0) run_mode = 0;
    else if (registration_result == 2) run_mode = 1;
}
