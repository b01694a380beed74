/*
 * Fills hook members and registers three built-in tables; no save data is touched until the main
 * loop, the startup code or a script calls through them.
 */
#include "shell/save/save_install.h"

#include "core/vm/builtin.h"
#include "core/vm/main_loop.h"
#include "shell/app/startup_hooks.h"
#include "shell/save/save_dialogs.h"
#include "shell/save/save_file.h"
#include "shell/save/save_slots.h"
#include "shell/save/system_data.h"

void save_install() {
    main_loop_hooks.system_data_load = system_data_read;
    main_loop_hooks.save_snapshot_init = save_snapshot_init;
    startup_hooks.save_file_read_pending = save_file_read;
    // The lambda drops the bool that system_data_write returns.
    startup_hooks.system_data_write = [] { system_data_write(); };
    builtin_register_table(save_builtins());
    builtin_register_table(save_dialog_builtins());
    builtin_register_table(system_data_builtins());
}
