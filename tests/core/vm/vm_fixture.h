// A clean script machine for interpreter-level tests: no threads, objects, variables, registrations or
// hooks; empty system and save tables; a main thread made current. Programs are assembled from text
// and run through vm_run directly, one turn at a time.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/config/run_mode.h"
#include "core/files/crc.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/events.h"
#include "core/vm/interpreter.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "core/vm/variables.h"
#include "platform/headless/headless_control.h"
#include "tests/core/script_machine_reset.h"
#include "tools/bvo_assembler.h"

class vm_fixture : public testing::Test {
protected:
    void SetUp() override {
        clean();
        main = script_machine_start();
    }
    void TearDown() override { clean(); }

    static void clean() { script_machine_clear(); }

    // Assembles a source and loads it as the named object; the test fails when either step does.
    script_object* load(std::string_view source, std::string_view name = "test") {
        last = bvo_assemble(source);
        EXPECT_TRUE(last.ok) << last.error;
        if (!last.ok) return nullptr;
        script_object* o = script_object_load_bytes(name, last.file);
        EXPECT_NE(o, nullptr);
        return o;
    }

    // Loads the source and puts the main thread at its entry.
    script_object* start(std::string_view source) {
        script_object* o = load(source);
        if (o) main->frames[0].ip = script_entry_address(o);
        return o;
    }

    // One turn of the main thread: the stop code it ended with.
    int turn() {
        set_current_thread(main);
        vm_run();
        return stop_code;
    }

    // Turns until the main thread's turn ends for another reason than a wait (at most limit turns).
    int run(int limit = 100) {
        int code = stop_run;
        for (int i = 0; i < limit; ++i) {
            code = turn();
            if (code != stop_rerun) break;
        }
        return code;
    }

    // The address of a label of the last assembly in the named object.
    uint32_t address(std::string_view label, std::string_view name = "test") {
        return code_address(script_object_find(script_object_name(name)), last.label(label));
    }

    // The top entry of the main thread's current frame.
    const value_slot& top() const {
        const call_frame& f = main->frames[main->depth];
        return main->stack.slots[f.sp - 1];
    }
    uint32_t sp() const { return main->frames[main->depth].sp; }

    static value_slot* save_var(std::string_view name) { return var_find_persistent(crc32_str(name)); }
    static const value_slot* save_var_checked(std::string_view name) {
        const value_slot* v = save_var(name);
        EXPECT_NE(v, nullptr) << name;
        return v;
    }

    // A development run whose boxes are answered with Retry (n of them).
    static void answer_retry(int n) {
        run_mode = 0;
        for (int i = 0; i < n; ++i) headless_push_answers({os_box_answer::retry});
    }
    // Whether a box whose text holds the given text was shown.
    static bool boxed(std::string_view text) {
        for (const headless_box& b : headless_boxes())
            if (b.text.find(text) != std::string::npos) return true;
        return false;
    }

    thread* main = nullptr;
    bvo_assembly last;
};
