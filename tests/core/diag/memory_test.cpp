/*
 * Tests the allocation functions, above all how they fail: the caller gets nullptr and the user
 * sees one error box, which the headless platform records. mem_fail_after(n) makes the nth
 * allocation from then on fail, and 0 switches that off. Other tests check that growing a block
 * keeps its bytes and that zeroed blocks hold zeros.
 */
#include "core/diag/memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless_control.h"

namespace {

struct memory_test : testing::Test {
    // The countdown outlives a test; one left running would fail an allocation somewhere else.
    void TearDown() override { mem_fail_after(0); }
};

void expect_out_of_memory_box(const char* caption) {
    // Exactly one box is expected, so a caller that provokes several failures has to reset the
    // headless state in between.
    ASSERT_EQ(headless_boxes().size(), 1u);
    const headless_box& b = headless_boxes()[0];
    EXPECT_EQ(b.text, "メモリ容量が不足しています。処理を中断します。");
    EXPECT_EQ(b.caption, caption);
    EXPECT_EQ(b.icon, os_box_icon::error);
    EXPECT_EQ(b.buttons, os_box_buttons::ok);
    EXPECT_EQ(b.owner, 0u);
}

TEST_F(memory_test, blocks_hold_the_size_asked_for_and_grow_keeping_their_bytes) {
    auto* p = static_cast<char*>(mem_alloc(5));
    ASSERT_NE(p, nullptr);
    // The fifth byte is the terminator, which the string comparison after the growth relies on.
    std::memcpy(p, "abcd", 5);
    p = static_cast<char*>(mem_realloc(p, 5000));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abcd");
    p[4999] = 'x';
    mem_free(p);
    mem_free(nullptr);
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(memory_test, a_failed_alloc_shows_the_box_and_gives_nullptr) {
    for (void* (*alloc)(std::size_t) : {mem_alloc, mem_alloc_zeroed}) {
        // Drops the box of the previous round. Both functions name "malloc" in the caption.
        headless_reset();
        mem_fail_after(1);
        EXPECT_EQ(alloc(16), nullptr);
        expect_out_of_memory_box("malloc");
    }
}

// A zeroed block is zero even where a freed block of the same size left its bytes.
TEST_F(memory_test, zeroed_blocks_hold_only_zeros) {
    for (std::size_t size : {std::size_t(40), std::size_t(3) << 20}) {
        auto* dirty = static_cast<unsigned char*>(mem_alloc(size));
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xA5, size + 32);
        mem_free(dirty);
        auto* p = static_cast<unsigned char*>(mem_alloc_zeroed(size));
        ASSERT_NE(p, nullptr);
        // Counting gives one result for the block instead of a failure for each byte.
        std::size_t non_zero = 0;
        for (std::size_t i = 0; i < size + 32; ++i) non_zero += p[i] != 0;
        EXPECT_EQ(non_zero, 0u) << size;
        mem_free(p);
    }
}

TEST_F(memory_test, a_failed_realloc_shows_the_box_and_leaves_the_old_block) {
    auto* p = static_cast<char*>(mem_alloc(8));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "kept", 5);
    mem_fail_after(1);
    // After a failure the old block still belongs to the caller, so p must not be overwritten with
    // the result: it is read and freed below.
    EXPECT_EQ(mem_realloc(p, 1 << 20), nullptr);
    expect_out_of_memory_box("realloc");
    EXPECT_STREQ(p, "kept");
    mem_free(p);
}

TEST_F(memory_test, the_failure_hits_the_nth_allocation_only) {
    // The countdown passes a and b, fails c and is then spent, so d succeeds and only one box
    // appears.
    mem_fail_after(3);
    void* a = mem_alloc(1);
    void* b = mem_alloc(1);
    void* c = mem_alloc(1);
    void* d = mem_alloc(1);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(headless_boxes().size(), 1u);
    mem_free(a);
    mem_free(b);
    mem_free(d);
}

TEST_F(memory_test, a_size_that_overflows_fails_with_the_box) {
    // So close to the top, adding more than 8 bytes to the size wraps round: 16 more would give 7,
    // and a tiny block would pass for a huge one.
    EXPECT_EQ(mem_alloc(SIZE_MAX - 8), nullptr);
    expect_out_of_memory_box("malloc");
}

}  // namespace
