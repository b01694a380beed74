/*
 * Exercises message boxes and the clipboard on the headless platform. Answers pushed beforehand
 * are used first, then each button set's default, and the boxes shown are recorded for checking. A
 * box asked from another thread needs the main thread to take messages before it can be answered.
 */
#include "platform/os_dialogs.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/headless/headless_control.h"
#include "platform/os_clipboard.h"

TEST(dialogs, answers_come_from_the_queue_then_the_defaults) {
    headless_push_answers({os_box_answer::retry});
    EXPECT_EQ(os_message_box(0, "t", "c", os_box_buttons::retrycancel, os_box_icon::error, true), os_box_answer::retry);
    struct {
        os_box_buttons buttons;
        os_box_answer answer;
    } defaults[] = {
        {os_box_buttons::ok, os_box_answer::ok},
        {os_box_buttons::okcancel, os_box_answer::cancel},
        {os_box_buttons::yesno, os_box_answer::no},
        {os_box_buttons::yesnocancel, os_box_answer::cancel},
        {os_box_buttons::retrycancel, os_box_answer::cancel},
    };
    for (auto& d : defaults) EXPECT_EQ(os_message_box(0, "t", "c", d.buttons, os_box_icon::none, false), d.answer);
    // One box answered from the queue and five by default; index 0 is the first.
    ASSERT_EQ(headless_boxes().size(), 6u);
    EXPECT_EQ(headless_boxes()[0].text, "t");
    EXPECT_EQ(headless_boxes()[0].caption, "c");
    EXPECT_TRUE(headless_boxes()[0].topmost);
    EXPECT_EQ(headless_boxes()[0].icon, os_box_icon::error);
}

TEST(dialogs, a_box_asked_off_the_main_thread_is_shown_by_the_main_thread) {
    headless_push_answers({os_box_answer::yes});
    os_box_answer got = os_box_answer::ok;
    std::thread other([&] {
        got = os_message_box(0, "from the other thread", "c", os_box_buttons::yesno, os_box_icon::question, false);
    });
    // The main thread shows it when it next takes messages.
    os_message m;
    // Joining before this loop could hang, because the other thread waits for its answer until
    // messages are taken here.
    while (headless_boxes().empty()) {
        os_peek_message(&m);
        std::this_thread::yield();
    }
    // The join comes before reading got, which the other thread writes.
    other.join();
    EXPECT_EQ(got, os_box_answer::yes);
    EXPECT_EQ(headless_boxes()[0].text, "from the other thread");
}

TEST(clipboard, holds_text_and_counts_changes) {
    EXPECT_FALSE(os_clipboard_get());
    uint32_t before = os_clipboard_sequence();
    EXPECT_TRUE(os_clipboard_set("表示"));
    EXPECT_EQ(os_clipboard_get(), "表示");
    EXPECT_NE(os_clipboard_sequence(), before);
    headless_fail_clipboard(true);
    EXPECT_FALSE(os_clipboard_set("x"));
    // A failed set must leave the earlier text in place.
    EXPECT_EQ(os_clipboard_get(), "表示");
    headless_fail_clipboard(false);
}
