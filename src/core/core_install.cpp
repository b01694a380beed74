/*
 * Installs the diagnostics provider first, then registers the event built-ins from their table and
 * the general and system ones through their own functions.
 */
#include "core/core_install.h"

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/diag_provider.h"
#include "core/vm/events.h"

void core_install() {
    diag_provider_install();
    builtin_register_table(event_builtins());
    core_general_builtins_register();
    core_system_builtins_register();
}
