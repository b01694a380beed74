/*
 * Plugs the devtools functions into the hook tables of the main loop, line step, text escapes,
 * error reports, window and start-up, and resets the state behind them.
 */
#include "shell/devtools/devtools_install.h"

#include <cstdlib>
#include <string>

#include "core/diag/report_error.h"
#include "core/vm/interpreter.h"
#include "core/vm/main_loop.h"
#include "graphics/text/control_escape.h"
#include "platform/os_process.h"
#include "shell/app/startup_hooks.h"
#include "shell/devtools/debugger_link.h"
#include "shell/devtools/devtools.h"
#include "shell/devtools/devtools_internal.h"
#include "shell/window/window_hooks.h"

void devtools_install() {
    main_loop_hooks.load_object = LoadObject;
    main_loop_hooks.watch_list_update = watch_list_update;
    // Returns at once while no debugger is attached, so it can stay hooked in each run.
    line_hooks.debugger_line = debugger_line_break;
    text_escape_hooks.title_update = title_show_thread_line;
    text_escape_hooks.trace_append = trace_append;
    text_escape_hooks.trace_restart = trace_restart;
    report_error_services.editor_open_at_line = editor_open_at_line;
    window_hooks.title_show_position = title_show_current_line;
    window_hooks.trace_copy = trace_copy;
    window_hooks.editor_open_at_title_line = editor_open_at_title_line;
    // Only starts the compiler; its exit is noticed when devtools_poll runs, which is not hooked
    // here.
    window_hooks.compile_dropped = compile_dropped;
    startup_hooks.debugger_link_open = debugger_link_open;
    // BRIVEL_COMPILE_LIMIT_MS: the compile wait's limit in milliseconds of real time (tests).
    std::string limit = os_brivel_variable("BRIVEL_COMPILE_LIMIT_MS");
    // "250" gives 250 ms; text without a leading number reads as 0, which selects the default
    // 60000.
    if (!limit.empty()) compile_time_limit_set(uint32_t(std::strtoul(limit.c_str(), nullptr, 10)));
}

void devtools_state_clear() {
    // Also drops a limit taken from the environment until devtools_install runs again.
    compiler_state_clear();
    editor_state_clear();
    presentation_state_clear();
    debugger_link_state_clear();
}
