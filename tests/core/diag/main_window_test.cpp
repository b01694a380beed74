/*
 * Tests the main window's chain of message handlers, the message pump and the window title.
 * main_window_proc offers a message to the handlers in slot order; the result word of the last one
 * that reports handling is the answer, and if none does, the default procedure decides. The
 * handlers are plain functions without a context, so the tests steer them through file-level plans
 * and read what they saw from a shared list. The chain is global too, which is why the fixture
 * empties it after each test.
 */
#include "core/diag/main_window.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_control.h"

namespace {

// What the handlers saw, as "name:message" entries.
std::vector<std::string> calls;
// What each test handler does with a message: its result word and whether it reports handling.
struct handler_plan {
    intptr_t result;
    int handled;
};
handler_plan plan_a, plan_b, plan_c;

int record(const char* name, uint32_t msg, const handler_plan& p) {
    calls.push_back(std::string(name) + ":" + std::to_string(msg));
    // The word is set only for a non-zero result, so the plan {0, 1} reports handling while
    // leaving the word as the dispatcher prepared it.
    if (p.result) msg_handler_result(p.result);
    return p.handled;
}
int handler_a(os_window, uint32_t msg, uintptr_t, intptr_t) { return record("a", msg, plan_a); }
int handler_b(os_window, uint32_t msg, uintptr_t, intptr_t) { return record("b", msg, plan_b); }
int handler_c(os_window, uint32_t msg, uintptr_t, intptr_t) { return record("c", msg, plan_c); }

// Removes itself and adds handler_c while a message is being dispatched.
int handler_self_removing(os_window, uint32_t msg, uintptr_t, intptr_t) {
    calls.push_back("s:" + std::to_string(msg));
    // The handlers behind this one move down a slot while the dispatcher is still standing on it.
    msg_handler_remove(handler_self_removing);
    msg_handler_add(handler_c);
    return 0;
}
// Removes handler_b, which comes after it.
int handler_removing_b(os_window, uint32_t msg, uintptr_t, intptr_t) {
    calls.push_back("r:" + std::to_string(msg));
    msg_handler_remove(handler_b);
    return 0;
}

// Each N yields a separate function with its own address, which is what the chain tells handlers
// apart by.
template <int N>
int numbered(os_window, uint32_t, uintptr_t, intptr_t) {
    return 0;
}
template <int... N>
constexpr std::array<msg_handler, sizeof...(N)> make_numbered(std::integer_sequence<int, N...>) {
    return {numbered<N>...};
}
// One more than the chain has slots, so that the last one meets a full chain.
const auto many_handlers = make_numbered(std::make_integer_sequence<int, msg_handler_slots + 1>());

// Sets its result, then sends the window a message of its own before it reports handling.
int handler_sending(os_window window, uint32_t msg, uintptr_t, intptr_t) {
    // The message sent below comes back to this handler; without this check it would send again
    // without end.
    if (msg != OS_MSG_USER) return 0;
    // Set before the inner send on purpose: the inner dispatch clears and uses the result word as
    // well, and 5 has to survive that.
    msg_handler_result(5);
    os_send_message(window, OS_MSG_USER + 9, 0, 0);
    return 1;
}

const msg_handler test_handlers[] = {handler_a,          handler_b,      handler_c, handler_self_removing,
                                     handler_removing_b, handler_sending};

struct main_window_test : testing::Test {
    void SetUp() override {
        calls.clear();
        plan_a = plan_b = plan_c = {0, 0};
        window = os_window_create("main", {0, 0, 640, 480}, OS_WINDOW_HIDDEN, main_window_proc);
        main_window_set(window);
        calls.clear();
    }
    void TearDown() override {
        // Removing a handler that is not in the chain only returns 1, so the whole list can be
        // tried whatever the test added.
        for (msg_handler h : test_handlers) msg_handler_remove(h);
        for (msg_handler h : many_handlers) msg_handler_remove(h);
        main_window_set(0);
    }
    os_window window = 0;
};

TEST_F(main_window_test, adding_a_handler_twice_keeps_one_slot) {
    EXPECT_EQ(msg_handler_add(handler_a), 0);
    EXPECT_EQ(msg_handler_add(handler_a), 1);
    main_window_proc(window, OS_MSG_USER, 0, 0);
    // A single entry shows that the second add did not lead to a second call; 1024 is OS_MSG_USER.
    EXPECT_EQ(calls, std::vector<std::string>{"a:1024"});
    EXPECT_EQ(msg_handler_remove(handler_a), 0);
    EXPECT_EQ(msg_handler_remove(handler_a), 1);
}

TEST_F(main_window_test, removing_slot_0_keeps_the_order_of_the_others) {
    msg_handler_add(handler_a);
    msg_handler_add(handler_b);
    msg_handler_add(handler_c);
    EXPECT_EQ(msg_handler_remove(handler_a), 0);
    main_window_proc(window, OS_MSG_USER, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:1024", "c:1024"}));
    // The freed slot is at the end: a new handler comes last.
    msg_handler_add(handler_a);
    calls.clear();
    main_window_proc(window, OS_MSG_USER, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:1024", "c:1024", "a:1024"}));
}

TEST_F(main_window_test, a_full_chain_refuses_more_handlers) {
    for (int i = 0; i < msg_handler_slots; ++i) ASSERT_EQ(msg_handler_add(many_handlers[std::size_t(i)]), 0) << i;
    EXPECT_EQ(msg_handler_add(many_handlers[msg_handler_slots]), 1);
    // The 1 proves that the refused handler was not stored; after one slot is freed, the same
    // handler is accepted.
    EXPECT_EQ(msg_handler_remove(many_handlers[msg_handler_slots]), 1);
    EXPECT_EQ(msg_handler_remove(many_handlers[0]), 0);
    EXPECT_EQ(msg_handler_add(many_handlers[msg_handler_slots]), 0);
}

TEST_F(main_window_test, the_result_is_that_of_the_last_handler_reporting) {
    struct result_case {
        const char* name;
        handler_plan a, b;
        intptr_t expected;
    };
    // In the second row b sets 9 but does not report, so a's 5 stands. In the third a's 5 is not
    // reported and is cleared before b, which reports without setting a word, so the answer is 0.
    const result_case cases[] = {
        {"both report: the second's result", {5, 1}, {7, 1}, 7},
        {"only the first reports", {5, 1}, {9, 0}, 5},
        {"the word is cleared before each handler", {5, 0}, {0, 1}, 0},
        {"none reports: the default procedure", {5, 0}, {7, 0}, 0},
    };
    msg_handler_add(handler_a);
    msg_handler_add(handler_b);
    for (const result_case& c : cases) {
        SCOPED_TRACE(c.name);
        plan_a = c.a;
        plan_b = c.b;
        calls.clear();
        EXPECT_EQ(main_window_proc(window, OS_MSG_USER + 1, 0, 0), c.expected);
        EXPECT_EQ(calls.size(), 2u);  // every handler sees every message
    }
}

TEST_F(main_window_test, destroy_posts_quit_0_without_calling_handlers) {
    msg_handler_add(handler_a);
    plan_a = {9, 1};
    // Destroying the window sends it OS_MSG_DESTROY. The plan would record and claim that message,
    // so the empty list shows the handlers were passed over.
    os_window_destroy(window);
    EXPECT_TRUE(calls.empty());
    os_message m;
    ASSERT_TRUE(os_peek_message(&m));
    EXPECT_EQ(m.id, uint32_t(OS_MSG_QUIT));
    EXPECT_EQ(m.wparam, 0u);
    // The procedure answers 1 itself; the handler's plan would have given 9.
    EXPECT_EQ(main_window_proc(window, OS_MSG_DESTROY, 0, 0), 1);
}

TEST_F(main_window_test, an_unhandled_close_goes_to_the_default_procedure) {
    msg_handler_add(handler_a);
    // The handler sees the message but does not claim it, so the default procedure destroys the
    // window.
    main_window_proc(window, OS_MSG_CLOSE, 0, 0);
    EXPECT_EQ(calls, std::vector<std::string>{"a:16"});
    EXPECT_FALSE(os_window_exists(window));
}

TEST_F(main_window_test, a_handled_close_keeps_the_window) {
    msg_handler_add(handler_a);
    // Reporting is enough to hold back the default procedure, even with a result of 0.
    plan_a = {0, 1};
    main_window_proc(window, OS_MSG_CLOSE, 0, 0);
    EXPECT_TRUE(os_window_exists(window));
}

TEST_F(main_window_test, handlers_removed_and_added_during_dispatch) {
    msg_handler_add(handler_a);
    msg_handler_add(handler_self_removing);
    msg_handler_add(handler_b);
    // The slots start as a, s, b. In slot 1, s removes itself and adds c, leaving a, b, c; the
    // dispatcher has to look at slot 1 again to reach b, then goes on to c in slot 2.
    main_window_proc(window, OS_MSG_USER, 0, 0);
    // b moved into the slot of the removed handler and is still called; c, added at the end, too.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1024", "s:1024", "b:1024", "c:1024"}));
    calls.clear();
    main_window_proc(window, OS_MSG_USER, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1024", "b:1024", "c:1024"}));
}

TEST_F(main_window_test, a_handler_removed_before_its_turn_is_not_called) {
    msg_handler_add(handler_removing_b);
    msg_handler_add(handler_b);
    msg_handler_add(handler_c);
    // The handler in slot 0 stays where it is, so the dispatcher moves on to slot 1, which now
    // holds c.
    main_window_proc(window, OS_MSG_USER, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"r:1024", "c:1024"}));
}

TEST_F(main_window_test, a_message_sent_from_inside_a_handler_keeps_the_outer_result) {
    msg_handler_add(handler_sending);
    msg_handler_add(handler_a);
    plan_a = {0, 0};
    // The inner message, 1024 + 9 = 1033, reaches handler_a first. Then the outer one does, and as
    // handler_a does not report, the 5 set before the inner send is still the answer.
    EXPECT_EQ(main_window_proc(window, OS_MSG_USER, 0, 0), 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1033", "a:1024"}));
}

TEST_F(main_window_test, the_pump_dispatches_and_counts) {
    msg_handler_add(handler_a);
    os_post_message(window, OS_MSG_USER + 1, 0, 0);
    os_post_message(window, OS_MSG_USER + 2, 0, 0);
    // The pump returns the number of messages it dispatched, and 0 on an empty queue.
    EXPECT_EQ(pump_messages(), 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1025", "a:1026"}));
    EXPECT_EQ(pump_messages(), 0);
}

TEST_F(main_window_test, a_quit_message_ends_the_program_with_its_code) {
    for (int code : {3, -1, 0}) {
        SCOPED_TRACE(code);
        // From the second round on the handler is already in the chain, and this add changes
        // nothing.
        msg_handler_add(handler_a);
        os_post_message(window, OS_MSG_USER, 0, 0);
        os_post_quit(code);
        os_post_message(window, OS_MSG_USER + 1, 0, 0);
        calls.clear();
        try {
            // In the headless platform the end of the program arrives as an exception carrying the
            // exit code, so the test can go on after it.
            pump_messages();
            ADD_FAILURE() << "the pump returned";
        } catch (const headless_exit& e) {
            EXPECT_EQ(e.code, code);
        }
        // Messages behind the quit message are never dispatched.
        EXPECT_EQ(calls, std::vector<std::string>{"a:1024"});
        os_message m;
        // Takes out the message behind the quit message; otherwise the next round would dispatch
        // it and record an extra "a:1025".
        while (os_peek_message(&m)) {
        }
    }
}

TEST_F(main_window_test, the_title_is_cut_to_259_bytes_on_a_character) {
    os_window_set_title(window, "ゲーム");
    EXPECT_EQ(main_window_title(), "ゲーム");
    // 258 + 2 = 260 bytes is one over the limit, so the whole character goes and 258 bytes stay.
    std::string long_title = std::string(258, 't') + "表";
    os_window_set_title(window, long_title.c_str());
    EXPECT_EQ(main_window_title(), std::string(258, 't'));
    EXPECT_EQ(main_window(), window);
}

}  // namespace
