#include "core/vm/skip_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/run_mode.h"
#include "core/diag/report_error.h"
#include "core/files/crc.h"
#include "platform/os_keys.h"
#include "tests/core/vm/run_control_fixture.h"

namespace {

constexpr uint32_t f_main = crc32_of("$main@T");

class skip_test : public run_control_test {};

struct kinds {
    int force, read, unread, fast;
    bool operator==(const kinds&) const = default;
};
kinds now() { return {skip_state.force_skip, skip_state.read_skip, skip_state.unread_skip, skip_state.fast_skip}; }

TEST_F(skip_test, CommandsSetTheFourKinds) {
    struct row {
        int command, preference;
        bool tolumenu;
        kinds expected;
    };
    const row rows[] = {
        {0, 0, false, {0, 0, 0, 0}}, {7, 0, false, {0, 0, 0, 0}}, {1, 0, false, {1, 0, 0, 0}},
        {1, 1, false, {0, 1, 0, 0}}, {2, 0, false, {0, 1, 0, 0}}, {3, 0, false, {0, 0, 1, 0}},
        {4, 1, false, {1, 0, 0, 0}}, {5, 1, false, {1, 0, 0, 0}}, {5, 0, true, {1, 0, 0, 0}},
        {5, 1, true, {0, 1, 0, 0}},  {6, 1, false, {1, 0, 0, 1}}, {8, 0, false, {0, 0, 1, 0}},
        {9, 0, false, {1, 1, 1, 0}},  // only fast skip goes
    };
    for (const row& r : rows) {
        settings(r.tolumenu ? "TOLUMENU 1\n" : "TOLUMENU 0\n");
        skip_state.fast_mode_already_read = r.preference;
        skip_state.force_skip = skip_state.read_skip = skip_state.unread_skip = skip_state.fast_skip = 1;
        set_skip_state(r.command);
        EXPECT_EQ(now(), r.expected) << "command " << r.command << " preference " << r.preference;
    }
}

TEST_F(skip_test, TheSkippingPredicate) {
    // Force and fast skip ignore the line; suspension stops everything.
    skip_state.force_skip = 1;
    EXPECT_TRUE(is_skipping());
    skip_state.skip_suspend = 1;
    EXPECT_FALSE(is_skipping());
    skip_state = {};
    skip_state.fast_skip = 1;
    EXPECT_TRUE(is_skipping());
    EXPECT_TRUE(is_fast_skip());

    // Read skip lives on read lines; an unread line ends it for good.
    skip_state = {};
    skip_state.read_skip = 1;
    skip_state.line_already_read = 1;
    EXPECT_TRUE(is_skipping());
    skip_state.line_already_read = 0;
    EXPECT_FALSE(is_skipping());
    skip_state.line_already_read = 1;
    EXPECT_FALSE(is_skipping());
    EXPECT_EQ(skip_state.read_skip, 0);

    // Unread skip needs the scripts' permission; so does CapsLock under CAPSMODE 1.
    skip_state = {};
    skip_state.unread_skip = 1;
    EXPECT_FALSE(is_skipping());
    skip_state.unread_skip_allowed = 1;
    EXPECT_TRUE(is_skipping());
    skip_state = {};
    skip_hooks.capslock_skip_all_on = [] { return true; };
    EXPECT_FALSE(is_skipping());
    EXPECT_TRUE(is_unread_skip_requested());
    skip_state.unread_skip_allowed = 1;
    EXPECT_TRUE(is_skipping());
}

std::vector<int> taken;
int caps_forced = -1;

TEST_F(skip_test, CancelHeldEndsCapsLockSkip) {
    taken.clear();
    skip_hooks.capslock_skip_on = [] { return true; };
    main_loop_hooks.key_take = [](int b) -> uint32_t {
        taken.push_back(b);
        return 0;
    };
    skip_hooks.capslock_force = [](int on) { caps_forced = on; };
    skip_state.line_already_read = 1;
    skip_state.read_skip = 1;
    EXPECT_TRUE(is_skipping());
    skip_hooks.key_pressed = [](int key) { return key == 131; };
    EXPECT_FALSE(is_skipping());
    EXPECT_EQ(skip_state.read_skip, 0);
    EXPECT_EQ(caps_forced, 0);
    EXPECT_EQ(taken, (std::vector<int>{131, 130, 136}));
}

TEST_F(skip_test, BuiltinsThroughAScript) {
    load_script("t", R"(
        .function $main@T
            builtin skip_suspend 0
            builtin skip_suspend 0
            builtin_pop test_log 2          ; 1 then 0
            builtin_pop skip_force 0
            builtin is_skipping 0
            builtin_pop skip_resume 0
            builtin is_skipping 0
            builtin_pop test_log 2          ; skipping again after one resume, not while suspended
            builtin skip_get_flags 0
            builtin_pop skip_read 0
            builtin skip_get_flags 0
            builtin_pop test_log 2
            push 5
            builtin_pop skip_set_flags 1
            builtin skip_get_flags 0
            builtin_pop test_log 1
            builtin next_choice_take 0
            builtin_pop skip_to_next_choice 0
            builtin skip_is_fast 0
            builtin_pop next_choice_enable 0
            builtin_pop skip_to_next_choice 0
            builtin skip_is_fast 0
            builtin next_choice_take 0
            builtin_pop test_log 4          ; no choice, no fast skip; then both
            builtin fast_skip_take 0
            builtin fast_skip_take 0
            builtin skip_get_flags 0
            builtin_pop test_log 3
            pushs "start.bvo"
            builtin_pop skip_to_script 1
            push 1
            builtin_pop fast_mode_ar_set 1
            builtin_pop skip_default 0
            builtin skip_get_flags 0
            builtin_pop test_log 1
            ret
    )");
    static int injected = 0;
    injected = 0;
    skip_hooks.skip_button_inject = [] { ++injected; };
    start_at(f_main);
    run_passes(3);
    EXPECT_EQ(script_log, (std::vector<std::string>{"0 1", "1 0", "2 1", "5", "1 1 0 0", "0 0 1", "2"}));
    EXPECT_EQ(injected, 1);
    EXPECT_EQ(skip_state.skip_to_script, "START.BVO");
    EXPECT_EQ(reg_read_int(reg_global_name(), reg_local_name(), "FastModeFlg_AR", -1), 1);

    skip_hooks.key_pressed = [](int key) { return key == int(OS_VK_CONTROL); };
    skip_state.force_skip = 1;
    load_script("u", R"(
        .function $main@U
            builtin skip_get_flags 0
            builtin_pop test_log 1
            ret
    )");
    set_current_thread(thread_alloc(0));
    start_at(crc32_of("$main@U"));
    script_log.clear();
    run_passes(3);
    EXPECT_EQ(script_log, std::vector<std::string>{"0"});
}

TEST_F(skip_test, ReadSkipStopsAtTheFirstUnreadLine) {
    script_object* o = load_script("t", R"(
        .lines 10
        .function $main@T
            line 1
            builtin is_skipping 0
            line 2
            builtin is_skipping 0
            line 1
            builtin is_skipping 0
            builtin_pop test_log 3
            ret
    )");
    ASSERT_NE(o->marks, nullptr);
    read_mark_line(o->marks, 1);
    skip_state.read_skip = 1;
    start_at(f_main);
    run_passes(3);
    // Line 2 was unread: read skip is off from then on, even on the read line after it.
    EXPECT_EQ(script_log, std::vector<std::string>{"0 0 1"});
    EXPECT_EQ(skip_state.read_skip, 0);
    EXPECT_EQ(o->marks->marks.bitmap[0], 0x06);
}

TEST_F(skip_test, LinesOutsideTheSkipToScriptCountAsRead) {
    load_script("t", R"(
        .function $main@T
            line 3
            builtin line_is_read 0
            builtin_pop test_log 1
            ret
    )");
    skip_state.skip_to_script = "OTHER.BVO";
    start_at(f_main);
    run_passes(3);
    EXPECT_EQ(script_log, std::vector<std::string>{"1"});
}

TEST_F(skip_test, ThePreferenceComesFromTheRegistry) {
    skip_preference_load();
    EXPECT_EQ(skip_state.fast_mode_already_read, 0);  // nothing stored: the flag stays
    reg_write_int(reg_global_name(), reg_local_name(), "FastModeFlg_AR", 1);
    skip_preference_load();
    EXPECT_EQ(skip_state.fast_mode_already_read, 1);
}

TEST_F(skip_test, ResetsClearTheFlagsAndKeepThePermission) {
    skip_state.force_skip = skip_state.next_choice_available = skip_state.unread_skip_allowed = 1;
    skip_state.skip_suspend = 2;
    skip_state.skip_to_script = "A.BVO";
    skip_state.fast_mode_already_read = 1;
    script_state_reset();
    EXPECT_EQ(skip_state.force_skip, 0);
    EXPECT_EQ(skip_state.next_choice_available, 0);
    EXPECT_EQ(skip_state.skip_suspend, 0);
    EXPECT_EQ(skip_state.skip_to_script, "");
    EXPECT_EQ(skip_state.unread_skip_allowed, 1);
    EXPECT_EQ(skip_state.fast_mode_already_read, 1);
}

TEST_F(skip_test, AnErrorReportSwitchesSkippingOff) {
    run_mode = 0;
    skip_state.force_skip = skip_state.read_skip = skip_state.unread_skip = skip_state.fast_skip = 1;
    headless_push_answers({os_box_answer::retry});
    report_error("x");
    run_mode = 1;
    EXPECT_EQ(now(), (kinds{0, 0, 0, 0}));
}

}  // namespace
