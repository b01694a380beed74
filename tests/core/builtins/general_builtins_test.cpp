/*
 * Checks the general built-ins as a whole. One test walks all their tables and compares each entry
 * with what the dispatcher finds under its id, one reads settings and state through calls, and one
 * runs an assembled script, so that the path from opcode to stored variable is covered as well.
 */
#include "core/builtins/general_builtins.h"

#include <set>

#include "core/config/registry.h"
#include "core/config/settings.h"
#include "tests/core/builtins/builtin_fixture.h"
#include "tools/bvo_assembler.h"

namespace {

using general_builtins = builtin_test;

// A new table has to be added here too; if it is registered but not listed, the comparison with
// builtin_count() fails.
std::vector<std::span<const builtin_entry>> all_tables() {
    return {string_builtins(), number_builtins(), array_builtins(),    variable_builtins(),
            state_builtins(),  box_builtins(),    text_file_builtins(), clipboard_builtins(),
            desktop_builtins(), registry_builtins(), shell_builtins()};
}

TEST_F(general_builtins, every_name_is_registered_under_its_own_id) {
    std::set<uint32_t> ids;
    std::set<std::string_view> names;
    std::size_t entries = 0;
    for (std::span<const builtin_entry> table : all_tables()) {
        for (const builtin_entry& e : table) {
            ++entries;
            ids.insert(e.id);
            names.insert(e.name);
            EXPECT_EQ(e.id, builtin_id_of(e.name)) << e.name;
            const builtin_entry* found = builtin_find(e.id);
            ASSERT_NE(found, nullptr) << e.name;
            EXPECT_EQ(found->fn, e.fn) << e.name;
            EXPECT_FALSE(e.self_tidying) << e.name;
        }
    }
    // No two names share an id, here or with the event built-ins.
    EXPECT_EQ(ids.size(), entries);
    // A set drops duplicates, so a size equal to the number of entries means that no name occurs
    // twice.
    EXPECT_EQ(names.size(), entries);
    for (const builtin_entry& e : event_builtins()) EXPECT_EQ(ids.count(e.id), 0u) << e.name;
    // A fixed total, to be changed together with the tables whenever a built-in is added or
    // removed.
    EXPECT_EQ(entries, 106u);
    EXPECT_EQ(builtin_count(), entries);
}

TEST_F(general_builtins, settings_and_state) {
    EXPECT_EQ(call_int("client_width"), env_client_width());
    EXPECT_EQ(call_int("client_height"), env_client_height());
    client_size_set(800, 600);
    EXPECT_EQ(call_int("client_width"), 800);
    EXPECT_EQ(call_int("client_height"), 600);
    client_size_set(0, 0);
    EXPECT_EQ(call_int("system_locale"), 1041);
    EXPECT_EQ(call_int("is_development_run"), 0);
    development();
    EXPECT_EQ(call_int("is_development_run"), 1);
    nanido_set(3);
    game_speed_set(2);
    EXPECT_EQ(call_int("get_nanido"), 3);
    EXPECT_EQ(call_int("get_game_speed"), 2);
    EXPECT_EQ(call_int("stub_zero"), 0);
    EXPECT_EQ(call_int("screen_page"), 0);
    // The 0 before this came from the fallback; the 5 shows that the hook is asked at the time of
    // the call.
    general_builtin_hooks.screen_page = [] { return int32_t(5); };
    EXPECT_EQ(call_int("screen_page"), 5);
}

// A script reaches the built-ins through the call opcodes: arguments pushed last first, results kept
// or dropped.
TEST_F(general_builtins, a_script_calls_them_by_name) {
    // The 2 is pushed before the text, so str_right$ gets the text first and keeps its last 2
    // characters. builtin_pop drops the result of set_variable, whereas the 7 from get_variable
    // stays on the stack and becomes the second argument of max, with 3 as the first.
    bvo_assembly a = bvo_assemble(R"(
        .entry start
        start:
            push 2
            pushs "あいうえお"
            builtin str_right$ 2
            sets_pop save tail
            push 7
            pushs "@count"
            builtin_pop set_variable 2
            pushs "@count"
            builtin get_variable 1
            push 3
            builtin max 2
            set_pop save most
            ret
    )");
    ASSERT_TRUE(a.ok) << a.error;
    script_object* o = script_object_load_bytes("test", a.file);
    ASSERT_NE(o, nullptr);
    // Points the bottom frame of the main thread at the script's entry, which is where vm_run()
    // starts.
    main->frames[0].ip = script_entry_address(o);
    uint32_t before = sp();
    vm_run();
    const value_slot* tail = var_find_persistent(crc32_str("tail"));
    ASSERT_NE(tail, nullptr);
    EXPECT_STREQ(string_text(slot_handle(*tail)), "えお");
    // The script says "@count", but the variable is kept under the name with "@GLOBAL" added, and
    // the lookup needs the hash of that full name.
    const value_slot* count = var_find_persistent(crc32_str("@count@GLOBAL"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(slot_int(*count), 7);
    const value_slot* most = var_find_persistent(crc32_str("most"));
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(slot_int(*most), 7);
    // Each result was stored or dropped, so the stack has to end at its old height; a leftover
    // value would show here.
    EXPECT_EQ(sp(), before);
}

}  // namespace
