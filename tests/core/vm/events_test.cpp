/*
 * Checks how raising an event turns registrations into handler frames, first by calling the event
 * functions directly and then through scripts. The direct tests register functions of a small
 * installed object under two keys, raise a key, and read the pushed frames on two threads without
 * running them. The script tests assemble source text, run the main loop by passes and compare the
 * log the scripts leave; they also cover the built-ins that call or jump into another file or
 * function. Threads, registrations, script objects and the current thread are global, so the
 * direct tests' fixture empties them before and after.
 */
#include "core/vm/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/run_mode.h"
#include "core/diag/report_error.h"
#include "core/files/crc.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "platform/headless/headless_control.h"
#include "tests/core/vm/object_fixture.h"
#include "tests/core/vm/script_fixture.h"

namespace {

constexpr uint32_t key_a = 0xA0A0A0A0;
constexpr uint32_t key_b = 0xB0B0B0B0;
constexpr uint32_t fn_one = 0x11111111;
constexpr uint32_t fn_two = 0x22222222;

// A script object holding two functions, a main thread and a second thread; the handler frames that
// event_send pushes are read back without running them.
class events_test : public testing::Test {
protected:
    // Handlers are registered by function id but run by address, so the object maps the ids to
    // code offsets 0x10 and 0x20 and the tests compare with one and two. The main thread has id 0,
    // which the owner checks below count on, and it is current, so registrations belong to it
    // until a test switches.
    void SetUp() override {
        clean();
        object = install_plain_object("events", 0x40, {{fn_one, 0x10}, {fn_two, 0x20}});
        one = code_address(object, 0x10);
        two = code_address(object, 0x20);
        main = thread_alloc(0);
        other = thread_alloc(-1);
        set_current_thread(main);
    }
    void TearDown() override { clean(); }
    static void clean() {
        // The current thread is cleared before its record is freed, so no stale pointer is left.
        // Freeing a thread can leave registrations behind, for example those kept while removal
        // was deferred, hence the separate event_clear_all.
        set_current_thread(nullptr);
        while (thread* t = thread_list_head()) thread_free(t);
        event_clear_all();
        script_objects_clear();
    }
    // The handler addresses of the frames above frame 0, innermost (the one that runs first) first.
    static std::vector<uint32_t> pending(const thread* t) {
        std::vector<uint32_t> ips;
        for (int32_t k = t->depth; k > 0; --k) ips.push_back(t->frames[k].ip);
        return ips;
    }
    static std::vector<int32_t> owners() {
        std::vector<int32_t> v;
        for (int i = 0; i < event_registration_count(); ++i) v.push_back(event_registration_at(i).owner);
        return v;
    }

    script_object* object = nullptr;
    uint32_t one = 0, two = 0;
    thread* main = nullptr;
    thread* other = nullptr;
};

TEST_F(events_test, AHandlerFrameCarriesTheArgumentsFirstOnTop) {
    // A fresh frame 0 has sp 1. The three pushes fill slots 1 to 3; sending takes them off, puts
    // the result 0 in slot 1 and leaves sp 2. The handler's arguments go above that: 30 in slot 2,
    // the string in 3, 10 in 4 and the count 3 in 5, so its base is 6.
    event_add_last(key_a, fn_one);
    vm_push_int(30);
    vm_push_string("second");
    vm_push_int(10);  // the event's first argument, on top
    event_send(key_a, 3, true);
    // The sender's stack lost the three arguments and holds the sending built-in's result.
    ASSERT_EQ(main->depth, 1);
    const call_frame& f = main->frames[1];
    // The flag sits on the frame below the handler: what the handler returns must not land on the
    // sender's stack, where the built-in's own 0 already stands.
    EXPECT_EQ(main->frames[0].discard_result, 1u);
    EXPECT_EQ(main->frames[0].sp, 2u);
    EXPECT_EQ(slot_int(main->stack.slots[1]), 0);
    EXPECT_EQ(f.ip, one);
    EXPECT_EQ(f.base, 6u);
    EXPECT_EQ(f.sp, 6u);
    const value_slot* s = main->stack.slots;
    EXPECT_EQ(slot_int(s[f.base - 1]), 3);   // argc
    EXPECT_EQ(slot_int(s[f.base - 2]), 10);  // argument 1
    EXPECT_STREQ(string_text(slot_handle(s[f.base - 3])), "second");
    EXPECT_EQ(slot_int(s[f.base - 4]), 30);
    // The string is held once, by the handler's frame.
    EXPECT_EQ(string_find(slot_handle(s[f.base - 3]))->refcount, 1);
    EXPECT_EQ(current_frame, &main->frames[1]);
}

TEST_F(events_test, HandlersRunInTheirOwnersThread) {
    // The owner decides which thread's stack receives the frame, not the sender, which is other
    // here. The key_b entry shows that a different key is left alone.
    event_add_last(key_a, fn_one);  // owned by main
    set_current_thread(other);
    event_add_last(key_a, fn_two);  // owned by other
    event_add_last(key_b, fn_one);
    vm_push_int(1);
    event_send(key_a, 1, false);
    EXPECT_EQ(other->frames[0].sp, 1u);  // no result pushed without the push flag
    EXPECT_EQ(pending(main), std::vector<uint32_t>{one});
    EXPECT_EQ(pending(other), std::vector<uint32_t>{two});
    EXPECT_EQ(current_thread, other);
    EXPECT_EQ(current_frame, &other->frames[1]);
}

// The frames come from a walk over the list from head to tail that pushes one for each match, so
// the last one pushed lies on top. The list one, two puts two on top. Adding at the head makes the
// list two, one, and the same walk leaves one on top.
TEST_F(events_test, OrderOfSeveralRegistrationsInOneThread) {
    // Of several registrations in one thread the one nearest the tail runs first ...
    event_add_last(key_a, fn_one);
    event_add_last(key_a, fn_two);
    event_send(key_a, 0, false);
    EXPECT_EQ(pending(main), (std::vector<uint32_t>{two, one}));
    thread_clear(main);
    // ... so registrations made with event_add_first run in the order they were made.
    event_add_first(key_b, fn_one);
    event_add_first(key_b, fn_two);
    event_send(key_b, 0, false);
    EXPECT_EQ(pending(main), (std::vector<uint32_t>{one, two}));
}

// Unlike event_send, this gives the target thread the registrations of the key whoever owns them:
// two belongs to other and still runs in main. The frames also go on in the opposite order, so the
// registration at the head ends up on top.
TEST_F(events_test, SendingToAThreadRunsEveryRegistrationThereHeadFirst) {
    event_add_last(key_a, fn_one);
    set_current_thread(other);
    event_add_last(key_a, fn_two);
    vm_push_int(5);
    event_send_to_thread(key_a, main->id, 1, true);
    EXPECT_EQ(pending(main), (std::vector<uint32_t>{one, two}));
    EXPECT_TRUE(pending(other).empty());
    EXPECT_EQ(slot_int(other->stack.slots[other->frames[0].sp - 1]), 0);
    // A thread that does not exist gets nothing, and nothing is removed.
    vm_push_int(5);
    // The argument is consumed even without a receiver: other stands at sp 2 with the earlier
    // result, the push makes it 3 and the send brings it back to 2.
    event_send_to_thread(key_a, 0x5555, 1, false);
    EXPECT_EQ(event_registration_count(), 2);
    EXPECT_EQ(other->frames[0].sp, 2u);
}

TEST_F(events_test, ARegistrationWhoseOwnerHasGoneIsRemovedWhenRaised) {
    set_current_thread(other);
    event_add_last(key_a, fn_one);
    event_add_last(key_b, fn_one);
    set_current_thread(main);
    // While removal is deferred, neither freeing the owner nor raising the key shortens the list.
    // The ownerless handler is passed over, which main's depth of 0 at the end confirms.
    event_defer_removal(1);
    thread_free(other);  // deferred: the registrations stay
    EXPECT_EQ(event_registration_count(), 2);
    event_send(key_a, 0, false);
    EXPECT_EQ(event_registration_count(), 2);
    // With the deferral off, the next send of key_a drops the ownerless entry it meets. The key_b
    // entry has lost its owner too but stays, since that key was not raised.
    event_defer_removal(0);
    event_send(key_a, 0, false);
    EXPECT_EQ(event_registration_count(), 1);
    EXPECT_EQ(event_registration_at(0).key, key_b);
    EXPECT_EQ(main->depth, 0);
}

TEST_F(events_test, ProtectedRegistrationsSurviveEveryRemoval) {
    event_add_last(key_a, fn_one);
    // Protection applies to registrations that exist at this moment, so the one for fn_one is
    // covered and the two added afterwards are not.
    event_protect_all();
    event_add_last(key_a, fn_two);
    set_current_thread(other);
    event_add_last(key_b, fn_two);
    EXPECT_EQ(owners(), (std::vector<int32_t>{0, 0, other->id}));
    event_remove_unprotected();
    ASSERT_EQ(event_registration_count(), 1);
    EXPECT_TRUE(event_registration_at(0).is_protected);
    EXPECT_EQ(event_registration_at(0).handler, one);
    // Main owns the survivor, so the two removals below do match it by key, handler and owner;
    // protection is what keeps it in the list.
    set_current_thread(main);
    event_remove(key_a, fn_one);
    event_remove_thread(0);
    EXPECT_EQ(event_registration_count(), 1);
}

TEST_F(events_test, RemovalTakesOnlyTheCurrentThreadsMatchingRegistrations) {
    event_add_last(key_a, fn_one);
    event_add_last(key_a, fn_two);
    event_add_last(key_b, fn_one);
    set_current_thread(other);
    event_add_last(key_a, fn_one);
    event_remove(key_a, fn_one);
    EXPECT_EQ(owners(), (std::vector<int32_t>{0, 0, 0}));
    set_current_thread(main);
    event_remove(key_a, fn_one);
    ASSERT_EQ(event_registration_count(), 2);
    EXPECT_EQ(event_registration_at(0).handler, two);
    EXPECT_EQ(event_registration_at(1).key, key_b);
    event_defer_removal(1);
    event_remove(key_a, fn_two);
    EXPECT_EQ(event_registration_count(), 2);
    event_defer_removal(0);
    // Clearing a thread removes its registrations.
    thread_clear(main);
    EXPECT_EQ(event_registration_count(), 0);
}

TEST_F(events_test, AnEventWithoutRegistrationReleasesItsArguments) {
    vm_push_string("gone");
    uint32_t handle = slot_handle(*vm_top());
    // The extra reference makes the count 2 and keeps the string findable, so the release done by
    // the send can be seen as a drop to 1. The test then gives its own reference back.
    string_add_ref(handle);
    event_send(key_a, 1, false);
    EXPECT_EQ(string_find(handle)->refcount, 1);
    string_release(handle);
    EXPECT_EQ(main->frames[0].sp, 1u);
}

TEST_F(events_test, TheBuiltinTableHoldsElevenIds) {
    std::span<const builtin_entry> table = event_builtins();
    ASSERT_EQ(table.size(), 11u);
    EXPECT_EQ(table[0].id, crc32_of("$event_add_last@BRIVEL_INTER"));
    int self_tidying = 0;
    for (const builtin_entry& e : table) self_tidying += e.self_tidying;
    EXPECT_EQ(self_tidying, 8);
}

// --- Scripts that raise events and call across script files.

constexpr uint32_t f_main = crc32_of("$main@T");

std::vector<std::string> reports;

class event_script_test : public script_test {
protected:
    // A test that called capture_reports changed the run mode and the hooks for the whole process,
    // so they are put back here along with the collected texts.
    void TearDown() override {
        script_test::TearDown();
        run_mode = 1;
        report_error_hooks_reset();
        reports.clear();
    }
    // Reports of a development run go to `reports`, each box answered with Retry.
    static void capture_reports(int boxes) {
        run_mode = 0;
        report_error_hooks.log_line = [](const char* text) { reports.emplace_back(text); };
        for (int i = 0; i < boxes; ++i) headless_push_answers({os_box_answer::retry});
    }
    static std::vector<std::string> log() { return script_log; }
};

// A handler that logs its argument count and its first two arguments as ints or texts.
constexpr const char* handler_source = R"(
    .function $handler@T
        load int local -1
        pushs "handler"
        builtin_pop test_log 2
        load int local -1
        jf done
        load string local -3
        load int local -2
        builtin_pop test_log 2
    done:
        push 99
        ret
)";

// The first argument names the event and the rest go to the handler: for x, 7, ev the handler sees
// a count of 2, then 7, then x. Its own result 99 is thrown away, so the keep form logs 0.
// Arguments are taken from the top, for test_log as well, so the one pushed last is logged first.
TEST_F(event_script_test, SendEventPassesItsRemainingArgumentsAndLeavesZero) {
    load_script("h", handler_source);
    load_script("t", R"(
        .function $main@T
            push crc("$handler@T")
            pushs "ev"
            builtin_pop event_add_last 2
            pushs "ev"
            builtin send_event 1
            builtin_pop test_log 1
            pushs "x"
            push 7
            pushs "ev"
            builtin_pop send_event 3
            pushs "after"
            builtin_pop test_log 1
            push -1
            builtin_pop test_wait 1
    )");
    start_at(f_main);
    run_passes(1);
    // The handler runs as soon as the built-in has returned, before the code after the call, which then
    // finds the keep form's 0.
    EXPECT_EQ(log(), (std::vector<std::string>{"handler 0", "0", "handler 2", "7 x", "after"}));
    thread* t = main_thread();
    EXPECT_EQ(t->depth, 0);
    EXPECT_EQ(t->frames[0].sp, 2u);  // only the waiting built-in's argument is left
}

// The three calls all lack at least the handler argument, yet they consume what they were given
// and leave 0. The empty list shows that no slot below the arguments was taken for a handler.
TEST_F(event_script_test, RegistrationsWithTooFewArgumentsReadNothingBelowThem) {
    load_script("t", R"(
        .function $main@T
            builtin event_add_first 0
            builtin_pop test_log 1
            pushs "ev"
            builtin event_add_last 1
            builtin_pop test_log 1
            pushs "ev"
            builtin event_remove 1
            builtin_pop test_log 1
            ret
    )");
    start_at(f_main);
    run_passes(1);
    EXPECT_EQ(log(), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(event_registration_count(), 0);
}

TEST_F(event_script_test, AWaitingThreadRunsItsHandlerAndWaitsOn) {
    load_script("h", handler_source);
    load_script("t", R"(
        .function $main@T
            push crc("$other@T")
            builtin_pop test_thread 1
            push 1
            builtin_pop test_wait 1
            pushs "ev"
            builtin_pop send_event 1
            push -1
            builtin_pop test_wait 1
        .function $other@T
            push crc("$handler@T")
            pushs "ev"
            builtin_pop event_add_first 2
            push 20
            builtin_pop test_wait 1
            pushs "woke"
            builtin_pop test_log 1
    )");
    start_at(f_main);
    // Pass 1 makes the other thread, pass 2 runs it up to its wait, pass 3 raises the event, pass 4
    // runs the handler on top of the wait.
    run_passes(3);
    EXPECT_TRUE(log().empty());
    run_passes(1);
    EXPECT_EQ(log(), std::vector<std::string>{"handler 0"});
    std::vector<thread*> threads = thread_snapshot();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0]->depth, 0);
    EXPECT_NE(threads[0]->frames[0].wait_deadline, 0);
    run_passes(30);
    EXPECT_EQ(log(), (std::vector<std::string>{"handler 0", "woke"}));
}

// Both registrations belong to the second thread, yet test_self logs 0 twice: with thread argument
// -1 the frames go on the thread that sends. They run before the line sent 0, in which 0 is the
// built-in's own result.
TEST_F(event_script_test, SendEventThreadToMinusOneRunsEveryHandlerInTheSender) {
    load_script("t", R"(
        .function $main@T
            push crc("$other@T")
            builtin_pop test_thread 1
            push 1
            builtin_pop test_wait 1
            pushs "ev"
            push -1
            builtin send_event_thread 2
            pushs "sent"
            builtin_pop test_log 2
            push -1
            builtin_pop test_wait 1
        .function $other@T
            push crc("$who@T")
            pushs "ev"
            builtin_pop event_add_last 2
            push crc("$who@T")
            pushs "ev"
            builtin_pop event_add_last 2
            push -1
            builtin_pop test_wait 1
        .function $who@T
            builtin test_self 0
            builtin_pop test_log 1
            ret
    )");
    start_at(f_main);
    run_passes(3);
    EXPECT_EQ(log(), (std::vector<std::string>{"0", "0", "sent 0"}));
}

// The file name is the first argument and the rest reach the entry code, which sees a count of 1
// and the value 5. The second name differs in case and extension and still finds the same script;
// the pop form drops its result 42, so the stack ends with the wait's argument alone.
TEST_F(event_script_test, CallEntersAnotherScriptAndGetsItsResult) {
    load_script("sub", R"(
        .entry start
        start:
            load int local -1
            load int local -2
            builtin_pop test_log 2
            push 42
            ret
    )");
    load_script("t", R"(
        .function $main@T
            push 5
            pushs "sub"
            builtin call 2
            builtin_pop test_log 1
            push 6
            pushs "SUB.bvs"
            builtin_pop load_library 2
            pushs "back"
            builtin_pop test_log 1
            push -1
            builtin_pop test_wait 1
    )");
    start_at(f_main);
    run_passes(1);
    EXPECT_EQ(log(), (std::vector<std::string>{"5 1", "42", "6 1", "back"}));
    EXPECT_EQ(main_thread()->frames[0].sp, 2u);
}

TEST_F(event_script_test, CallToAScriptWithoutEntryIsRefused) {
    load_script("noentry", ".function $f@T\n ret\n");
    load_script("t", R"(
        .function $main@T
            push 5
            pushs "noentry"
            builtin call 2
            builtin_pop test_log 1
            push -1
            builtin_pop test_wait 1
    )");
    capture_reports(1);
    start_at(f_main);
    run_passes(1);
    EXPECT_EQ(reports, std::vector<std::string>{"T.BVO(0) : [noentry]実行関数が設定されていません。"});
    EXPECT_EQ(log(), std::vector<std::string>{"0"});
    EXPECT_EQ(main_thread()->frames[0].sp, 2u);
}

// Caller and callee both define the function, and the log shows the one in the named file running,
// with 8 as its first argument. call_func_name differs in taking the function as text. A function
// that is not found gives 0 and one report.
TEST_F(event_script_test, CallFuncSearchesTheLoadedFileFirst) {
    load_script("sub", R"(
        .function $f@T
            load int local -2
            pushs "sub"
            builtin_pop test_log 2
            push 1
            ret
    )");
    load_script("t", R"(
        .function $main@T
            push 8
            push crc("$f@T")
            pushs "sub"
            builtin call_func 3
            builtin_pop test_log 1
            push 9
            pushs "$f@T"
            pushs "sub"
            builtin_pop call_func_name 3
            push crc("$missing@T")
            pushs "sub"
            builtin call_func 2
            builtin_pop test_log 1
            push -1
            builtin_pop test_wait 1
        .function $f@T
            pushs "caller's own"
            builtin_pop test_log 1
            push 2
            ret
    )");
    capture_reports(1);
    start_at(f_main);
    run_passes(1);
    EXPECT_EQ(log(), (std::vector<std::string>{"sub 8", "1", "sub 9", "0"}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("T.BVO(0) : 関数 [", 0), 0u) << reports[0];
}

// The jump is made one call deep. Depth 0 afterwards and the absence of the last log line show
// that both frames were given up. The entry code runs in the next pass, still on thread 0, with 1
// and 2 as its arguments and 2 as their count.
TEST_F(event_script_test, GotoFileReplacesTheCallStack) {
    load_script("next", R"(
        .entry start
        start:
            load int local -3
            load int local -2
            load int local -1
            builtin_pop test_log 3        ; argc, first and second argument
            builtin test_self 0
            builtin_pop test_log 1
            push -1
            builtin_pop test_wait 1
    )");
    load_script("t", R"(
        .function $main@T
            call_pop $deep@T 0
        .function $deep@T
            push 2
            push 1
            pushs "next"
            builtin_pop goto_file 3
            pushs "never"
            builtin_pop test_log 1
    )");
    start_at(f_main);
    EXPECT_EQ(run_passes(1), 0);
    thread* t = main_thread();
    EXPECT_EQ(t->depth, 0);
    EXPECT_TRUE(log().empty());  // the turn ended with the jump
    run_passes(1);
    EXPECT_EQ(log(), (std::vector<std::string>{"2 1 2", "0"}));
}

TEST_F(event_script_test, GotoFuncRestartsTheThreadInTheFunction) {
    load_script("t", R"(
        .function $main@T
            call_pop $deep@T 0
        .function $deep@T
            pushs "arg"
            push crc("$fresh@T")
            builtin_pop goto_func 2
        .function $fresh@T
            load string local -2
            load int local -1
            builtin_pop test_log 2
            push -1
            builtin_pop test_wait 1
    )");
    start_at(f_main);
    run_passes(2);
    EXPECT_EQ(log(), std::vector<std::string>{"1 arg"});
    EXPECT_EQ(main_thread()->depth, 0);
    // The argument and its count lie just below base: arg in slot 1, the count 1 in slot 2, so
    // base is 3.
    EXPECT_EQ(main_thread()->frames[0].base, 3u);
}

}  // namespace
