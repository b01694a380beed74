// Calls of the general built-ins through the dispatcher on a clean machine: a main thread, empty
// system and save tables, every general table registered and every hook at its fallback. A packaged
// run unless a test asks for a development run, whose error boxes it then answers with Retry.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/builtins/general_builtins.h"
#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/files/crc.h"
#include "core/files/save_path.h"
#include "core/files/vfs.h"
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
#include "tests/support/temp_folder.h"

// An argument: an int, a float, a text, or a value slot pushed as it is (its reference handed over).
using builtin_arg = std::variant<int32_t, float, const char*, value_slot>;

inline uint32_t builtin_id_of(std::string_view name) {
    return crc32_str("$" + std::string(name) + "@BRIVEL_INTER");
}

class builtin_test : public testing::Test {
protected:
    void SetUp() override {
        clean();
        main = script_machine_start();
        core_general_builtins_register();
        set_save_base_folder(logs.path());
    }
    void TearDown() override {
        clean();
        set_save_base_folder("");
    }
    static void clean() {
        script_machine_clear();
        general_builtin_hooks_reset();
        text_files_close_all();
        registry_clear();
        vfs_clear();
        clipboard_change_count = 0;
        last_foreign_window = 0;
        drop_accept_flag = 0;
        dropped_path.clear();
    }

    // A development run whose next n error boxes are answered with Retry.
    static void development(int retries = 0) {
        run_mode = 0;
        for (int i = 0; i < retries; ++i) headless_push_answers({os_box_answer::retry});
    }

    uint32_t sp() const { return main->frames[main->depth].sp; }

    // Pushes the arguments (the last first, so that argument 1 is on top), runs the built-in through
    // the dispatcher and takes its result off the stack. The stack must be as before plus nothing.
    value_slot invoke(std::string_view name, const std::vector<builtin_arg>& args) {
        uint32_t before = sp();
        for (auto it = args.rbegin(); it != args.rend(); ++it) push(*it);
        builtin_invoke(builtin_id_of(name), int32_t(args.size()), false);
        EXPECT_EQ(sp(), before + 1) << name << " leaves one result in place of its arguments";
        value_slot result = main->stack.slots[sp() - 1];
        *vm_current_stack.sp -= 1;  // the caller now owns the result's reference
        return result;
    }
    int32_t call_int(std::string_view name, const std::vector<builtin_arg>& args = {}) {
        value_slot r = invoke(name, args);
        EXPECT_EQ(slot_type(r), type_int) << name;
        return slot_int(r);
    }
    float call_float(std::string_view name, const std::vector<builtin_arg>& args = {}) {
        value_slot r = invoke(name, args);
        EXPECT_EQ(slot_type(r), type_float) << name;
        return slot_float(r);
    }
    std::string call_text(std::string_view name, const std::vector<builtin_arg>& args = {}) {
        value_slot r = invoke(name, args);
        EXPECT_EQ(slot_type(r), type_string) << name;
        std::string text = string_text(slot_handle(r));
        value_release(&r);
        return text;
    }

    static void push(const builtin_arg& a) {
        if (auto* i = std::get_if<int32_t>(&a)) vm_push_int(*i);
        else if (auto* f = std::get_if<float>(&a)) vm_push_float(*f);
        else if (auto* t = std::get_if<const char*>(&a)) vm_push_string(*t);
        else vm_push_value(std::get<value_slot>(a));
    }

    // Whether a box whose text holds the given text was shown.
    static bool boxed(std::string_view text) {
        for (const headless_box& b : headless_boxes())
            if (b.text.find(text) != std::string::npos) return true;
        return false;
    }

    temp_folder logs;
    thread* main = nullptr;
};
