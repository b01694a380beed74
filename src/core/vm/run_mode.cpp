#include "core/vm/run_mode.h"

int run_mode = 1;
