#include "core/core_install.h"

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/diag/report_error.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/events.h"
#include "core/vm/skip_state.h"

void core_install() {
    builtin_register_table(event_builtins());
    core_general_builtins_register();
    core_system_builtins_register();
    report_error_services.skip_off = skip_off;
}
