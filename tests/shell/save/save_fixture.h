// Save tests: the script machine with the window and save wiring installed, in the test's own empty
// folder, with a script that reaches a save point and then logs its state.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "core/files/save_path.h"
#include "core/vm/variables.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "shell/app/startup_hooks.h"
#include "shell/save/save_file.h"
#include "shell/save/save_install.h"
#include "shell/save/save_slots.h"
#include "shell/save/system_data.h"
#include "tests/shell/window/window_fixture.h"

// Before the save point the script logs "before"; after it, the save-scope int a, the thread-scope
// string s and local 0, then waits without end.
inline constexpr const char* save_script = R"(
    .lines 20
    .function main
        line 1
        locals int
        push 41
        set_pop int local 0
        pushs "before"
        builtin_pop test_log 1
        line 5
        pushs "chapter 1"
    save_call:
        builtin_pop save_point 1
        line 6
        load int local 0
        load string thread s
        load int save a
        builtin_pop test_log 3
        push -1
        builtin_pop test_wait 1
        ret
)";

class save_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        headless_clear_boxes();
        set_save_base_folder("");
        save_state_clear();
        system_data_state_clear();
        save_install();
        // The program's first reset: the system scope read, the header made.
        script_state_reset();
        save_state.menu_enabled = 1;
        save_state.point_enabled = 1;
        load_script("start", save_script);
    }
    void TearDown() override {
        save_state_clear();
        system_data_state_clear();
        startup_hooks_reset();
        window_test::TearDown();
    }
    // Sets a variable of the save scope or the main thread's scope to a value it takes over.
    static void set_var(uint32_t scope, const char* name, value_slot v) {
        slot_set_name_hash(v, crc32_str(name));
        slot_set_scope(v, scope);
        set_current_thread(main_thread());
        var_set(v, nullptr);
    }
    static value_slot int_value(int32_t n) {
        value_slot v{};
        slot_set_int(v, n);
        return v;
    }
    static value_slot string_value(const char* text) {
        value_slot v{};
        slot_set_object(v, type_string, string_create(text));
        return v;
    }
    static value_slot* var(uint32_t scope, const char* name) {
        value_slot key{};
        slot_set_name_hash(key, crc32_str(name));
        slot_set_scope(key, scope);
        set_current_thread(main_thread());
        return var_find(key, nullptr);
    }
    // Runs the script to its save point and past it.
    void run_to_save_point() {
        start_at(crc32_of("main"));
        set_var(scope_save, "a", int_value(7));
        set_var(scope_thread, "s", string_value("kept"));
        EXPECT_EQ(run_passes(5), 0);
        ASSERT_EQ(save_state.snapshot_exists, 1);
        script_log.clear();
    }
    // The run cycle's load: the reset, then the read step.
    static void load_in_run_cycle() {
        script_state_reset();
        save_file_read();
    }
    static std::vector<uint8_t> file_bytes(const std::string& path) {
        std::vector<uint8_t> out;
        os_file f = os_file_open(path, "rb");
        if (!f) return out;
        uint8_t buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.insert(out.end(), buf, buf + n);
        return out;
    }
    static void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
        os_make_folder("savedata");
        ASSERT_TRUE(os_replace_file(path, bytes, false));
    }
    static std::vector<std::string> box_texts() {
        std::vector<std::string> out;
        for (const headless_box& b : headless_boxes()) out.push_back(b.text);
        return out;
    }
};
