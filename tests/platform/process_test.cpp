#include "platform/os_process.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_control.h"
#include "platform/os_clock.h"
#include "platform/os_files.h"
#include "tests/support/temp_folder.h"

TEST(process, spawn_passes_arguments_without_a_shell) {
    temp_folder t;
    // A shell would expand these; as one argument each they reach the program unchanged.
    uint32_t child = os_spawn({"touch", "$(echo x); y", "*"}, t.path());
    ASSERT_NE(child, 0u);
    std::optional<int> code;
    while (!(code = os_child_poll(child))) std::this_thread::yield();
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(os_is_file(t.file("$(echo x); y")));
    EXPECT_TRUE(os_is_file(t.file("*")));
    EXPECT_EQ(os_list_folder(t.path()).size(), 2u);
}

TEST(process, a_missing_program_does_not_start) { EXPECT_EQ(os_spawn({"/nonexistent/program"}, ""), 0u); }

TEST(process, only_web_links_open_as_urls) {
    EXPECT_FALSE(os_open_url("file:///etc/passwd"));
    EXPECT_FALSE(os_open_url("javascript:alert(1)"));
    EXPECT_FALSE(os_open_url("http://a b"));
    EXPECT_FALSE(os_open_document("/nonexistent/help.html"));
}

namespace {
int steps_run = 0;
void step_a() { steps_run = steps_run * 10 + 1; }
void step_b() { steps_run = steps_run * 10 + 2; }
}  // namespace

TEST(process, exit_runs_clean_up_last_first_and_can_be_intercepted) {
    steps_run = 0;
    os_at_exit(step_a);
    os_at_exit(step_b);
    try {
        os_exit(-1);
        FAIL() << "os_exit returned";
    } catch (const headless_exit& e) {
        EXPECT_EQ(e.code, -1);
    }
    EXPECT_EQ(steps_run, 21);
}
