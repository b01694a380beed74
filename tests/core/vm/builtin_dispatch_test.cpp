/*
 * Checks how a script's call to a built-in finds its handler by id and what the call leaves on the
 * stack. The small handlers below push no result, one or three, wait, or tidy up after themselves;
 * they return 1 to be called again on the next pass and 0 when done. The fixture registers them,
 * and most tests then run a short assembled script and look at the top entry and the stack depth.
 * Entry 0 is on the stack before a script pushes anything, so it counts in each depth.
 */
#include "core/vm/builtin_dispatch.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "tests/core/vm/vm_fixture.h"

namespace {

// Handlers are plain functions with no object of their own, so these counters live at file level
// and SetUp resets them.
int calls = 0;
int waits_left = 0;

int answer_sum(const builtin_call& call) {
    ++calls;
    int32_t sum = 0;
    for (int k = 1; k <= call.argc; ++k) sum += slot_int(*(vm_top() - (k - 1))) * k;  // argument k weighs k
    vm_push_int(sum);
    return 0;
}
int push_nothing(const builtin_call&) {
    ++calls;
    return 0;
}
int push_three(const builtin_call&) {
    vm_push_int(1);
    vm_push_int(2);
    vm_push_int(3);
    return 0;
}
// Waits waits_left passes, then gives its first argument.
int wait_then_echo(const builtin_call&) {
    ++calls;
    if (waits_left > 0) {
        --waits_left;
        return 1;
    }
    value_slot copy;
    value_copy_ref(&copy, vm_top());
    vm_push_value(copy);
    return 0;
}
// Tidies itself: removes its arguments and leaves argc * 100 unless discarded.
int tidy_self(const builtin_call& call) {
    for (int k = 0; k < call.argc; ++k) vm_pop();
    // A handler of this kind must look at discard itself, because the dispatcher neither removes
    // its arguments nor drops its result.
    if (!call.discard) vm_push_int(call.argc * 100);
    return 0;
}
int first_handler(const builtin_call&) {
    vm_push_int(1);
    return 0;
}
int second_handler(const builtin_call&) {
    vm_push_int(2);
    return 0;
}

// The third argument marks test_tidy as tidying its own stack. test_dup is also in later_table,
// with another handler, to show which registration wins.
constexpr std::array table = {
    builtin("test_sum", answer_sum),       builtin("test_nothing", push_nothing), builtin("test_three", push_three),
    builtin("test_wait_echo", wait_then_echo), builtin("test_tidy", tidy_self, true), builtin("test_dup", first_handler),
};
constexpr std::array later_table = {builtin("test_dup", second_handler)};

class builtin_dispatch_test : public vm_fixture {
protected:
    // The tables go in after the base fixture's own set-up, and table goes before later_table so
    // that first_handler is the earlier registration of test_dup.
    void SetUp() override {
        vm_fixture::SetUp();
        calls = 0;
        waits_left = 0;
        builtin_register_table(table);
        builtin_register_table(later_table);
    }
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    void run_body(const std::string& body) {
        ASSERT_NE(start(".entry start\nstart:\n" + body + "\n ret\n"), nullptr);
        EXPECT_EQ(run(), stop_yield);
    }
};

TEST_F(builtin_dispatch_test, BuiltinIdsAreTheCrcOfTheWrappedName) {
    EXPECT_EQ(builtin_id("wait"), crc32_str("$wait@BRIVEL_INTER"));
    ASSERT_NE(builtin_find(builtin_id("test_sum")), nullptr);
    EXPECT_EQ(builtin_find(builtin_id("test_sum"))->fn, &answer_sum);
    EXPECT_EQ(builtin_find(builtin_id("absent")), nullptr);
    // An id registered twice keeps its first handler.
    EXPECT_EQ(builtin_find(builtin_id("test_dup"))->fn, &first_handler);
    // The second test_dup adds no entry, so the count is that of the first table alone. Ids that
    // rise strictly are both sorted and free of duplicates, which the binary search relies on.
    EXPECT_EQ(builtin_count(), table.size());
    for (std::size_t i = 1; i < builtin_count(); ++i) EXPECT_LT(builtin_at(i - 1).id, builtin_at(i).id);
}

TEST_F(builtin_dispatch_test, ManyTablesAreFoundByBinarySearch) {
    // Being static, both arrays stay in place after the test returns.
    static std::array<builtin_entry, 300> many;
    static std::array<std::string, 300> names;
    for (std::size_t i = 0; i < many.size(); ++i) {
        names[i] = "many_" + std::to_string(i);
        many[i] = {names[i], first_handler, false, crc32_str("$" + names[i] + "@BRIVEL_INTER")};
    }
    // Registering in two halves makes the index take new ids in among older ones; the ids are
    // checksums, so their order has nothing to do with the numbers in the names.
    builtin_register_table(std::span<const builtin_entry>(many).first(150));
    builtin_register_table(std::span<const builtin_entry>(many).subspan(150));
    for (const builtin_entry& e : many) {
        const builtin_entry* found = builtin_find(e.id);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name, e.name);
    }
    for (std::size_t i = 1; i < builtin_count(); ++i) EXPECT_LT(builtin_at(i - 1).id, builtin_at(i).id);
    // Within one table too, the first of two entries with one id stays.
    const std::size_t before = builtin_count();
    static const std::array twice = {builtin("test_twice", first_handler), builtin("test_twice", second_handler)};
    builtin_register_table(twice);
    EXPECT_EQ(builtin_count(), before + 1);
    EXPECT_EQ(builtin_find(builtin_id("test_twice"))->fn, &first_handler);
}

TEST_F(builtin_dispatch_test, TheResultTakesThePlaceOfTheArguments) {
    // Argument 1 is the top entry (30), argument 3 the deepest (10).
    run_body("push 7\n push 10\n push 20\n push 30\n builtin test_sum 3");
    // The weights make the order of the arguments visible: 30 + 40 + 30 is 100, while counting
    // from the deepest entry would give 10 + 40 + 90, which is 140.
    EXPECT_EQ(slot_int(top()), 30 + 2 * 20 + 3 * 10);
    EXPECT_EQ(slot_int(main->stack.slots[sp() - 2]), 7);
    EXPECT_EQ(sp(), 3u);  // entry 0, the 7 and the result
}

TEST_F(builtin_dispatch_test, TheDiscardFormLeavesNothingAndReleasesTheArguments) {
    uint32_t s = string_create("kept");
    value_slot held{};
    slot_set_object(held, type_string, s);
    slot_set_name_hash(held, crc32_str("held"));
    slot_set_scope(held, scope_save);
    var_set(held, nullptr);
    run_body("push 7\n load string save held\n load string save held\n push 1\n builtin_pop test_sum 3");
    EXPECT_EQ(slot_int(top()), 7);
    EXPECT_EQ(sp(), 2u);
    // The two loads put two more references on the stack. A count of 1 means both were released
    // with the arguments and only the variable still holds the string.
    EXPECT_EQ(string_find(s)->refcount, 1);
}

TEST_F(builtin_dispatch_test, AHandlerThatPushedNothingGivesInt0AndExtraResultsAreDropped) {
    run_body("push 7\n push 5\n pushs \"x\"\n builtin test_nothing 2");
    EXPECT_EQ(slot_type(top()), type_int);
    EXPECT_EQ(slot_int(top()), 0);
    EXPECT_EQ(sp(), 3u);
    // Starts again with a fresh machine, so the depth below counts only entry 0, the 7 and the
    // single result kept out of 1, 2 and 3.
    vm_fixture::SetUp();
    builtin_register_table(table);
    run_body("push 7\n builtin test_three 0");
    EXPECT_EQ(slot_int(top()), 3);
    EXPECT_EQ(sp(), 3u);
}

TEST_F(builtin_dispatch_test, AnUnknownIdIsReportedAndStandsAsInt0) {
    answer_retry(1);
    run_body("push 5\n push 6\n builtin #0x12345678 2");
    EXPECT_TRUE(boxed("組み込み関数[12345678]は定義されていません"));
    EXPECT_EQ(slot_int(top()), 0);
    // Both arguments are gone and the 0 stands in their place, so the script can go on with a
    // balanced stack.
    EXPECT_EQ(sp(), 2u);
}

TEST_F(builtin_dispatch_test, AWaitKeepsItsArgumentsAndRunsTheSameCallOnTheNextPass) {
    waits_left = 2;
    ASSERT_NE(start(".entry start\nstart:\n push 4\n call_here:\n builtin test_wait_echo 1\n push 1\n add\n ret\n"), nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(turn(), stop_rerun);
        // The ip goes back to the call and not to the start, so push 4 does not run again and the
        // depth stays at 2 however often the call waits.
        EXPECT_EQ(main->frames[0].ip, address("call_here"));
        EXPECT_EQ(sp(), 2u);
        EXPECT_EQ(slot_int(top()), 4);
    }
    EXPECT_EQ(turn(), stop_yield);
    // Two waiting passes and the one that finishes make 3 calls; the echoed 4 plus 1 gives 5.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(slot_int(top()), 5);
    EXPECT_EQ(sp(), 2u);
}

TEST_F(builtin_dispatch_test, ASelfTidyingHandlerIsLeftAlone) {
    run_body("push 7\n push 1\n push 2\n builtin test_tidy 2\n push 1\n push 2\n builtin_pop test_tidy 2");
    // The first call leaves 2 * 100 and the second, told to discard, leaves nothing. Had the
    // dispatcher removed arguments as well, the 7 would be gone and the depth wrong.
    EXPECT_EQ(slot_int(top()), 200);
    EXPECT_EQ(sp(), 3u);
}

TEST_F(builtin_dispatch_test, PopArgsMovesTheResultDown) {
    for (int v : {10, 11, 12}) vm_push_int(v);
    vm_push_string("result");
    // Four entries were pushed, so this is the index of the 10, the first argument. The result
    // moves down to it and the three numbers vanish.
    uint32_t first = sp() - 4;
    builtin_pop_args(first, sp(), false);
    EXPECT_EQ(sp(), first + 1);
    EXPECT_STREQ(string_text(slot_handle(top())), "result");
    builtin_pop_args(first, sp(), true);
    EXPECT_EQ(sp(), first);
    // With nothing above first there is no result to move, and an int 0 is put there instead.
    builtin_pop_args(first, first, false);
    EXPECT_EQ(sp(), first + 1);
    EXPECT_EQ(slot_int(top()), 0);
}

TEST_F(builtin_dispatch_test, DispatchReadsItsOperandsAtTheIp) {
    ASSERT_NE(load(".entry start\nstart:\n .dword builtin(test_sum)\n .word 1\n"), nullptr);
    main->frames[0].ip = address("start");
    vm_push_int(21);
    builtin_dispatch(false);
    EXPECT_EQ(slot_int(top()), 21);
    // Four bytes of id and two of argument count are consumed, so the ip stands just behind them.
    EXPECT_EQ(main->frames[0].ip, address("start") + 6);
}

}  // namespace
