// A clean script machine between tests: no threads, script objects, registrations, built-in tables,
// variable tables or read marks, no skipping, every hook of the machine at its fallback, a packaged run.
#pragma once
#include "core/config/run_mode.h"
#include "core/diag/script_provider.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/diag_provider.h"
#include "core/vm/events.h"
#include "core/vm/interpreter.h"
#include "core/vm/main_loop.h"
#include "core/vm/read_marks.h"
#include "core/vm/script_object.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "core/vm/variables.h"

inline void script_machine_clear() {
    set_current_thread(nullptr);
    while (thread* t = thread_list_head()) thread_free(t);
    event_clear_all();
    script_objects_clear();
    builtin_index_clear();
    text_hooks_reset();
    line_hooks_reset();
    thread_extension_hooks_reset();
    main_loop_hooks_reset();
    skip_hooks_reset();
    skip_state_clear_all();
    main_loop_state_clear();
    thread_ids_reset();
    var_table_free(system_vars);
    var_table_free(save_vars);
    read_marks_clear();
    script_provider_reset();
    run_mode = 1;
}

// Empty system and save tables, the machine's provider of script locations, and a main thread, made
// current.
inline thread* script_machine_start() {
    var_table_create(system_vars, var_table_initial_capacity);
    save_vars_reset();
    diag_provider_install();
    thread* main = thread_alloc(0);
    set_current_thread(main);
    return main;
}
