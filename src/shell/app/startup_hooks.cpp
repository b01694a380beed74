/*
 * Keeps the live hook table, which calls the fallbacks until members are replaced.
 */
#include "shell/app/startup_hooks.h"

startup_hook_table startup_hooks = startup_hooks_fallbacks;

void startup_hooks_reset() { startup_hooks = startup_hooks_fallbacks; }
