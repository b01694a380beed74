// hitarea_poll through the script machine: a focus whose area a nested call cleared away is looked up
// and found gone, and a shortcut key enters its area and clicks it on the next pass.
#include <gtest/gtest.h>

#include "platform/os_keys.h"
#include "shell/input/input_install.h"
#include "shell/input/input_state.h"
#include "tests/core/vm/script_fixture.h"

namespace {

// Runs the real input handler and built-ins under the script machine. The input state is
// process-wide, so it is cleared both before and after each test.
class hit_area_poll : public script_test {
protected:
    void SetUp() override {
        script_test::SetUp();
        input_state_clear();
        input_install();
    }
    void TearDown() override {
        script_test::TearDown();
        input_state_clear();
    }
    // Both messages arrive before the script runs again, so a poll can see the key only if the
    // press is remembered after the release.
    static void key(uint32_t vk) {
        input_message_handler(0, OS_MSG_KEYDOWN, vk, 0);
        input_message_handler(0, OS_MSG_KEYUP, vk, 0);
    }
};

// Both callbacks log their own name and the int at local -2, which is the area's id: entering area
// 1 gives "enter 1".
constexpr const char* callbacks = R"(
    .function $enter@GLOBAL
        line 2
        load int local -2
        pushs "enter"
        builtin_pop test_log 2
        ret
    .function $click@GLOBAL
        line 4
        load int local -2
        pushs "click"
        builtin_pop test_log 2
        ret
)";

TEST_F(hit_area_poll, a_focus_cleared_by_a_nested_call_is_never_used) {
    // Arguments are pushed last to first, so the value pushed just before hitarea_add is the id.
    // $nested clears area 1 while it has the focus and adds area 2, and main polls again after the
    // call.
    load_script("start", std::string(".lines 40\n") + callbacks + R"(
    ; Area 2 at 300, 300 takes the focus first; area 1 went with the clear.
    .function $nested@GLOBAL
        line 10
        builtin_pop hitarea_clear 0
        push -2147483647
        push crc("$click@GLOBAL")
        push 0
        push crc("$enter@GLOBAL")
        push 50
        push 100
        push 300
        push 300
        push 2
        builtin_pop hitarea_add 9
        ret
    .function main
        line 20
        push -2147483647
        push crc("$click@GLOBAL")
        push 0
        push crc("$enter@GLOBAL")
        push 50
        push 100
        push 100
        push 100
        push 1
        builtin_pop hitarea_add 9
        builtin_pop hitarea_poll 0
        push 20
        builtin_pop test_wait 1
        call_pop $nested@GLOBAL 0
        builtin_pop hitarea_poll 0
        push 40
        builtin_pop test_wait 1
        builtin_pop hitarea_poll 0
        push -1
        builtin_pop test_wait 1
        ret
    )");
    start_at(crc32_str("main"));
    set_mouse_mode(0);  // the keyboard drives the focus
    run_passes(10);
    EXPECT_EQ(script_log, std::vector<std::string>{"enter 1"});
    run_passes(25);
    key(OS_VK_DOWN);  // the keyboard again: the old focus must be looked up, not followed
    run_passes(100);
    // Area 2 is entered once, area 1 is not entered again, and no click appears.
    EXPECT_EQ(script_log, (std::vector<std::string>{"enter 1", "enter 2"}));
}

TEST_F(hit_area_poll, a_shortcut_enters_its_area_and_the_next_pass_clicks_it) {
    load_script("start", std::string(".lines 40\n") + callbacks + R"(
    .function main
        line 20
        push 0x41
        push crc("$click@GLOBAL")
        push 0
        push crc("$enter@GLOBAL")
        push 50
        push 100
        push 100
        push 100
        push 7
        builtin_pop hitarea_add 9
    loop:
        builtin_pop hitarea_poll 0
        push 16
        builtin_pop test_wait 1
        jmp loop
    )");
    start_at(crc32_str("main"));
    run_passes(40);
    // Polling alone enters nothing here, so what the log holds later comes from the key.
    EXPECT_TRUE(script_log.empty());
    // OS_VK_A matches the 0x41 pushed first in main, which is the last argument of hitarea_add,
    // the shortcut.
    key(OS_VK_A);
    run_passes(100);
    // The loop keeps polling after the click, so the exact list also shows that one press gives
    // one enter and one click, not a repeat on each pass.
    EXPECT_EQ(script_log, (std::vector<std::string>{"enter 7", "click 7"}));
}

}  // namespace
