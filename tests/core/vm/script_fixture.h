// Script-level tests: objects assembled from text, the event and file-call built-ins, and a few
// built-ins of the tests' own that let a script log values, wait on the script clock and start and end
// threads through the thread operations.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/diag/script_provider.h"
#include "core/vm/builtin.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/diag_provider.h"
#include "core/vm/events.h"
#include "core/vm/interpreter.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "tests/core/script_machine_reset.h"
#include "tools/bvo_assembler.h"

// Values the scripts logged with test_log, one entry per call: its arguments in argument order (the
// first argument, pushed last, first), ints as numbers, strings as their text, joined by spaces.
inline std::vector<std::string> script_log;

namespace script_fixture_builtins {

inline int log(const builtin_call& call) {
    std::string entry;
    for (int k = 1; k <= call.argc; ++k) {
        const value_slot& v = *(vm_top() - (k - 1));
        if (!entry.empty()) entry += " ";
        entry += slot_type(v) == type_string ? std::string(string_text(slot_handle(v))) : std::to_string(slot_int(v));
    }
    script_log.push_back(entry);
    vm_push_int(0);
    return 0;
}

// test_wait(ms): waits ms of the script clock (-1: until the thread is asked to end).
inline int wait(const builtin_call&) {
    call_frame* f = current_frame;
    int32_t ms = slot_int(*vm_top());
    if (f->wait_deadline == 0) {
        f->wait_deadline = ms < 0 ? -1 : get_frame_time() + ms;
        if (f->wait_deadline == 0) f->wait_deadline = 1;
        return 1;
    }
    if (current_thread->state == thread_running &&
        (f->wait_deadline == -1 || int32_t(uint32_t(get_frame_time()) - uint32_t(f->wait_deadline)) < 0))
        return 1;
    f->wait_deadline = 0;
    vm_push_int(0);
    return 0;
}

inline int hold(const builtin_call&) {
    script_clock.hold = 1;
    vm_push_int(0);
    return 0;
}

inline int thread_start(const builtin_call& call) {
    vm_push_int(thread_create_call(call.argc, false));
    return 0;
}
inline int thread_child(const builtin_call& call) {
    vm_push_int(thread_create_call(call.argc, true));
    return 0;
}
inline int thread_stop(const builtin_call& call) {
    vm_push_int(thread_end_call(call.argc));
    return 0;
}
inline int thread_restart(const builtin_call&) {
    vm_push_int(thread_set_restart_call(uint32_t(slot_int(*vm_top()))));
    return 0;
}
// test_self: the current thread's id.
inline int self(const builtin_call&) {
    vm_push_int(current_thread->id);
    return 0;
}

inline constexpr std::array table = {
    builtin("test_log", log),
    builtin("test_wait", wait),
    builtin("test_hold", hold),
    builtin("test_thread", thread_start),
    builtin("test_child", thread_child),
    builtin("test_end", thread_stop),
    builtin("test_restart", thread_restart),
    builtin("test_self", self),
};

}  // namespace script_fixture_builtins

// Assembles a source and loads it as the named object.
inline script_object* load_script(std::string_view name, std::string_view source) {
    bvo_assembly a = bvo_assemble(source);
    EXPECT_TRUE(a.ok) << a.error;
    if (!a.ok) return nullptr;
    script_object* o = script_object_load_bytes(name, a.file);
    EXPECT_NE(o, nullptr);
    return o;
}

// A clean machine: no threads, objects, registrations or hooks; the built-ins of the events and of the
// tests registered, the machine's provider of script locations installed; a main thread made current.
class script_test : public testing::Test {
protected:
    void SetUp() override {
        clean();
        builtin_register_table(event_builtins());
        builtin_register_table(script_fixture_builtins::table);
        diag_provider_install();
        set_current_thread(thread_alloc(0));
    }
    void TearDown() override { clean(); }
    static void clean() {
        script_machine_clear();
        script_log.clear();
    }
    static thread* main_thread() { return thread_find(0); }
    // Puts the main thread at a function (by its name hash) of the loaded objects.
    static void start_at(uint32_t function_hash) { main_thread()->frames[0].ip = lookup_function(function_hash); }
    // Runs passes until the loop ends (returns its result) or the limit is reached (returns 0).
    static int run_passes(int limit = 10000) {
        for (int i = 0; i < limit; ++i)
            if (int code = script_main_loop_pass()) return code;
        return 0;
    }
};
