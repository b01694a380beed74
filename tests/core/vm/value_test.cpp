/*
 * Checks script values from the bottom up: the four words of a slot, the counted strings and
 * arrays that slots name by handle, element lookup with indices taken from the value stack, and
 * the snapshot copies of variables. Tests follow an object's life through its handle, since a
 * lookup gives null once the last reference is gone. The fixture makes its own stack current and
 * collects report texts in a list at file level. Allocation failures come from a countdown that a
 * test arms just before the call it wants to fail.
 */
#include "core/vm/value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/config/run_mode.h"
#include "core/diag/memory.h"
#include "core/diag/report_error.h"
#include "core/vm/value_stack.h"
#include "platform/headless/headless_control.h"

namespace {

// Kept outside the fixture because the lambda set as the log hook captures nothing and so cannot
// reach members. SetUp empties it, so a test counts just its own reports.
std::vector<std::string> reported;

// A current value stack for the index tests, and a development run whose reports are captured (each
// box answered with Retry so the access carries on).
class value_test : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(value_stack_create(&stack));
        sp = 1;
        vm_set_active_stack(&stack, &sp);
        reported.clear();
        report_error_hooks.log_line = [](const char* text) { reported.emplace_back(text); };
    }
    void TearDown() override {
        mem_fail_after(0);
        run_mode = 1;
        report_error_hooks_reset();
        value_stack_destroy(&stack, sp);
        snapshot_tables_release();
    }
    void development_run(int boxes) {
        run_mode = 0;
        for (int i = 0; i < boxes; ++i) headless_push_answers({os_box_answer::retry});
    }

    value_stack stack{};
    uint32_t sp = 0;
};

// Adds no reference: the slot takes over the one that creation gave, and a single value_release
// then frees the object. A handle of 0 gives a typed slot that holds no object.
value_slot object_slot(uint32_t type, uint32_t handle) {
    value_slot s{};
    slot_set_object(s, type, handle);
    slot_set_scope(s, scope_save);
    return s;
}

int32_t refs(uint32_t string_handle) { return string_find(string_handle)->refcount; }

// Fixes the layout as name hash, type, scope, value, one 32-bit word each. Negative zero has just
// its sign bit set, so the value word 0x80000000 shows that a float is stored by its bits and not
// converted to an integer.
TEST_F(value_test, SlotWordsAreInOrder) {
    value_slot s{};
    slot_set_name_hash(s, 0x11111111);
    slot_set_float(s, -0.0f);
    slot_set_scope(s, scope_thread);
    uint32_t words[4];
    std::memcpy(words, &s, sizeof words);
    EXPECT_EQ(words[0], 0x11111111u);
    EXPECT_EQ(words[1], type_float);
    EXPECT_EQ(words[2], scope_thread);
    EXPECT_EQ(words[3], 0x80000000u);
    slot_set_int(s, INT_MIN);
    EXPECT_EQ(slot_type(s), type_int);
    EXPECT_EQ(slot_int(s), INT_MIN);
}

TEST_F(value_test, StringsHoldSizeIncludingNul) {
    uint32_t empty = string_create("");
    uint32_t part = string_create("abcdef", 3);
    ASSERT_NE(empty, 0u);
    ASSERT_NE(part, 0u);
    EXPECT_NE(empty, part);
    EXPECT_EQ(string_find(empty)->size, 1u);
    EXPECT_STREQ(string_text(empty), "");
    EXPECT_EQ(string_find(part)->size, 4u);
    EXPECT_EQ(string_find(part)->refcount, 1);
    EXPECT_STREQ(string_text(part), "abc");
    uint32_t none = string_create(nullptr);
    EXPECT_STREQ(string_text(none), "");
    EXPECT_EQ(string_find(none)->size, 1u);
    string_release(none);
    string_release(empty);
    string_release(part);
    EXPECT_EQ(string_find(part), nullptr);
}

TEST_F(value_test, AStringsOnlyHolderJoinsTextsIntoItsOwnBlock) {
    uint32_t s = string_create("hello, world");  // a block of 32 bytes: room for 19 characters
    const char* own = string_text(s);
    // The right text, world, ends at offset 12, just where the joined copy begins. Its NUL is
    // overwritten by the first byte copied, so its length has to be known before that write. The
    // result has 12 + 5 = 17 characters, size 18.
    EXPECT_TRUE(string_join_in_place(s, own, own + 7));  // its own text on both sides
    EXPECT_STREQ(string_text(s), "hello, worldworld");
    EXPECT_EQ(string_find(s)->size, 18u);
    EXPECT_TRUE(string_join_in_place(s, "ab", string_text(s) + 12));  // its own text on the right
    EXPECT_STREQ(string_text(s), "abworld");
    EXPECT_EQ(string_text(s), own);
    EXPECT_FALSE(string_join_in_place(s, "0123456789", "0123456789"));  // past its block
    EXPECT_STREQ(string_text(s), "abworld");
    string_add_ref(s);
    EXPECT_FALSE(string_join_in_place(s, "a", "b"));  // held twice
    EXPECT_STREQ(string_text(s), "abworld");
    string_release(s);
    string_release(s);
    EXPECT_FALSE(string_join_in_place(s, "a", "b"));  // freed
}

// Int and float arrays answer to each other's type, as both hold plain 32-bit numbers. String
// arrays are kept apart because their elements are handles that have to be released.
TEST_F(value_test, LookupsCheckKindAndLiveness) {
    uint32_t s = string_create("x");
    uint32_t a = array_create(type_int_array, 1, 1, 2);
    uint32_t sa = array_create(type_string_array, 1, 1, 2);
    EXPECT_EQ(string_find(0), nullptr);
    EXPECT_EQ(string_find(0xFFFFFFFF), nullptr);
    EXPECT_EQ(string_find(a), nullptr);
    EXPECT_EQ(array_find(s, type_int_array), nullptr);
    EXPECT_NE(array_find(a, type_int_array), nullptr);
    EXPECT_NE(array_find(a, type_float_array), nullptr);
    EXPECT_EQ(array_find(a, type_string_array), nullptr);
    EXPECT_EQ(array_find(sa, type_int_array), nullptr);
    EXPECT_NE(array_find(sa, type_string_array), nullptr);
    EXPECT_EQ(array_find(a, type_string), nullptr);
    // A handle that finds no string reads as empty text and not as null.
    EXPECT_STREQ(string_text(a), "");
    value_slot vs = object_slot(type_int_array, a);
    value_release(&vs);
    EXPECT_EQ(array_find(a, type_int_array), nullptr);
    EXPECT_STREQ(string_text(s), "x");
    // A string slot whose handle is an array's releases nothing.
    value_slot wrong = object_slot(type_string, sa);
    value_release(&wrong);
    EXPECT_EQ(array_find(sa, type_string_array)->refcount, 1);
    string_release(s);
    vs = object_slot(type_string_array, sa);
    value_release(&vs);
}

TEST_F(value_test, CopyAddsAndReleaseDropsReferences) {
    value_slot a = object_slot(type_string, string_create("text"));
    value_slot b{};
    value_copy_ref(&b, &a);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(refs(slot_handle(a)), 2);
    value_release(&a);
    EXPECT_EQ(refs(slot_handle(b)), 1);
    EXPECT_EQ(slot_handle(a), slot_handle(b));  // the slot itself is left as it was
    value_release(&b);
    EXPECT_EQ(string_find(slot_handle(b)), nullptr);

    // Ints and floats: copying and releasing touch nothing.
    value_slot i{};
    slot_set_int(i, 7);
    value_copy_ref(&b, &i);
    value_release(&b);
    EXPECT_EQ(slot_int(b), 7);

    // A handle that finds nothing is not copied, so the copy never releases a stranger's reference.
    value_slot stale = object_slot(type_string, 12345);
    value_copy_ref(&b, &stale);
    EXPECT_EQ(slot_handle(b), 0u);
    EXPECT_EQ(slot_type(b), type_string);
}

TEST_F(value_test, StringArrayReleaseFreesElementsOnce) {
    uint32_t arr = array_create(type_string_array, 1, 1, 3);
    ASSERT_NE(arr, 0u);
    uint32_t* e = array_elements(array_find(arr, type_string_array));
    // The handles are copied out because e points into the array's block, which is gone after the
    // last release.
    uint32_t first = e[0], shared = e[1];
    EXPECT_STREQ(string_text(first), "");
    EXPECT_EQ(refs(first), 1);
    EXPECT_NE(first, shared);
    string_add_ref(shared);  // another holder
    // The element's reference is dropped before 0 replaces the handle; afterwards nothing would be
    // left to release the string by.
    string_release(e[2]);
    e[2] = 0;  // a null element is skipped
    value_slot held = object_slot(type_string_array, arr);
    value_slot second{};
    value_copy_ref(&second, &held);
    value_release(&held);  // one holder left: nothing freed
    EXPECT_EQ(refs(first), 1);
    // The last release takes one reference from each element: first falls from 1 to 0 and is
    // freed, shared from 2 to 1 and lives on with its other holder.
    value_release(&second);
    EXPECT_EQ(array_find(arr, type_string_array), nullptr);
    EXPECT_EQ(string_find(first), nullptr);
    ASSERT_NE(string_find(shared), nullptr);
    EXPECT_EQ(refs(shared), 1);
    string_release(shared);
}

TEST_F(value_test, DefaultsByType) {
    // Counts through the type values, so it relies on them running without gaps from type_int to
    // type_string_array.
    for (uint32_t type = type_int; type <= type_string_array; ++type) {
        SCOPED_TRACE(type);
        value_slot s{};
        slot_set_object(s, type, 0xDEADBEEF);
        value_set_default(&s);
        EXPECT_EQ(slot_type(s), type);
        if (type == type_int || type == type_float) {
            EXPECT_EQ(slot_bits(s), 0u);
            continue;
        }
        if (type == type_string) {
            ASSERT_NE(slot_string(s), nullptr);
            EXPECT_EQ(slot_string(s)->size, 1u);
            EXPECT_EQ(slot_string(s)->refcount, 1);
        } else {
            array_object* a = slot_array(s);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->refcount, 1);
            EXPECT_EQ(a->dim_outer, 1u);
            EXPECT_EQ(a->dim_middle, 1u);
            EXPECT_EQ(a->dim_inner, 1u);
            if (type == type_string_array) {
                ASSERT_NE(string_find(array_elements(a)[0]), nullptr);
                EXPECT_STREQ(string_text(array_elements(a)[0]), "");
                EXPECT_EQ(refs(array_elements(a)[0]), 1);
            } else {
                EXPECT_EQ(array_elements(a)[0], 0u);
            }
        }
        value_release(&s);
    }
}

TEST_F(value_test, DefaultDoesNotReleaseTheOldValue) {
    uint32_t old = string_create("old");
    value_slot s = object_slot(type_string, old);
    // The old handle is overwritten without a release and its count stays 1. Code that puts a
    // default over a live value has to release that value itself, or the object leaks.
    value_set_default(&s);
    EXPECT_NE(slot_handle(s), old);
    EXPECT_EQ(refs(old), 1);
    value_release(&s);
    string_release(old);
}

// One array shape, the indices pushed for it and the flat element number they must give. The
// innermost index runs fastest: in a 2x3x4 array the indices 1, 2, 3 give (1 * 3 + 2) * 4 + 3 =
// 23.
struct index_case {
    uint32_t outer, middle, inner;
    std::vector<int32_t> indices;  // outermost first, as pushed
    int32_t expected;
};

// Each index is taken modulo its own size, and a negative one counts back from the end. In a 3x4
// array 4 and 5 become 1 and 1, giving 1 * 4 + 1 = 5; -1 and -1 become 2 and 3, giving 2 * 4 + 3 =
// 11. The C++ remainder alone is not enough, as it is negative or 0 for a negative index.
TEST_F(value_test, ElementIndexWrapsEveryIndex) {
    const index_case cases[] = {
        {1, 1, 10, {-1}, 9},
        {1, 1, 10, {10}, 0},
        {1, 1, 10, {23}, 3},
        {1, 1, 10, {-10}, 0},
        {1, 1, 10, {-11}, 9},
        {1, 1, 10, {INT_MIN}, 2},  // -2147483648 = -214748365 * 10 + 2
        {1, 1, 10, {INT_MAX}, 7},
        {1, 1, 1, {INT_MIN}, 0},
        {1, 3, 4, {1, 2}, 6},
        {1, 3, 4, {-1, -1}, 11},
        {1, 3, 4, {4, 5}, 5},
        {2, 3, 4, {1, 2, 3}, 23},
        {2, 3, 4, {-1, -1, -1}, 23},
        {2, 3, 4, {2, 3, 4}, 0},
        {2, 3, 4, {1, 0, 0}, 12},
        // Fewer indices than dimensions use the inner ones.
        {2, 3, 4, {-1}, 3},
        {2, 3, 4, {-1, -1}, 11},
        // A size of 0 past the first: no elements, element 0, no division.
        {1, 0, 5, {1, 2}, 0},
        {1, 5, 0, {3}, 0},
    };
    for (const index_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outer << "x" << c.middle << "x" << c.inner << " index " << c.indices[0]);
        value_slot arr = object_slot(type_int_array, array_create(type_int_array, c.outer, c.middle, c.inner));
        ASSERT_NE(slot_array(arr), nullptr);
        vm_push_int(99);  // below the indices: must stay
        for (int32_t i : c.indices) vm_push_int(i);
        int32_t index = array_element_index(&arr, static_cast<int>(c.indices.size()));
        EXPECT_EQ(index, c.expected);
        // The cast turns a negative index into a huge number, so one comparison checks both ends.
        // With a zero size the product is 0 while element 0 is still allowed, hence the lower
        // limit of 1.
        EXPECT_LT(static_cast<uint32_t>(index), std::max(1u, c.outer * c.middle * c.inner));
        EXPECT_EQ(sp, 2u);
        EXPECT_EQ(slot_int(*vm_top()), 99);
        vm_pop();
        value_release(&arr);
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(value_test, ElementIndexOfArrayWithoutSizesReportsAndGivesZero) {
    development_run(2);
    value_slot unsized = object_slot(type_float_array, array_create(type_float_array, 0, 3, 4));
    ASSERT_NE(slot_array(unsized), nullptr);
    vm_push_int(2);
    vm_push_int(3);
    // Even the failed access removes its indices, which brings sp back to 1; a leftover would
    // shift whatever is read from the stack next.
    EXPECT_EQ(array_element_index(&unsized, 2), 0);
    EXPECT_EQ(sp, 1u);
    // A slot that holds no array at all (its allocation failed) is taken the same way.
    value_slot none = object_slot(type_int_array, 0);
    vm_push_int(5);
    EXPECT_EQ(array_element_index(&none, 1), 0);
    EXPECT_EQ(sp, 1u);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("配列が初期化されていません。"), std::string::npos);
    EXPECT_EQ(headless_boxes().size(), 2u);
    value_release(&unsized);
}

TEST_F(value_test, ArraySizesBeyondTheLimitAreRefused) {
    // The product is 2 to the power 32, which is 0 in 32 bits. A limit checked on the wrapped
    // product would let this through, so the count has to be worked out without wrapping.
    EXPECT_EQ(array_create(type_int_array, 1, 0x10000, 0x10000), 0u);
    EXPECT_EQ(array_create(type_int_array, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 0u);
    EXPECT_EQ(array_create(type_string, 1, 1, 1), 0u);
    // No elements at all still leaves element 0 in place.
    uint32_t empty = array_create(type_string_array, 0, 0xFFFFFFFF, 0xFFFFFFFF);
    ASSERT_NE(empty, 0u);
    // Element 0 has to be readable because array_element_index gives 0 for an array without
    // elements. It is null here, with no string made for it.
    EXPECT_EQ(array_elements(array_find(empty, type_string_array))[0], 0u);
    value_slot s = object_slot(type_string_array, empty);
    value_release(&s);
}

TEST_F(value_test, LiveObjectsAreCountedAndClearingFreesThemAll) {
    std::size_t before = value_live_objects();
    uint32_t s = string_create("a");
    uint32_t a = array_create(type_string_array, 1, 1, 2);  // the array and its two strings
    EXPECT_EQ(value_live_objects(), before + 4);
    string_release(s);
    EXPECT_EQ(value_live_objects(), before + 3);
    // Clearing ignores the reference counts: the array was still held, yet its handle finds
    // nothing afterwards and needs no release.
    value_objects_clear();
    EXPECT_EQ(value_live_objects(), 0u);
    EXPECT_EQ(array_find(a, type_string_array), nullptr);
    EXPECT_NE(string_create(""), 0u) << "handles are handed out again";
    value_objects_clear();
}

TEST_F(value_test, AJoinedStringUpToTheLongestLengthIsMadeAndOnePastItRefused) {
    // One character below the limit, so y brings it to exactly string_max_length and yz to one
    // more.
    std::string most(string_max_length - 1, 'x');
    uint32_t joined = string_create_joined(most, "y");
    ASSERT_NE(joined, 0u);
    EXPECT_EQ(string_find(joined)->size, string_max_length + 1);
    EXPECT_EQ(string_text(joined)[string_max_length - 1], 'y');
    EXPECT_EQ(string_text(joined)[string_max_length], '\0');
    string_release(joined);
    EXPECT_EQ(string_create_joined(most, "yz"), 0u);
    // The length given is greater than the text in most, so the refusal has to rest on the number
    // alone, before the text is read.
    EXPECT_EQ(string_create(most.data(), string_max_length + 1), 0u);
}

// The snapshot takes a variable's string by reference but an array by copy, because a live array
// is written in place. An array held by two variables must give one copy held by two entries, or
// the snapshot would lose the sharing.
TEST_F(value_test, SnapshotSharesStringsAndCopiesEachArrayOnce) {
    uint32_t text = string_create("name");
    uint32_t numbers = array_create(type_int_array, 1, 1, 2);
    uint32_t names = array_create(type_string_array, 1, 1, 3);
    array_elements(array_find(numbers, type_int_array))[1] = 42;
    uint32_t* name_elems = array_elements(array_find(names, type_string_array));
    string_release(name_elems[0]);
    name_elems[0] = string_create("alpha");
    string_release(name_elems[2]);
    name_elems[2] = 0;

    // Two variables share the int array; the string array is held once.
    std::vector<value_slot> vars(4);
    vars[0] = object_slot(type_string, text);
    vars[1] = object_slot(type_int_array, numbers);
    value_copy_ref(&vars[2], &vars[1]);
    vars[3] = object_slot(type_string_array, names);
    slot_set_name_hash(vars[3], 0xCAFE);
    // A mark of 0 means not yet copied. The first clone of an array records its copy here, and a
    // later clone of the same array follows the mark to that copy.
    array_find(numbers, type_int_array)->save_mark = 0;
    array_find(names, type_string_array)->save_mark = 0;

    snapshot_table_fit(snapshot_save_vars, 4);
    for (int i = 0; i < 4; ++i) value_clone_for_snapshot(&snapshot_save_vars[i], &vars[i]);
    const std::vector<value_slot>& snap = snapshot_save_vars;

    EXPECT_EQ(slot_handle(snap[0]), text);
    // Held by vars[0] and by the snapshot. string_join_in_place refuses a string with two holders,
    // so a join on the live side cannot change the saved text.
    EXPECT_EQ(refs(text), 2);

    uint32_t copy = slot_handle(snap[1]);
    EXPECT_NE(copy, numbers);
    EXPECT_EQ(slot_handle(snap[2]), copy);
    // The copy has two holders, snap[1] and snap[2]. The live array still has its own two, so
    // cloning adds no reference to the source.
    EXPECT_EQ(array_find(copy, type_int_array)->refcount, 2);
    EXPECT_EQ(array_find(numbers, type_int_array)->refcount, 2);
    EXPECT_EQ(array_elements(array_find(copy, type_int_array))[1], 42u);
    array_elements(array_find(numbers, type_int_array))[1] = 7;  // the live array moves on
    EXPECT_EQ(array_elements(array_find(copy, type_int_array))[1], 42u);

    EXPECT_EQ(slot_name_hash(snap[3]), 0xCAFEu);
    EXPECT_EQ(slot_scope(snap[3]), scope_save);
    const array_object* names_copy = slot_array(snap[3]);
    ASSERT_NE(names_copy, nullptr);
    EXPECT_EQ(names_copy->dim_inner, 3u);
    EXPECT_EQ(names_copy->save_mark, 0);
    const uint32_t* copy_elems = array_elements(names_copy);
    // Strings inside an array are duplicated, each copy with a count of 1, unlike a string held
    // directly by a variable. A null element stays null.
    EXPECT_NE(copy_elems[0], name_elems[0]);
    EXPECT_STREQ(string_text(copy_elems[0]), "alpha");
    EXPECT_EQ(refs(copy_elems[0]), 1);
    EXPECT_EQ(refs(name_elems[0]), 1);
    EXPECT_STREQ(string_text(copy_elems[1]), "");
    EXPECT_EQ(copy_elems[2], 0u);
    // Saved now because copy_elems points into a block that the release below frees.
    uint32_t alpha_copy = copy_elems[0];

    snapshot_tables_release();
    EXPECT_TRUE(snapshot_save_vars.empty());
    EXPECT_EQ(refs(text), 1);
    EXPECT_EQ(array_find(copy, type_int_array), nullptr);
    EXPECT_EQ(string_find(alpha_copy), nullptr);
    EXPECT_EQ(array_find(numbers, type_int_array)->refcount, 2);
    for (value_slot& v : vars) value_release(&v);
    EXPECT_EQ(array_find(numbers, type_int_array), nullptr);
    EXPECT_EQ(array_find(names, type_string_array), nullptr);
}

TEST_F(value_test, SnapshotMarkThatFindsNoCopyMakesAFreshOne) {
    value_slot live = object_slot(type_int_array, array_create(type_int_array, 1, 1, 1));
    array_object* a = slot_array(live);
    a->save_mark = 0x7FFFFFF0;  // left over: finds nothing
    value_slot snap{};
    value_clone_for_snapshot(&snap, &live);
    EXPECT_NE(slot_handle(snap), slot_handle(live));
    ASSERT_NE(slot_array(snap), nullptr);
    // A mark naming the source itself never lets the snapshot alias the live array.
    value_slot again{};
    // The mark is read as a handle, and this one finds a live array of the right kind. Being found
    // is therefore not enough: the copy also has to differ from the source.
    slot_array(live)->save_mark = static_cast<int32_t>(slot_handle(live));
    value_clone_for_snapshot(&again, &live);
    EXPECT_NE(slot_handle(again), slot_handle(live));
    value_release(&again);
    value_release(&snap);
    value_release(&live);
}

TEST_F(value_test, SnapshotTableGrowthRule) {
    std::vector<value_slot> table;
    snapshot_table_fit(table, 10);
    EXPECT_EQ(table.size(), 10u);
    EXPECT_EQ(table.capacity(), 1024u);
    // Growth is due when the size reaches the capacity less 8, and 1015 is one below 1024 - 8 =
    // 1016.
    snapshot_table_fit(table, 1015);
    EXPECT_EQ(table.capacity(), 1024u);
    snapshot_table_fit(table, 1016);
    // The new capacity is the size asked for plus 256: 1016 + 256 = 1272.
    EXPECT_EQ(table.capacity(), 1272u);
    EXPECT_EQ(table.size(), 1016u);
}

// A freed string's block serves the next string of its size, and taking it still counts as an
// allocation: the failure hook reaches a string made from a reused block too.
TEST_F(value_test, FreedStringBlocksServeTheNextStringsAndMeetTheFailureHook) {
    uint32_t first = string_create("fourteen bytes");
    auto block = reinterpret_cast<std::uintptr_t>(string_find(first));
    string_release(first);
    size_t boxes_before = headless_boxes().size();
    // Fails the next allocation. The freed block must survive that refusal, because the string
    // made after it is expected at the same address.
    mem_fail_after(1);
    EXPECT_EQ(string_create("fifteen bytes!!"), 0u);
    EXPECT_EQ(headless_boxes().size(), boxes_before + 1);
    uint32_t again = string_create("fifteen bytes!!");
    ASSERT_NE(again, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(string_find(again)), block);
    EXPECT_STREQ(string_text(again), "fifteen bytes!!");
    string_release(again);
}

TEST_F(value_test, AllocationFailureLeavesHandleZero) {
    // A countdown of 1 fails the very next allocation and is then spent, so it is armed again for
    // each failure.
    mem_fail_after(1);
    EXPECT_EQ(string_create("lost"), 0u);
    mem_fail_after(1);
    EXPECT_EQ(array_create(type_int_array, 1, 1, 4), 0u);

    // The array block succeeds, its first element string fails: a null element.
    mem_fail_after(2);
    uint32_t arr = array_create(type_string_array, 1, 1, 2);
    ASSERT_NE(arr, 0u);
    const uint32_t* e = array_elements(array_find(arr, type_string_array));
    EXPECT_EQ(e[0], 0u);
    EXPECT_STREQ(string_text(e[0]), "");
    EXPECT_NE(string_find(e[1]), nullptr);

    value_slot s{};
    slot_set_type(s, type_string);
    mem_fail_after(1);
    value_set_default(&s);
    EXPECT_EQ(slot_handle(s), 0u);
    EXPECT_STREQ(string_text(slot_handle(s)), "");
    value_slot t{};
    value_copy_ref(&t, &s);
    value_release(&t);
    value_release(&s);

    // A clone that cannot copy its array leaves the snapshot entry empty and the source unmarked.
    value_slot live = object_slot(type_string_array, arr);
    value_slot snap{};
    mem_fail_after(1);
    // Had the source been marked here, a later clone would follow the mark to a copy that does not
    // exist.
    value_clone_for_snapshot(&snap, &live);
    EXPECT_EQ(slot_handle(snap), 0u);
    EXPECT_EQ(slot_array(live)->save_mark, 0);
    value_release(&snap);
    value_release(&live);

    size_t boxes = 0;
    for (const headless_box& b : headless_boxes()) boxes += b.caption == "malloc";
    // One box for each failure above: the string, the int array, the array element, the default
    // string and the snapshot copy.
    EXPECT_EQ(boxes, 5u);
}

}  // namespace
