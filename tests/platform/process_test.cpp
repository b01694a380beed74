/*
 * Starts programs, opens links, runs clean-up at exit, turns exit signals into window messages and
 * takes the single-instance lock, checking each against what the process really does. os_exit
 * throws headless_exit here, which lets a test watch an exit and go on. Signal handlers and the
 * lock folder are process-wide, so the tests put them back or work in a child process.
 */
#include "platform/os_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "platform/headless/headless_control.h"
#include "platform/os_clock.h"
#include "platform/os_files.h"
#include "platform/os_window.h"
#include "tests/support/temp_folder.h"

TEST(process, spawn_passes_arguments_without_a_shell) {
    temp_folder t;
    // A shell would expand these; as one argument each they reach the program unchanged.
    uint32_t child = os_spawn({"touch", "$(echo x); y", "*"}, t.path());
    ASSERT_NE(child, 0u);
    // An empty result means the child still runs; a finished one gives its exit code, which may be
    // 0, so the test is for a value and not for non-zero.
    std::optional<int> code;
    while (!(code = os_child_poll(child))) std::this_thread::yield();
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(os_is_file(t.file("$(echo x); y")));
    EXPECT_TRUE(os_is_file(t.file("*")));
    // Exactly the two files named: a shell would have split the first argument at the semicolon.
    EXPECT_EQ(os_list_folder(t.path()).size(), 2u);
}

TEST(process, a_missing_program_does_not_start) { EXPECT_EQ(os_spawn({"/nonexistent/program"}, ""), 0u); }

TEST(process, only_web_links_open_as_urls) {
    EXPECT_FALSE(os_open_url("file:///etc/passwd"));
    EXPECT_FALSE(os_open_url("javascript:alert(1)"));
    // The scheme is a web one; the blank inside is what gets it refused.
    EXPECT_FALSE(os_open_url("http://a b"));
    EXPECT_FALSE(os_open_document("/nonexistent/help.html"));
}

namespace {
// Each step appends its digit, so the number records the order as well as the count: step_b then
// step_a gives 0, 2, 21.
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

namespace {
// Puts SIGINT and SIGTERM back to their defaults when a test that installed the handlers ends.
struct default_signals {
    ~default_signals() {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        // Takes a request that is still pending, which would otherwise turn up as a message in a
        // later test.
        os_exit_request_take();
    }
};
}  // namespace

TEST(process, an_exit_signal_closes_the_first_window_once) {
    // Declared before the handlers are installed, so its destructor restores them even when an
    // ASSERT leaves the test early.
    default_signals restore;
    os_exit_signals_install();
    os_window first = os_window_create("a", {0, 0, 10, 10}, OS_WINDOW_HIDDEN, os_default_window_proc);
    os_window second = os_window_create("b", {0, 0, 10, 10}, OS_WINDOW_HIDDEN, os_default_window_proc);
    // raise() returns only after the handler has run, so the request is already there on the next
    // line.
    std::raise(SIGTERM);
    EXPECT_TRUE(os_exit_requested());
    os_message m;
    ASSERT_TRUE(os_peek_message(&m));
    EXPECT_EQ(m.id, uint32_t(OS_MSG_CLOSE));
    EXPECT_EQ(m.window, first);
    EXPECT_EQ(m.lparam, OS_CLOSE_BY_SIGNAL) << "the close says it comes from a signal: no question";
    EXPECT_FALSE(os_exit_requested()) << "the request is handed out once";
    EXPECT_FALSE(os_peek_message(&m));
    os_window_destroy(first);
    os_window_destroy(second);
}

TEST(process, an_exit_signal_before_any_window_is_a_quit) {
    default_signals restore;
    os_exit_signals_install();
    std::raise(SIGINT);
    os_message m;
    ASSERT_TRUE(os_peek_message(&m));
    EXPECT_EQ(m.id, uint32_t(OS_MSG_QUIT));
    // Without a window to close, the quit carries exit code 0.
    EXPECT_EQ(int(intptr_t(m.wparam)), 0);
}

TEST(process, a_second_exit_signal_ends_the_process_at_once) {
    // EXPECT_EXIT runs the block in a child process, so neither the handlers nor the exit touch
    // the test runner. The two signals differ but count together, and the code comes from the
    // second: 128 + 15 = 143.
    EXPECT_EXIT(
        {
            os_exit_signals_install();
            std::raise(SIGINT);
            std::raise(SIGTERM);
        },
        testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST(process, an_exit_signal_ignored_at_start_stays_ignored) {
    // Had the install replaced SIG_IGN, the second raise would end the child with 143, or a
    // pending request would make it 1; 7 shows that neither happened.
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, SIG_IGN);
            os_exit_signals_install();
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::_Exit(os_exit_requested() ? 1 : 7);
        },
        testing::ExitedWithCode(7), "");
}

TEST(process, one_instance_holds_the_lock_of_its_name) {
    temp_folder locks;
    os_single_instance_folder_set(locks.host_path());
    EXPECT_EQ(os_single_instance("game A"), os_instance::first);
    // The lock counts per call, not per process: the same process asking again is told another
    // instance runs.
    EXPECT_EQ(os_single_instance("game A"), os_instance::other_running);
    EXPECT_EQ(os_single_instance("game B"), os_instance::first) << "another title is another game";
    // A lock folder that is not a folder of ours says nothing of other instances.
    locks.write("plain", "x");
    // Points at a plain file, under which no lock can be made; the answer is then unavailable, not
    // other_running.
    os_single_instance_folder_set(locks.host_path() + "/plain");
    EXPECT_EQ(os_single_instance("game C"), os_instance::unavailable);
    // The setting outlives the test, so it must not go on naming this test's folder.
    os_single_instance_folder_set("");
}
