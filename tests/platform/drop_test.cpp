/*
 * Checks that the drop queue hands out whole drops, oldest first, ignores empty ones and stays
 * within its limit.
 */
#include "platform/os_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using names = std::vector<std::string>;

TEST(drop, each_drop_is_taken_once_and_in_order) {
    os_drop_clear();
    EXPECT_TRUE(os_take_dropped_files().empty());
    os_drop_push({"/a/ゲーム.bvs", "/a/b.txt"});
    os_drop_push({});  // nothing dropped: no drop queued
    os_drop_push({"/c.txt"});
    EXPECT_EQ(os_take_dropped_files(), (names{"/a/ゲーム.bvs", "/a/b.txt"}));
    EXPECT_EQ(os_take_dropped_files(), (names{"/c.txt"}));
    EXPECT_TRUE(os_take_dropped_files().empty());
}

TEST(drop, drops_nobody_takes_give_way_to_newer_ones) {
    os_drop_clear();
    // Pushes "0" up to limit + 1, two more than fit, so "0" and "1" go and "2" is now the oldest.
    for (std::size_t i = 0; i < os_drop_queue_limit + 2; ++i) os_drop_push({std::to_string(i)});
    EXPECT_EQ(os_take_dropped_files(), names{"2"}) << "the two oldest are forgotten";
    // Starts at 1 because one drop was already taken.
    for (std::size_t i = 1; i < os_drop_queue_limit; ++i) os_take_dropped_files();
    EXPECT_TRUE(os_take_dropped_files().empty());
    os_drop_push({"x"});
    os_drop_clear();
    EXPECT_TRUE(os_take_dropped_files().empty());
}
