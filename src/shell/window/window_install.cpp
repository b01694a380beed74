/*
 * Connects the main loop and the general built-ins to the menu, drop and request code through
 * function pointers, and holds the development aids' hook table, which starts at its do-nothing
 * fallbacks.
 */
#include "shell/window/window_install.h"

#include "core/builtins/general_builtins.h"
#include "core/vm/builtin.h"
#include "core/vm/main_loop.h"
#include "shell/window/main_window_handler.h"
#include "shell/window/system_requests.h"
#include "shell/window/window_hooks.h"

window_hook_table window_hooks = window_hooks_fallbacks;

void window_hooks_reset() { window_hooks = window_hooks_fallbacks; }

void window_install() {
    main_loop_hooks.system_request_notify = system_request_notify;
    main_loop_hooks.system_request_dispatch = system_request_dispatch;
    main_loop_hooks.system_request_post = system_request_post;
    // Takes the full reset, not system_request_clear, which would leave an open section standing.
    main_loop_hooks.system_requests_clear = system_requests_reset;
    main_loop_hooks.menu_update_checks = menu_update_checks;
    general_builtin_hooks.drop_accept_files = drop_accept_files;
    builtin_register_table(system_request_builtins());
}
