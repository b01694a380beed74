/*
 * Drives each kind of message box on the headless platform, which records boxes in
 * headless_boxes() and takes answers from a queue filled beforehand. The fixture creates a hidden
 * window whose title becomes the caption and installs two counting callbacks, so a test can check
 * the box, the clipboard and the hooks after one call. Answers must be pushed before a fatal box
 * is shown, since without one it counts as cancelled and ends in a headless_exit exception.
 */
#include "core/diag/message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/diag/clipboard_text.h"
#include "core/diag/main_window.h"
#include "platform/headless/headless_control.h"
#include "platform/os_clipboard.h"

namespace {

int before_dialog_calls = 0;
// Holds a meaningful value only once count_before_dialog has run, because SetUp does not clear it.
std::size_t boxes_at_before_dialog = 0;
int exit_callback_calls = 0;

void count_before_dialog() {
    ++before_dialog_calls;
    boxes_at_before_dialog = headless_boxes().size();
}
void count_exit_callback() { ++exit_callback_calls; }

struct message_box_test : testing::Test {
    void SetUp() override {
        before_dialog_calls = exit_callback_calls = 0;
        clipboard_append_flag = 0;
        window = os_window_create("タイトル", {0, 0, 640, 480}, OS_WINDOW_HIDDEN, nullptr);
        main_window_set(window);
        message_box_hooks.before_dialog = count_before_dialog;
        message_box_hooks.before_exit = count_exit_callback;
    }
    void TearDown() override {
        message_box_hooks_reset();
        main_window_set(0);
        clipboard_append_flag = 0;
    }
    os_window window = 0;
};

TEST_F(message_box_test, each_kind_has_its_buttons_icon_and_steps) {
    struct kind_case {
        const char* name;
        void (*show)(const char*);
        os_box_buttons buttons;
        os_box_icon icon;
        bool topmost, before_dialog, to_clipboard;
    };
    const kind_case cases[] = {
        {"message_box", message_box_text, os_box_buttons::ok, os_box_icon::none, true, false, false},
        {"ask_yes_no", [](const char* t) { ask_yes_no_text(t); }, os_box_buttons::yesno, os_box_icon::question, false,
         false, false},
        {"error_box", error_box_text, os_box_buttons::ok, os_box_icon::error, true, true, true},
        {"warning_box", warning_box_text, os_box_buttons::ok, os_box_icon::warning, true, false, true},
        {"fatal_error_box", fatal_error_box_text, os_box_buttons::retrycancel, os_box_icon::error, true, true, true},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        headless_clear_boxes();
        // Known contents tell the kinds apart: message_box and ask_yes_no must leave "before" in
        // place, while the other three replace it with their text.
        headless_clipboard_from_outside("before");
        // The fatal case returns only on retry; unanswered, it would count as cancel and throw out
        // of the loop.
        headless_push_answers({os_box_answer::retry});
        before_dialog_calls = 0;
        c.show("本文");
        ASSERT_EQ(headless_boxes().size(), 1u);
        const headless_box& b = headless_boxes()[0];
        EXPECT_EQ(b.text, "本文");
        EXPECT_EQ(b.caption, "タイトル");
        EXPECT_EQ(b.owner, window);
        EXPECT_EQ(b.buttons, c.buttons);
        EXPECT_EQ(b.icon, c.icon);
        EXPECT_EQ(b.topmost, c.topmost);
        EXPECT_EQ(before_dialog_calls, c.before_dialog ? 1 : 0);
        if (c.before_dialog) {
            EXPECT_EQ(boxes_at_before_dialog, 0u);  // the callback runs before the box
        }
        EXPECT_EQ(os_clipboard_get(), c.to_clipboard ? "本文" : "before");
    }
}

TEST_F(message_box_test, the_text_is_formatted_and_cut_to_1023_bytes_on_a_character) {
    message_box("%d-%s-%%", 5, "x");
    std::string ascii(1030, 'a');
    message_box("%s", ascii.c_str());
    // The last character takes more than one byte and starts at byte offset 1022, so a cut at 1023
    // would split it. It is dropped whole and 1022 bytes remain, while plain ASCII fills all 1023.
    std::string straddling = std::string(1022, 'a') + "表";
    message_box("%s", straddling.c_str());
    message_box_text("%d stays as it is");
    ASSERT_EQ(headless_boxes().size(), 4u);
    EXPECT_EQ(headless_boxes()[0].text, "5-x-%");
    EXPECT_EQ(headless_boxes()[1].text, std::string(1023, 'a'));
    EXPECT_EQ(headless_boxes()[2].text, std::string(1022, 'a'));
    EXPECT_EQ(headless_boxes()[3].text, "%d stays as it is");
}

TEST_F(message_box_test, ask_yes_no_is_1_only_for_yes) {
    // Two answers serve three questions; the third finds none left and gives 0, just as "no" does.
    headless_push_answers({os_box_answer::yes, os_box_answer::no});
    EXPECT_EQ(ask_yes_no("%s?", "続ける"), 1);
    EXPECT_EQ(ask_yes_no("again?"), 0);
    EXPECT_EQ(ask_yes_no("unanswered?"), 0);
    EXPECT_EQ(headless_boxes()[0].text, "続ける?");
}

TEST_F(message_box_test, fatal_retry_returns_with_the_text_on_the_clipboard) {
    headless_push_answers({os_box_answer::retry});
    fatal_error_box("ファイル [%s] が開けません", "a.bvo");
    EXPECT_EQ(os_clipboard_get(), "ファイル [a.bvo] が開けません");
    EXPECT_EQ(exit_callback_calls, 0);
}

TEST_F(message_box_test, fatal_cancel_runs_the_exit_callback_then_exits_with_minus_1) {
    headless_push_answers({os_box_answer::cancel});
    // The headless platform turns the end of the program into an exception carrying the exit code,
    // so the test can go on to check the callback and the clipboard.
    try {
        fatal_error_box("stop");
        ADD_FAILURE() << "fatal_error_box returned";
    } catch (const headless_exit& e) {
        EXPECT_EQ(e.code, -1);
    }
    EXPECT_EQ(exit_callback_calls, 1);
    EXPECT_EQ(os_clipboard_get(), "stop");
}

TEST_F(message_box_test, fatal_cancel_with_the_fallback_exit_callback_still_exits) {
    message_box_hooks.before_exit = message_box_hooks_fallbacks.before_exit;
    EXPECT_THROW(fatal_error_box_text("stop"), headless_exit);  // unanswered: cancel
}

TEST_F(message_box_test, a_box_text_after_a_script_clipboard_text_is_appended) {
    clipboard_set_text("script ");
    // The first box text joins what the script set: "script " and "first" give "script first".
    // That one box uses the joining up, so the warning replaces everything with "second".
    error_box("first");
    EXPECT_EQ(os_clipboard_get(), "script first");
    warning_box("second");
    EXPECT_EQ(os_clipboard_get(), "second");
}

TEST_F(message_box_test, before_dialog_hook_runs_the_installed_callback) {
    before_dialog_hook();
    EXPECT_EQ(before_dialog_calls, 1);
    message_box_hooks.before_dialog = message_box_hooks_fallbacks.before_dialog;
    before_dialog_hook();
    EXPECT_EQ(before_dialog_calls, 1);
}

TEST_F(message_box_test, a_box_from_another_thread_is_shown_by_the_main_thread_with_the_caption) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        warning_box("from %s", "stream");
        done = true;
    });
    // The worker's box is shown only while this thread pumps, so joining first would leave the
    // worker waiting. The flag is atomic because the worker sets it while this loop reads it.
    while (!done) {
        pump_messages();
        std::this_thread::yield();
    }
    worker.join();
    ASSERT_EQ(headless_boxes().size(), 1u);
    EXPECT_EQ(headless_boxes()[0].text, "from stream");
    EXPECT_EQ(headless_boxes()[0].caption, "タイトル");
}

}  // namespace
