// A script machine for the mahjong built-ins: empty variable tables, a main thread, the mahjong table
// registered, and helpers that declare the game's variables and call built-ins through the dispatcher.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/config/run_mode.h"
#include "core/files/crc.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "core/vm/variables.h"
#include "mahjong/mahjong_builtins.h"
#include "mahjong/mahjong_exchange.h"
#include "mahjong/mahjong_state.h"
#include "platform/headless/headless_control.h"

class mahjong_script_test : public testing::Test {
protected:
    void SetUp() override {
        clean();
        var_table_create(system_vars, var_table_initial_capacity);
        save_vars_reset();
        main = thread_alloc(0);
        set_current_thread(main);
        builtin_register_table(mahjong_builtins());
        mahjong_state_init(mahjong_game);
    }
    void TearDown() override { clean(); }

    static void clean() {
        set_current_thread(nullptr);
        while (thread* t = thread_list_head()) thread_free(t);
        builtin_index_clear();
        var_table_free(system_vars);
        var_table_free(save_vars);
        run_mode = 1;
    }

    static value_slot key_of(std::string_view name, uint32_t scope) {
        value_slot key{};
        slot_set_name_hash(key, crc32_str(name));
        slot_set_scope(key, scope);
        return key;
    }

    static mahjong_var_info info(std::string_view name) {
        for (int i = 0; i < mahjong_var_count(); ++i)
            if (name == mahjong_var_at(i).name) return mahjong_var_at(i);
        ADD_FAILURE() << "not a mahjong variable: " << name;
        return {};
    }

    // Declares every exchanged variable as the game's scripts do: integers 0, arrays of the module's
    // length filled with 0, the dora lists starting with -1. Four players, the human sitting south.
    static void declare_all() {
        for (int i = 0; i < mahjong_var_count(); ++i) {
            mahjong_var_info v = mahjong_var_at(i);
            declare(v.name, v.length);
        }
        set_array("@M_dora#@GLOBAL", {-1});
        set_array("@M_dora_ura#@GLOBAL", {-1});
        set_int("@M_maj_mode@GLOBAL", 4);
        set_int("@M_my_kaze@GLOBAL", 1);
    }

    // An integer (length 0) or an integer array of that length, in the variable's own scope.
    static void declare(std::string_view name, int32_t length) {
        value_slot* v = var_find_or_create(key_of(name, info(name).scope), nullptr);
        ASSERT_NE(v, nullptr);
        value_release(v);
        if (length == 0)
            slot_set_int(*v, 0);
        else
            slot_set_object(*v, type_int_array, array_create(type_int_array, 1, 1, uint32_t(length)));
    }

    static value_slot* find(std::string_view name) { return var_find(key_of(name, info(name).scope), nullptr); }

    static void remove(std::string_view name) {
        value_slot* v = find(name);
        ASSERT_NE(v, nullptr);
        value_release(v);
        slot_set_int(*v, 0);
        slot_set_name_hash(*v, 0);
    }

    static void set_int(std::string_view name, int32_t value) {
        value_slot* v = find(name);
        ASSERT_NE(v, nullptr) << name;
        slot_set_int(*v, value);
    }
    static int32_t get_int(std::string_view name) {
        value_slot* v = find(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? slot_int(*v) : 0;
    }
    // Writes the first elements; the rest keep their values.
    static void set_array(std::string_view name, const std::vector<int32_t>& values, std::size_t at = 0) {
        value_slot* v = find(name);
        ASSERT_NE(v, nullptr) << name;
        array_object* a = slot_array(*v);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_LE(at + values.size(), array_element_count(a)) << name;
        for (std::size_t i = 0; i < values.size(); ++i) array_elements(a)[at + i] = uint32_t(values[i]);
    }
    static std::vector<int32_t> get_array(std::string_view name, std::size_t from = 0, std::size_t n = 0) {
        value_slot* v = find(name);
        EXPECT_NE(v, nullptr) << name;
        array_object* a = v ? slot_array(*v) : nullptr;
        if (!a) return {};
        if (n == 0) n = array_element_count(a) - from;
        std::vector<int32_t> out;
        for (std::size_t i = from; i < from + n; ++i) out.push_back(int32_t(array_elements(a)[i]));
        return out;
    }

    // Calls a built-in with integer arguments in script order and returns its result.
    int32_t call(std::string_view name, std::vector<int32_t> args = {}) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) vm_push_int(*it);
        uint32_t id = crc32_str("$" + std::string(name) + "@BRIVEL_INTER");
        uint32_t sp_before = current_frame->sp - uint32_t(args.size());
        builtin_invoke(id, int32_t(args.size()), false);
        EXPECT_EQ(current_frame->sp, sp_before + 1) << name;
        int32_t result = slot_int(*vm_top());
        vm_pop();
        return result;
    }

    // A development run whose error reports are answered with Retry.
    static void answer_retry(int n) {
        run_mode = 0;
        for (int i = 0; i < n; ++i) headless_push_answers({os_box_answer::retry});
    }
    static int boxes_with(std::string_view text) {
        int n = 0;
        for (const headless_box& b : headless_boxes())
            if (b.text.find(text) != std::string::npos) ++n;
        return n;
    }

    thread* main = nullptr;
};
