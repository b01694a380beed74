/*
 * Defines the shared table, constant-initialised with the fallbacks, so calls through it work
 * before any set-up code runs.
 */
#include "core/diag/script_provider.h"

int32_t script_provider_no_depth() { return -1; }
script_frame script_provider_no_frame(int32_t) { return {false, {}, 0, false, false}; }

script_provider_table script_provider = script_provider_fallbacks;

void script_provider_reset() { script_provider = script_provider_fallbacks; }
