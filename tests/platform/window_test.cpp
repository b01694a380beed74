/*
 * Exercises windows, messages, timers and the clock on the headless platform, where time passes
 * only when a test sleeps or advances it. recording_proc notes each message in the shared list
 * seen before the default handling, and pump_ids drains the queue as a program's main loop would.
 * Tests that read seen clear it first.
 */
#include "platform/os_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_control.h"
#include "platform/os_clock.h"

namespace {

std::vector<os_message> seen;

intptr_t recording_proc(os_window w, uint32_t id, uintptr_t wp, intptr_t lp) {
    seen.push_back({w, id, wp, lp, 0});
    return os_default_window_proc(w, id, wp, lp);
}

std::vector<uint32_t> pump_ids() {
    std::vector<uint32_t> ids;
    os_message m;
    while (os_peek_message(&m)) {
        // The id is noted before dispatch, and dispatch happens inside the loop so that handlers
        // take effect before the next peek.
        ids.push_back(m.id);
        os_dispatch_message(m);
    }
    return ids;
}

}  // namespace

TEST(clock, starts_far_from_zero_and_moves_only_by_sleeps) {
    EXPECT_EQ(os_time_ms(), headless_start_ms);
    os_sleep_ms(250);
    EXPECT_EQ(os_time_ms(), headless_start_ms + 250);
    headless_advance(10);
    EXPECT_EQ(os_time_ms(), headless_start_ms + 260);
}

TEST(window, messages_arrive_in_order_then_timers_then_paint) {
    seen.clear();
    os_window w = os_window_create("title", {0, 0, 640, 480}, 0, recording_proc);
    ASSERT_NE(w, 0u);
    // Nothing has been pumped yet: the create message reaches the procedure during
    // os_window_create itself.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, uint32_t(OS_MSG_CREATE));
    os_set_timer(w, 7, 100);
    os_post_message(w, OS_MSG_KEYDOWN, 0x41, 0);
    os_post_message(w, OS_MSG_LBUTTONDOWN, 1, os_make_point(-3, 479));
    EXPECT_EQ(pump_ids(), (std::vector<uint32_t>{OS_MSG_KEYDOWN, OS_MSG_LBUTTONDOWN, OS_MSG_PAINT}));
    // The paint message is the last one seen, so the click is the one before it.
    EXPECT_EQ(os_point_x(seen[seen.size() - 2].lparam), -3) << "points keep their sign";
    headless_advance(100);
    EXPECT_EQ(pump_ids(), (std::vector<uint32_t>{OS_MSG_TIMER}));
    EXPECT_EQ(pump_ids(), (std::vector<uint32_t>{})) << "a timer fires once per interval";
    os_kill_timer(w, 7);
    headless_advance(1000);
    EXPECT_EQ(pump_ids(), (std::vector<uint32_t>{}));
    os_window_destroy(w);
}

TEST(window, close_by_default_destroys_the_window) {
    seen.clear();
    os_window w = os_window_create("t", {0, 0, 10, 10}, OS_WINDOW_HIDDEN, recording_proc);
    os_post_message(w, OS_MSG_CLOSE, 0, 0);
    pump_ids();
    EXPECT_FALSE(os_window_exists(w));
    EXPECT_EQ(seen.back().id, uint32_t(OS_MSG_DESTROY));
    EXPECT_FALSE(os_post_message(w, OS_MSG_USER, 0, 0)) << "a destroyed window takes no messages";
}

TEST(window, quit_is_a_thread_message_with_its_code) {
    os_post_quit(-1);
    os_message m;
    ASSERT_TRUE(os_peek_message(&m));
    EXPECT_EQ(m.id, uint32_t(OS_MSG_QUIT));
    EXPECT_EQ(m.window, 0u);
    // The code travels in an unsigned field, and the signed cast brings -1 back.
    EXPECT_EQ(int(intptr_t(m.wparam)), -1);
}

TEST(window, the_headless_limit_posts_quit_once) {
    headless_set_limit(1000);
    os_message m;
    EXPECT_FALSE(os_peek_message(&m));
    os_sleep_ms(1000);
    ASSERT_TRUE(os_peek_message(&m));
    EXPECT_EQ(m.id, uint32_t(OS_MSG_QUIT));
    EXPECT_EQ(m.wparam, 0u);
    EXPECT_FALSE(os_peek_message(&m));
    // Removes the limit so that it cannot post a quit into a later test.
    headless_set_limit(0);
}

TEST(window, a_default_position_centres_the_window_and_moves_are_followed) {
    headless_set_screen_size(1920, 1080);
    os_window w = os_window_create("w", {5000, 5000, 5640, 5480}, OS_WINDOW_HIDDEN | OS_WINDOW_DEFAULT_POSITION,
                                   os_default_window_proc);
    os_rect r = os_window_rect(w);
    // Only the size of the given rectangle counts: (1920 - 640) / 2 = 640 and (1080 - 480) / 2 =
    // 300, not 5000.
    EXPECT_EQ(r.left, 640);
    EXPECT_EQ(r.top, 300);
    EXPECT_EQ(r.width(), 640);
    EXPECT_EQ(r.height(), 480);
    // The desktop moved it: its rectangle keeps the new place and size.
    os_dispatch_message({w, OS_MSG_MOVE, 0, os_make_point(-20, 35), 0});
    r = os_window_rect(w);
    EXPECT_EQ(r.left, -20);
    EXPECT_EQ(r.top, 35);
    EXPECT_EQ(r.width(), 640);
    os_window_destroy(w);
}
