#include "core/vm/thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/run_mode.h"
#include "core/diag/report_error.h"
#include "core/files/crc.h"
#include "core/vm/events.h"
#include "core/vm/main_loop.h"
#include "core/vm/random.h"
#include "core/vm/script_object.h"
#include "core/vm/skip_state.h"
#include "platform/headless/headless_control.h"
#include "tests/core/vm/script_fixture.h"

namespace {

std::vector<std::string> reported;

// No threads, no objects, quiet hooks, a fresh id counter; reports of a development run captured.
class thread_test : public testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override {
        clean();
        run_mode = 1;
        report_error_hooks_reset();
    }
    static void clean() {
        set_current_thread(nullptr);
        while (thread* t = thread_list_head()) thread_free(t);
        event_clear_all();
        script_objects_clear();
        main_loop_hooks_reset();
        main_loop_state_clear();
        skip_state_clear_all();
        thread_ids_reset();
        reported.clear();
    }
    static void capture_reports(int retries) {
        run_mode = 0;
        report_error_hooks.log_line = [](const char* text) { reported.emplace_back(text); };
        for (int i = 0; i < retries; ++i) headless_push_answers({os_box_answer::retry});
    }
};

// The first value the generator gives after the seed, as the id counter uses it.
uint32_t first_draw(uint32_t seed) { return ((seed * 214013u + 2531011u) >> 16) & 32767u; }

TEST_F(thread_test, FirstNewIdIsAMultipleOf65536FromTheGenerator) {
    random_seed(12345);
    uint32_t expected = first_draw(12345) % 16386 * 65536;
    ASSERT_NE(expected, 0u);
    thread* main = thread_alloc(0);  // the first allocation seeds the counter, whatever its id
    ASSERT_EQ(main->id, 0);
    EXPECT_EQ(uint32_t(thread_alloc(-1)->id), expected);
    EXPECT_EQ(uint32_t(thread_alloc(-1)->id), expected + 1);
    EXPECT_EQ(thread_alloc(77)->id, 77);  // a given id is used unchanged
}

TEST_F(thread_test, ACounterThatStartsAtZeroStartsAtOne) {
    uint32_t seed = 0;
    while (first_draw(seed) % 16386 != 0) ++seed;
    random_seed(seed);
    EXPECT_EQ(thread_alloc(-1)->id, 1);
    EXPECT_EQ(thread_alloc(-1)->id, 2);
}

TEST_F(thread_test, IdsWrapPastMinusThreeAndSkipLiveIds) {
    thread_ids_set(0xFFFFFFFCu, false);
    EXPECT_EQ(thread_alloc(-1)->id, -4);
    thread_alloc(1);
    thread_alloc(3);
    EXPECT_EQ(thread_alloc(-1)->id, -3);
    // After the wrap the counter skips ids in use, and never gives 0, -2 or -1.
    EXPECT_EQ(thread_alloc(-1)->id, 2);
    EXPECT_EQ(thread_alloc(-1)->id, 4);
    // From -3 (in use) the search goes on at 1.
    thread_ids_set(0xFFFFFFFDu, true);
    EXPECT_EQ(thread_alloc(-1)->id, 5);
}

TEST_F(thread_test, NewThreadsGoToTheHeadWithAFreshStackAndFrame) {
    thread* main = thread_alloc(0);
    thread* a = thread_alloc(-1);
    thread* b = thread_alloc(-1);
    EXPECT_EQ(thread_count(), 3);
    std::vector<thread*> order = thread_snapshot();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], b);
    EXPECT_EQ(order[1], a);
    EXPECT_EQ(order[2], main);
    EXPECT_EQ(thread_list_head(), b);
    EXPECT_EQ(thread_find(a->id), a);
    EXPECT_EQ(b->depth, 0);
    EXPECT_EQ(b->state, thread_running);
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(b->frames[0].ip, 0u);
    EXPECT_EQ(b->frames[0].base, 1u);
    EXPECT_EQ(b->frames[0].sp, 1u);
    EXPECT_EQ(slot_type(b->stack.slots[0]), type_int);
    EXPECT_EQ(slot_int(b->stack.slots[0]), 0);
    EXPECT_EQ(b->stack.capacity, 1024u);
    EXPECT_EQ(b->var_capacity, 1024);
    EXPECT_EQ(b->var_count, 0);
}

TEST_F(thread_test, FreeingUnlinksAndForgetsTheCurrentThread) {
    thread* main = thread_alloc(0);
    thread* a = thread_alloc(-1);
    set_current_thread(a);
    vm_push_string("held");
    thread_free(a);
    EXPECT_EQ(current_thread, nullptr);
    EXPECT_EQ(current_frame, nullptr);
    EXPECT_EQ(thread_in_list(a), nullptr);
    EXPECT_EQ(thread_in_list(main), main);
    EXPECT_EQ(thread_count(), 1);
    EXPECT_EQ(thread_snapshot().size(), 1u);
}

TEST_F(thread_test, CurrentThreadBindsTheStackToItsTopFrame) {
    thread* a = thread_alloc(-1);
    thread* b = thread_alloc(-1);
    EXPECT_EQ(set_current_thread(a), nullptr);
    vm_push_int(5);
    EXPECT_EQ(a->frames[0].sp, 2u);
    EXPECT_EQ(set_current_thread(b), a);
    vm_push_int(6);
    vm_push_int(7);
    EXPECT_EQ(b->frames[0].sp, 3u);
    EXPECT_EQ(a->frames[0].sp, 2u);
    EXPECT_EQ(current_frame, &b->frames[0]);
}

TEST_F(thread_test, PushedFrameTakesIpSpAndLineFromBelow) {
    thread* t = thread_alloc(0);
    set_current_thread(t);
    vm_push_int(1);
    t->frames[0].ip = 0x10020;
    t->frames[0].line = 12;
    t->frames[0].on_decide = 0x10030;
    t->frames[0].wait_deadline = 99;
    call_frame_push(t);
    ASSERT_EQ(t->depth, 1);
    const call_frame& f = t->frames[1];
    EXPECT_EQ(current_frame, &f);
    EXPECT_EQ(f.ip, 0x10020u);
    EXPECT_EQ(f.sp, 2u);
    EXPECT_EQ(f.base, 2u);
    EXPECT_EQ(f.line, 12);
    EXPECT_EQ(f.on_decide, 0u);
    EXPECT_EQ(f.wait_deadline, 0);
    vm_push_int(2);  // the stack operations follow the new top frame
    EXPECT_EQ(t->frames[1].sp, 3u);
    EXPECT_EQ(t->frames[0].sp, 2u);
}

TEST_F(thread_test, TheTwoHundredFiftySixthFrameWorksAndTheNextEndsTheProgram) {
    thread* t = thread_alloc(0);
    set_current_thread(t);
    for (int i = 0; i < 255; ++i) call_frame_push(t);
    EXPECT_EQ(t->depth, 255);
    EXPECT_TRUE(headless_boxes().empty());
    for (os_box_answer answer : {os_box_answer::retry, os_box_answer::cancel}) {
        SCOPED_TRACE(int(answer));
        headless_clear_boxes();
        headless_push_answers({answer});
        try {
            call_frame_push(t);
            FAIL() << "the program went on";
        } catch (const headless_exit& e) {
            EXPECT_EQ(e.code, -1);
        }
        ASSERT_EQ(headless_boxes().size(), 1u);
        EXPECT_EQ(headless_boxes()[0].text, "スタックオーバーフロー : ネストが深すぎます");
        EXPECT_EQ(headless_boxes()[0].buttons, os_box_buttons::retrycancel);
        EXPECT_EQ(t->depth, 255);
    }
}

TEST_F(thread_test, ClearReleasesTheStackAndKeepsTheVariables) {
    thread* t = thread_alloc(-1);
    set_current_thread(t);
    vm_push_string("kept by the stack");
    uint32_t handle = slot_handle(*vm_top());
    string_add_ref(handle);  // the test's own reference
    call_frame_push(t);
    vm_push_int(3);
    t->vars[0] = value_slot{};
    t->var_count = 1;
    t->state = thread_end_requested;
    t->frames[1].return_hook = 0x10040;
    thread_clear(t);
    EXPECT_EQ(string_find(handle)->refcount, 1);
    string_release(handle);
    EXPECT_EQ(t->depth, 0);
    EXPECT_EQ(t->state, thread_running);
    EXPECT_EQ(t->frames[1].return_hook, 0u);
    EXPECT_EQ(t->frames[0].base, 1u);
    EXPECT_EQ(t->frames[0].sp, 1u);
    EXPECT_EQ(slot_int(t->stack.slots[0]), 0);
    EXPECT_EQ(current_frame, &t->frames[0]);
    EXPECT_EQ(t->var_count, 1);
}

// --- Ending threads.

TEST_F(thread_test, OrphansAreAskedToEnd) {
    thread* main = thread_alloc(0);
    thread* parent = thread_alloc(-1);
    thread* child = thread_alloc(-1);
    thread* grandchild = thread_alloc(-1);
    child->parent = parent;
    grandchild->parent = child;
    EXPECT_EQ(thread_reap_orphans(), 0);
    EXPECT_EQ(child->state, thread_running);

    parent->state = thread_end_requested;
    EXPECT_EQ(thread_reap_orphans(), 1);
    EXPECT_EQ(child->state, thread_end_requested);
    EXPECT_EQ(child->parent, nullptr);
    // The grandchild follows on the next pass.
    EXPECT_EQ(grandchild->state, thread_running);
    thread_reap_orphans();
    EXPECT_EQ(grandchild->state, thread_end_requested);

    thread* other = thread_alloc(-1);
    other->parent = main;
    thread_free(main);
    thread_reap_orphans();
    EXPECT_EQ(other->state, thread_end_requested);
    EXPECT_EQ(other->parent, nullptr);
}

TEST_F(thread_test, HousekeepingFreesUnwindsAndRestarts) {
    thread* main = thread_alloc(0);
    thread* dead = thread_alloc(-1);
    thread* plain = thread_alloc(-1);
    thread* hooked = thread_alloc(-1);
    thread* restarting = thread_alloc(-1);
    thread* running = thread_alloc(-1);
    dead->state = thread_dead;
    plain->state = thread_end_requested;

    hooked->state = thread_end_requested;
    set_current_thread(hooked);
    call_frame_push(hooked);
    call_frame_push(hooked);
    hooked->frames[1].return_hook = 0x10080;
    hooked->frames[1].wait_deadline = 1234;
    hooked->frames[2].ip = 0x10090;

    restarting->state = thread_end_requested;
    restarting->restart_address = 0x100A0;
    set_current_thread(restarting);
    vm_push_int(41);
    vm_push_int(42);
    set_current_thread(nullptr);

    thread_housekeeping();
    EXPECT_EQ(thread_in_list(dead), nullptr);
    EXPECT_EQ(thread_in_list(plain), nullptr);
    ASSERT_EQ(thread_in_list(hooked), hooked);
    EXPECT_EQ(hooked->state, thread_hooks_running);
    EXPECT_EQ(hooked->frames[0].ip, 0u);
    EXPECT_EQ(hooked->frames[1].ip, 0x10080u);
    EXPECT_EQ(hooked->frames[1].return_hook, 0u);
    EXPECT_EQ(hooked->frames[1].wait_deadline, 0);
    EXPECT_EQ(hooked->frames[2].ip, 0u);

    ASSERT_EQ(thread_in_list(restarting), restarting);
    EXPECT_EQ(restarting->state, thread_restarted);
    EXPECT_EQ(restarting->restart_address, 0u);
    EXPECT_EQ(restarting->depth, 0);
    EXPECT_EQ(restarting->frames[0].ip, 0x100A0u);
    EXPECT_EQ(restarting->frames[0].base, 4u);
    EXPECT_EQ(restarting->frames[0].sp, 4u);
    EXPECT_EQ(slot_int(restarting->stack.slots[3]), 0);
    EXPECT_EQ(slot_int(restarting->stack.slots[2]), 42);

    EXPECT_EQ(running->state, thread_running);
    EXPECT_EQ(main->state, thread_running);

    // A restarted thread that ends again dies and is freed.
    restarting->state = thread_dead;
    thread_housekeeping();
    EXPECT_EQ(thread_in_list(restarting), nullptr);
}

TEST_F(thread_test, AnEndingMainThreadEndsEveryOther) {
    thread* main = thread_alloc(0);
    thread* a = thread_alloc(-1);
    thread* b = thread_alloc(-1);
    b->state = thread_hooks_running;
    main->state = thread_end_requested;
    thread_housekeeping();
    EXPECT_EQ(thread_in_list(main), nullptr);
    EXPECT_EQ(a->state, thread_end_requested);
    EXPECT_EQ(b->state, thread_hooks_running);
    // Without a main thread the others end as well.
    thread* c = thread_alloc(-1);
    thread_housekeeping();
    EXPECT_EQ(c->state, thread_end_requested);
}

TEST_F(thread_test, IdleDelayIsZeroUnlessEveryThreadWaits) {
    headless_set_time(headless_start_ms + 1000);
    int32_t now = get_script_time();
    thread* a = thread_alloc(-1);
    thread* b = thread_alloc(-1);
    struct {
        int32_t a, b;
        int delay;
    } cases[] = {
        {0, 0, 0},           {now + 5, 0, 0},     {now + 5, now + 1, 1}, {now + 5, now, 0},
        {now + 5, now - 3, 0}, {-1, -1, 1},       {-1, now + 100, 1},    {now - 1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a - now << " " << c.b - now);
        a->frames[0].wait_deadline = c.a;
        b->frames[0].wait_deadline = c.b;
        EXPECT_EQ(thread_idle_delay(now), c.delay);
    }
}

TEST_F(thread_test, EndCallRequestsTheEndAndRefusesTheMainThread) {
    capture_reports(1);
    thread* main = thread_alloc(0);
    thread* a = thread_alloc(-1);
    thread* b = thread_alloc(-1);

    // thread_end(): the current main thread is refused.
    set_current_thread(main);
    set_stop_code(stop_run);
    EXPECT_EQ(thread_end_call(0), 0);
    EXPECT_EQ(main->state, thread_running);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "thread(0)の終了には$system_end()を使用してください");
    EXPECT_EQ(get_stop_code(), stop_run);

    // thread_end(b) from a: b is asked to end, a's turn goes on.
    set_current_thread(a);
    vm_push_int(b->id);
    EXPECT_EQ(thread_end_call(1), 0);
    EXPECT_EQ(b->state, thread_end_requested);
    EXPECT_EQ(get_stop_code(), stop_run);
    vm_pop();

    // thread_end() in a: a ends and its turn is over; again while ending: it dies.
    EXPECT_EQ(thread_end_call(0), 0);
    EXPECT_EQ(a->state, thread_end_requested);
    EXPECT_EQ(get_stop_code(), stop_yield);
    EXPECT_EQ(thread_end_call(0), 0);
    EXPECT_EQ(a->state, thread_dead);

    // An id that no thread has does nothing.
    set_stop_code(stop_run);
    vm_push_int(0x7777);
    EXPECT_EQ(thread_end_call(1), 0);
    EXPECT_EQ(get_stop_code(), stop_run);
    EXPECT_EQ(thread_exists_call(b->id), 1);
    EXPECT_EQ(thread_exists_call(0x7777), 0);
}

TEST_F(thread_test, StopAllEndsEveryRunningThread) {
    thread* main = thread_alloc(0);
    thread* a = thread_alloc(-1);
    a->state = thread_hooks_running;
    set_current_thread(main);
    stop_all_threads();
    EXPECT_EQ(main->state, thread_end_requested);
    EXPECT_EQ(a->state, thread_hooks_running);
    EXPECT_EQ(get_stop_code(), stop_yield);
}

// --- Threads made and ended by scripts.

constexpr uint32_t f_main = crc32_of("$main@T");

class thread_script_test : public script_test {};

TEST_F(thread_script_test, ANewThreadRunsItsFunctionWithTheRemainingArguments) {
    load_script("t", R"(
        .function $main@T
            pushs "a"
            push 10
            push crc("$f@T")
            builtin test_thread 3
            builtin_pop test_log 1
            push -1
            builtin_pop test_wait 1
        .function $f@T
            load string local -3
            load int local -2
            load int local -1
            builtin_pop test_log 3
            builtin test_self 0
            builtin_pop test_log 1
            push -1
            builtin_pop test_wait 1
    )");
    start_at(f_main);
    thread_ids_set(0x30000, false);
    run_passes(2);
    EXPECT_EQ(script_log, (std::vector<std::string>{"196608", "2 10 a", "196608"}));
    thread* t = thread_find(0x30000);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->parent, nullptr);
}

TEST_F(thread_script_test, AChildEndsInThePassAfterItsParent) {
    load_script("t", R"(
        .function $main@T
            push crc("$parent@T")
            builtin_pop test_thread 1
            push -1
            builtin_pop test_wait 1
        .function $parent@T
            push crc("$child@T")
            builtin_pop test_child 1
            push 3
            builtin_pop test_wait 1
            pushs "parent ends"
            builtin_pop test_log 1
            ret
        .function $child@T
            onreturn hook
            push -1
            builtin_pop test_wait 1
        hook:
            pushs "child ends"
            builtin_pop test_log 1
            ret
    )");
    start_at(f_main);
    thread_ids_set(500, false);
    run_passes(3);
    thread* parent = thread_find(500);
    thread* child = thread_find(501);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, parent);
    // The parent's wait ends and it returns: in that pass the child is asked to end and unwound to its
    // return hook while the parent is freed; the next pass runs the hook, and the child is freed.
    int passes = 0;
    while (thread_find(500) && passes < 20) run_passes(1), ++passes;
    EXPECT_EQ(script_log, std::vector<std::string>{"parent ends"});
    ASSERT_EQ(thread_find(501), child);
    EXPECT_EQ(child->state, thread_hooks_running);
    run_passes(1);
    EXPECT_EQ(script_log, (std::vector<std::string>{"parent ends", "child ends"}));
    EXPECT_EQ(thread_find(501), nullptr);
}

TEST_F(thread_script_test, ARestartFunctionRunsOnceAfterTheThreadEnds) {
    load_script("t", R"(
        .function $main@T
            push crc("$worker@T")
            builtin_pop test_thread 1
            push -1
            builtin_pop test_wait 1
        .function $worker@T
            push crc("$again@T")
            builtin_pop test_restart 1
            pushs "first"
            builtin_pop test_log 1
            ret
        .function $again@T
            load int local -1
            pushs "again"
            builtin_pop test_log 2
            ret
    )");
    start_at(f_main);
    thread_ids_set(700, false);
    run_passes(6);
    EXPECT_EQ(script_log, (std::vector<std::string>{"first", "again 0"}));
    EXPECT_EQ(thread_find(700), nullptr);
    EXPECT_EQ(thread_count(), 1);
}

TEST_F(thread_script_test, EndingTheCurrentThreadEndsItsTurn) {
    load_script("t", R"(
        .function $main@T
            push crc("$worker@T")
            builtin_pop test_thread 1
            push -1
            builtin_pop test_wait 1
        .function $worker@T
            builtin_pop test_end 0
            pushs "after the end"
            builtin_pop test_log 1
            push -1
            builtin_pop test_wait 1
    )");
    start_at(f_main);
    thread_ids_set(900, false);
    run_passes(2);
    // The turn ended at once; housekeeping then unwinds the thread (no hooks) and frees it.
    EXPECT_TRUE(script_log.empty());
    EXPECT_EQ(thread_find(900), nullptr);
}

TEST_F(thread_script_test, ANativeCallRunsTheFunctionAndLeavesItsResult) {
    load_script("t", R"(
        .function $twice@T
            load int local -2
            load int local -2
            add
            ret
    )");
    thread* t = main_thread();
    vm_push_int(21);
    call_script_function(crc32_of("$twice@T"), 1);
    ASSERT_EQ(t->depth, 1);
    EXPECT_EQ(t->frames[0].sp, 1u);
    EXPECT_EQ(t->frames[0].discard_result, 0u);
    // The frame below is entered from native code (ip 0): when the call returns, the thread goes on
    // returning, so the result is checked on the stack where the return left it.
    vm_run();
    EXPECT_EQ(slot_int(t->stack.slots[1]), 42);
}

}  // namespace
