#include "core/vm/value_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/diag/memory.h"
#include "platform/headless/headless_control.h"

namespace {

// A fresh stack made current, as a new thread's first frame sees it (sp 1).
class value_stack_test : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(value_stack_create(&stack));
        sp = 1;
        vm_set_active_stack(&stack, &sp);
    }
    void TearDown() override {
        mem_fail_after(0);
        value_stack_destroy(&stack, sp);
    }

    value_stack stack{};
    uint32_t sp = 0;
};

TEST_F(value_stack_test, FreshStackHoldsIntZeroAtEntryZero) {
    EXPECT_EQ(stack.capacity, 1024u);
    const value_slot& e = stack.slots[0];
    EXPECT_EQ(slot_type(e), type_int);
    EXPECT_EQ(slot_scope(e), scope_local);
    EXPECT_EQ(slot_int(e), 0);
    EXPECT_EQ(vm_top(), &stack.slots[0]);
}

TEST_F(value_stack_test, PushesWriteTypeScopeAndValueAndKeepTheNameHash) {
    slot_set_name_hash(stack.slots[1], 0xABCD);
    slot_set_scope(stack.slots[2], scope_save);
    vm_push_int(-5);
    vm_push_float(1.5f);
    vm_push_string("abc");
    EXPECT_EQ(sp, 4u);
    value_slot* top = vm_top();
    // Argument k is at top - (k - 1): the last pushed is argument 1.
    EXPECT_EQ(slot_type(top[0]), type_string);
    EXPECT_STREQ(string_text(slot_handle(top[0])), "abc");
    EXPECT_EQ(slot_type(top[-1]), type_float);
    EXPECT_EQ(slot_float(top[-1]), 1.5f);
    EXPECT_EQ(slot_scope(top[-1]), scope_local);
    EXPECT_EQ(slot_type(top[-2]), type_int);
    EXPECT_EQ(slot_int(top[-2]), -5);
    EXPECT_EQ(slot_name_hash(top[-2]), 0xABCDu);
}

TEST_F(value_stack_test, PushStringCopiesTheText) {
    char text[] = "abc";
    vm_push_string(text);
    text[0] = 'x';
    EXPECT_STREQ(string_text(slot_handle(*vm_top())), "abc");
    vm_push_string("");
    const string_object* empty = slot_string(*vm_top());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 1u);
    EXPECT_EQ(empty->refcount, 1);
}

TEST_F(value_stack_test, PushValueTakesOverTheReferenceAndPopReleasesIt) {
    value_slot s{};
    slot_set_object(s, type_string, string_create("moved"));
    vm_push_value(s);
    EXPECT_EQ(std::memcmp(vm_top(), &s, sizeof s), 0);
    EXPECT_EQ(slot_string(s)->refcount, 1);

    value_slot kept{};
    value_copy_ref(&kept, &s);  // a variable holds it as well
    vm_pop();
    EXPECT_EQ(sp, 1u);
    ASSERT_NE(slot_string(kept), nullptr);
    EXPECT_EQ(slot_string(kept)->refcount, 1);
    vm_push_value(kept);
    vm_pop();
    EXPECT_EQ(slot_string(kept), nullptr);
}

TEST_F(value_stack_test, PopOnEmptyStackDoesNothing) {
    sp = 0;
    vm_pop();
    EXPECT_EQ(sp, 0u);
    EXPECT_EQ(vm_top(), &stack.slots[0]);
}

TEST_F(value_stack_test, GrowsAtTheThousandAndFifteenthPush) {
    for (int i = 1; i <= 1014; ++i) vm_push_int(i);
    EXPECT_EQ(sp, 1015u);
    EXPECT_EQ(stack.capacity, 1024u);
    vm_push_int(1015);
    EXPECT_EQ(sp, 1016u);
    EXPECT_EQ(stack.capacity, 1280u);
    for (uint32_t i = 1; i < sp; ++i) ASSERT_EQ(slot_int(stack.slots[i]), static_cast<int32_t>(i));
    // The next step comes at 1280 - 8.
    while (sp < 1271) vm_push_int(0);
    EXPECT_EQ(stack.capacity, 1280u);
    vm_push_int(0);
    EXPECT_EQ(stack.capacity, 1536u);
}

TEST_F(value_stack_test, FailedGrowthNeverWritesPastTheBlock) {
    while (sp < 1015) vm_push_int(1);
    // Every growth attempt fails: the stack keeps its 1024 entries and drops its top once full.
    for (int i = 0; i < 20; ++i) {
        mem_fail_after(2);  // the string is made, the growth fails
        vm_push_string("top");
        ASSERT_LT(sp, stack.capacity);
    }
    EXPECT_EQ(stack.capacity, 1024u);
    EXPECT_EQ(sp, 1023u);
    EXPECT_STREQ(string_text(slot_handle(*vm_top())), "top");
    size_t boxes = 0;
    for (const headless_box& b : headless_boxes()) boxes += b.caption == "realloc";
    EXPECT_EQ(boxes, 20u);
    // Memory is back: the next push grows the stack.
    vm_push_int(2);
    EXPECT_EQ(stack.capacity, 1280u);
    EXPECT_EQ(sp, 1024u);
}

TEST_F(value_stack_test, FailedStringPushReadsAsEmpty) {
    mem_fail_after(1);
    vm_push_string("lost");
    EXPECT_EQ(sp, 2u);
    EXPECT_EQ(slot_type(*vm_top()), type_string);
    EXPECT_EQ(slot_handle(*vm_top()), 0u);
    EXPECT_STREQ(string_text(slot_handle(*vm_top())), "");
    vm_pop();
}

TEST_F(value_stack_test, EachStackKeepsItsOwnSp) {
    value_stack other{};
    uint32_t other_sp = 1;
    ASSERT_TRUE(value_stack_create(&other));
    vm_push_int(10);
    vm_set_active_stack(&other, &other_sp);
    vm_push_int(20);
    vm_push_int(21);
    vm_set_active_stack(&stack, &sp);
    EXPECT_EQ(sp, 2u);
    EXPECT_EQ(other_sp, 3u);
    EXPECT_EQ(slot_int(*vm_top()), 10);
    value_stack_destroy(&other, other_sp);
    EXPECT_EQ(other.slots, nullptr);
    EXPECT_EQ(vm_current_stack.stack, &stack);
}

TEST_F(value_stack_test, DestroyReleasesTheValuesBelowSp) {
    vm_push_string("held");
    uint32_t handle = slot_handle(*vm_top());
    value_stack_destroy(&stack, sp);
    EXPECT_EQ(string_find(handle), nullptr);
    EXPECT_EQ(vm_current_stack.stack, nullptr);
    sp = 0;
}

TEST_F(value_stack_test, CreateFailsCleanly) {
    value_stack other{};
    mem_fail_after(1);
    EXPECT_FALSE(value_stack_create(&other));
    EXPECT_EQ(other.slots, nullptr);
    EXPECT_EQ(other.capacity, 0u);
    value_stack_destroy(&other, 0);
}

TEST_F(value_stack_test, FormatValuesFollowsEachValueWithASpaceFirstArgumentFirst) {
    vm_push_string("x");
    vm_push_float(1.5f);
    vm_push_int(3);
    EXPECT_EQ(format_values(3), "3 1.500000 x ");
    EXPECT_EQ(format_values(1), "3 ");
    EXPECT_EQ(format_values(0), "");
    EXPECT_EQ(format_values(9), "3 1.500000 x 0 ");  // no more than the stack holds

    for (uint32_t type : {type_string_array, type_float_array, type_int_array})
        vm_push_bits(type, array_create(type, 1, 1, 1));
    EXPECT_EQ(format_values(3), "[INT_ARRAY] [FIXED_ARRAY] [STRING_ARRAY] ");
}

TEST_F(value_stack_test, FormatValuesCutsTheTextAt2047Bytes) {
    std::string long_text(1500, 'a');
    vm_push_string(long_text.c_str());
    vm_push_string(long_text.c_str());
    std::string text = format_values(2);
    EXPECT_EQ(text.size(), 2047u);
    EXPECT_EQ(text, long_text + " " + std::string(546, 'a'));
}

}  // namespace
