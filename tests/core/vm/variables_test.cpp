/*
 * Checks script variables, which are found by name hash and scope. System and save variables sit
 * in growing tables, thread variables belong to the current thread, and locals are entries of the
 * running frame. Lookups take a slot used as a key and an optional 16-bit hint: for a table it is
 * a remembered index, tried first and corrected after a search, while for a local it is the offset
 * in the frame. The tests start from empty tables and a current main thread.
 */
#include "core/vm/variables.h"

#include <gtest/gtest.h>

#include "core/diag/memory.h"
#include "core/files/crc.h"
#include "tests/core/vm/vm_fixture.h"

namespace {

value_slot key(uint32_t hash, uint32_t scope) {
    value_slot k{};
    slot_set_name_hash(k, hash);
    slot_set_scope(k, scope);
    return k;
}

value_slot int_slot(uint32_t hash, uint32_t scope, int32_t v) {
    value_slot s = key(hash, scope);
    slot_set_int(s, v);
    return s;
}

class variables_test : public vm_fixture {};

TEST_F(variables_test, AMissIsAppendedAsAnIntAndItsIndexHinted) {
    for (int k = 0; k < 3; ++k) var_set(int_slot(100 + k, scope_save, k), nullptr);
    int16_t hint = -1;
    value_slot* v = var_find_or_create(key(7, scope_save), &hint);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(hint, 3);
    EXPECT_EQ(slot_type(*v), type_int);
    EXPECT_EQ(slot_int(*v), 0);
    EXPECT_EQ(slot_name_hash(*v), 7u);
    EXPECT_EQ(slot_scope(*v), scope_save);
    EXPECT_EQ(save_vars.count, 4);
    EXPECT_EQ(var_find(key(8, scope_save), nullptr), nullptr);
    EXPECT_EQ(save_vars.count, 4);
}

TEST_F(variables_test, AHintIsUsedWhenItHoldsTheNameAndRewrittenWhenNot) {
    for (int k = 0; k < 5; ++k) var_set(int_slot(100 + k, scope_system, k), nullptr);
    // The name sits at index 3. Of the other hints 1 names a different entry, -1 none, 5 is one
    // past the last and 32767 is the largest value, so a hint has to be checked against the count
    // before it is used.
    struct {
        int16_t given, after;
    } cases[] = {{3, 3}, {1, 3}, {-1, 3}, {5, 3}, {32767, 3}};
    for (auto c : cases) {
        int16_t hint = c.given;
        value_slot* v = var_find(key(103, scope_system), &hint);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(slot_int(*v), 3);
        EXPECT_EQ(hint, c.after) << c.given;
    }
    // A hint that names another variable's entry is corrected by the search.
    int16_t hint = 0;
    EXPECT_EQ(slot_int(*var_find(key(104, scope_system), &hint)), 4);
    EXPECT_EQ(hint, 4);
}

TEST_F(variables_test, ADuplicateHashIsFoundAtItsFirstEntry) {
    // Appended directly, because var_set would replace the first entry's value and not add a
    // second.
    var_table_append(save_vars, int_slot(9, scope_save, 1));
    var_table_append(save_vars, int_slot(9, scope_save, 2));
    int16_t hint = 1;  // the hint names the second entry, which holds the hash too
    EXPECT_EQ(slot_int(*var_find(key(9, scope_save), &hint)), 2);
    EXPECT_EQ(slot_int(*var_find(key(9, scope_save), nullptr)), 1);
}

TEST_F(variables_test, ATableGrowsBy256WhenItsCountReachesCapacityLessEight) {
    var_table_free(save_vars);
    save_vars_reset();
    EXPECT_EQ(save_vars.capacity, 1024);
    for (int k = 0; k < 1015; ++k) var_find_or_create(key(1000 + k, scope_save), nullptr);
    EXPECT_EQ(save_vars.capacity, 1024);
    // The 1016th entry brings the count to 1024 - 8, and the capacity goes up by 256 to 1280.
    var_find_or_create(key(5000, scope_save), nullptr);
    EXPECT_EQ(save_vars.count, 1016);
    EXPECT_EQ(save_vars.capacity, 1280);
    // A reset empties the table and keeps its capacity.
    save_vars_reset();
    EXPECT_EQ(save_vars.count, 0);
    EXPECT_EQ(save_vars.capacity, 1280);
}

TEST_F(variables_test, VarSetReleasesTheOldStringAndTakesOverTheNewReference) {
    uint32_t first = string_create("old");
    value_slot s = key(1, scope_save);
    slot_set_object(s, type_string, first);
    string_add_ref(first);  // a second holder keeps it alive to watch its count
    var_set(s, nullptr);
    EXPECT_EQ(string_find(first)->refcount, 2);
    // The two references are the table's and the test's, as var_set added none of its own.
    // Overwriting with an int drops the table's.
    var_set(int_slot(1, scope_save, 5), nullptr);
    EXPECT_EQ(string_find(first)->refcount, 1);
    string_release(first);
    EXPECT_EQ(slot_int(*var_find(key(1, scope_save), nullptr)), 5);
}

// The variables are set from the lowest rank up, so each new one must hide the one before. The
// persistent lookup leaves thread variables out.
TEST_F(variables_test, GlobalLookupTakesSystemThenSaveThenThread) {
    var_set(int_slot(5, scope_thread, 3), nullptr);
    EXPECT_EQ(slot_int(*var_find_global(5)), 3);
    EXPECT_EQ(var_find_persistent(5), nullptr);
    var_set(int_slot(5, scope_save, 2), nullptr);
    EXPECT_EQ(slot_int(*var_find_global(5)), 2);
    var_set(int_slot(5, scope_system, 1), nullptr);
    EXPECT_EQ(slot_int(*var_find_global(5)), 1);
    EXPECT_EQ(slot_int(*var_find_persistent(5)), 1);
}

TEST_F(variables_test, ThreadVariablesBelongToTheCurrentThread) {
    var_set(int_slot(5, scope_thread, 3), nullptr);
    thread* other = thread_alloc(-1);
    set_current_thread(other);
    EXPECT_EQ(var_find(key(5, scope_thread), nullptr), nullptr);
    var_set(int_slot(5, scope_thread, 4), nullptr);
    set_current_thread(main);
    EXPECT_EQ(slot_int(*var_find(key(5, scope_thread), nullptr)), 3);
}

TEST_F(variables_test, LocalsAreFrameEntriesAndNothingOutsideTheFrame) {
    // A caller with one entry of its own, then a callee with argc 1, argument 10 and local 0 = 20.
    vm_push_int(99);
    vm_push_int(10);  // the argument
    vm_push_int(1);   // argc
    call_frame_push(main);
    // Takes the argument and argc out of the caller's frame, whose top is then 99. Seen from the
    // callee, offset 0 is the local 20, -1 is argc and -2 the argument; -3 would reach the
    // caller's 99 and is refused.
    main->frames[0].sp -= 2;
    vm_push_int(20);
    int16_t offsets[] = {0, -1, -2};
    int32_t values[] = {20, 1, 10};
    for (int i = 0; i < 3; ++i) {
        value_slot* v = var_find(key(0, scope_local), &offsets[i]);
        ASSERT_NE(v, nullptr) << offsets[i];
        EXPECT_EQ(slot_int(*v), values[i]);
    }
    // Below the caller's top (its own 99) and at sp: nothing, and nothing is created.
    for (int16_t offset : {int16_t(-3), int16_t(1), int16_t(-32768), int16_t(32767)}) {
        EXPECT_EQ(var_find_or_create(key(0, scope_local), &offset), nullptr) << offset;
    }
    // Without a hint there is no offset, so a local cannot be found.
    EXPECT_EQ(var_find(key(0, scope_local), nullptr), nullptr);
    EXPECT_EQ(var_find(key(0, 4), nullptr), nullptr);
}

TEST_F(variables_test, ATableThatCannotGrowRefusesTheAppendThatWouldOverflow) {
    var_table t{};
    ASSERT_TRUE(var_table_create(t, 16));
    for (int k = 0; k < 7; ++k) ASSERT_NE(var_table_append(t, int_slot(k, scope_save, k)), nullptr);
    // Growth is tried after the entry is stored, so its failure leaves this append valid, with 8
    // places still free.
    mem_fail_after(1);
    EXPECT_NE(var_table_append(t, int_slot(7, scope_save, 7)), nullptr);  // count 8 = 16 - 8: growth fails
    mem_fail_after(0);
    EXPECT_EQ(t.capacity, 16);
    headless_clear_boxes();
    for (int k = 8; k < 16; ++k) {
        // A spent countdown fails nothing more, and each of these appends tries to grow again, so
        // it is armed every time round.
        mem_fail_after(1);
        var_table_append(t, int_slot(k, scope_save, k));
    }
    mem_fail_after(0);
    EXPECT_EQ(t.count, 16);
    // The countdown is off here, yet the append is refused: a table whose count equals its
    // capacity takes no further entry.
    EXPECT_EQ(var_table_append(t, int_slot(99, scope_save, 0)), nullptr);
    var_table_free(t);
}

}  // namespace
