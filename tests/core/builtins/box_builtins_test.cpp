/*
 * Runs the message-box, debug-output and text-entry built-ins through the dispatcher and compares
 * what they return with what the headless platform recorded: the boxes, the clipboard, the log
 * file. Answers are queued before the call that uses them up, and the list of boxes is cleared
 * wherever a test counts afresh. The fixture adds an owner window, a count of drawn frames and a
 * force_skip of 1, so that a test can see whether a box switched skipping off.
 */
#include "core/diag/clipboard_text.h"
#include "core/diag/main_window.h"
#include "platform/os_clipboard.h"
#include "tests/core/builtins/builtin_fixture.h"

namespace {

// Lives outside the fixture because the render_frame lambda captures nothing; it outlives a test,
// so SetUp puts it back to 0.
int frames_drawn = 0;

intptr_t plain_proc(os_window w, uint32_t id, uintptr_t wp, intptr_t lp) { return os_default_window_proc(w, id, wp, lp); }

class box_builtins : public builtin_test {
protected:
    void SetUp() override {
        builtin_test::SetUp();
        window = os_window_create("game title", {0, 0, 640, 480}, OS_WINDOW_HIDDEN, plain_proc);
        main_window_set(window);
        frames_drawn = 0;
        skip_state.force_skip = 1;
        main_loop_hooks.render_frame = [] { ++frames_drawn; };
    }
    void TearDown() override {
        // Unset before the window is destroyed, so that the main window is at no time a handle to
        // a dead window.
        main_window_set(0);
        os_window_destroy(window);
        builtin_test::TearDown();
    }
    os_window window = 0;
};

TEST_F(box_builtins, every_box_has_its_buttons_icon_and_yes_answer) {
    using B = os_box_buttons;
    using I = os_box_icon;
    using A = os_box_answer;
    struct {
        const char* name;
        B buttons;
        I icon;
        A yes;  // the answer giving 1; for one-button boxes none does
    } cases[] = {
        {"msgbox", B::ok, I::none, A::ok},
        {"msgbox_okcancel", B::okcancel, I::none, A::ok},
        {"msgbox_retrycancel", B::retrycancel, I::none, A::retry},
        {"msgbox_yesno", B::yesno, I::none, A::yes},
        {"msgbox_question", B::ok, I::question, A::ok},
        {"msgbox_question_okcancel", B::okcancel, I::question, A::ok},
        {"msgbox_question_retrycancel", B::retrycancel, I::question, A::retry},
        {"msgbox_question_yesno", B::yesno, I::question, A::yes},
        {"msgbox_warning", B::ok, I::warning, A::ok},
        {"msgbox_warning_okcancel", B::okcancel, I::warning, A::ok},
        {"msgbox_warning_yesno", B::yesno, I::warning, A::yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        headless_clear_boxes();
        // One answer for two calls: the first box uses it up, and the second, further down, finds
        // the queue empty and gets the default answer.
        headless_push_answers({c.yes});
        // Set again for each case, since the box of the case before has already switched it to 0.
        skip_state.force_skip = 1;
        EXPECT_EQ(call_int(c.name, {"t"}), c.buttons == B::ok ? 0 : 1);
        EXPECT_EQ(skip_state.force_skip, 0);  // a box switches skipping off
        // An ASSERT rather than an EXPECT, because reading element 0 of an empty list below would
        // be undefined.
        ASSERT_EQ(headless_boxes().size(), 1u);
        const headless_box& b = headless_boxes()[0];
        EXPECT_EQ(b.buttons, c.buttons);
        EXPECT_EQ(b.icon, c.icon);
        EXPECT_FALSE(b.topmost);
        EXPECT_EQ(b.owner, window);
        EXPECT_EQ(b.caption, "game title");
        EXPECT_EQ(call_int(c.name, {"t"}), 0);  // the default answer is not the yes button
    }
    // 11 cases with two boxes each make 22, so one frame is drawn for each box shown.
    EXPECT_EQ(frames_drawn, 22);
}

TEST_F(box_builtins, the_text_is_each_value_and_a_space) {
    headless_push_answers({os_box_answer::yes});
    EXPECT_EQ(call_int("msgbox_yesno", {1, "x"}), 1);
    ASSERT_EQ(headless_boxes().size(), 1u);
    // The int 1 becomes "1 " and the text "x" becomes "x ", so a space follows the last value too.
    EXPECT_EQ(headless_boxes()[0].text, "1 x ");
}

TEST_F(box_builtins, debug_boxes_show_nothing_in_a_packaged_run) {
    // With no box to answer, the variants that offer a choice return 1, as if the yes button had
    // been pressed, while the one-button form returns its usual 0. Skipping stays on, as only a
    // box that is shown switches it off.
    EXPECT_EQ(call_int("msgbox_debug", {"x"}), 0);
    EXPECT_EQ(call_int("msgbox_debug_okcancel", {"x"}), 1);
    EXPECT_EQ(call_int("msgbox_debug_retrycancel", {"x"}), 1);
    EXPECT_EQ(call_int("msgbox_debug_yesno", {"x"}), 1);
    EXPECT_TRUE(headless_boxes().empty());
    EXPECT_EQ(skip_state.force_skip, 1);
}

TEST_F(box_builtins, debug_boxes_in_a_development_run_log_and_switch_skipping_off_after) {
    development();
    // The answer no gives 0, which differs from the 1 of a packaged run and so shows that the
    // box's answer was really used.
    headless_push_answers({os_box_answer::no});
    EXPECT_EQ(call_int("msgbox_debug_yesno", {"seen"}), 0);
    ASSERT_EQ(headless_boxes().size(), 1u);
    EXPECT_EQ(headless_boxes()[0].icon, os_box_icon::error);
    EXPECT_EQ(headless_boxes()[0].text, "seen ");
    EXPECT_EQ(skip_state.force_skip, 0);
    std::vector<uint8_t> log = logs.read("debugout.log");
    EXPECT_NE(std::string(log.begin(), log.end()).find("seen "), std::string::npos);
}

TEST_F(box_builtins, msgbox_trace_puts_the_trace_on_the_clipboard_and_in_a_box) {
    development();
    EXPECT_EQ(call_int("msgbox_trace", {"v", 3}), 0);
    ASSERT_EQ(headless_boxes().size(), 1u);
    // A copy, not a reference: the list is cleared further down, and the text is compared once
    // more after that.
    headless_box b = headless_boxes()[0];
    EXPECT_EQ(b.icon, os_box_icon::error);
    EXPECT_FALSE(b.topmost);
    // A search with rfind from position 0 can match at the very start only, so this asks whether
    // the text begins with the values.
    EXPECT_EQ(b.text.rfind("v 3 ", 0), 0u);
    EXPECT_NE(b.text.find("-------------------"), std::string::npos);
    EXPECT_EQ(os_clipboard_get(), b.text);

    // Leaves the development run, for which development() had set 0. The clipboard must then keep
    // the text of the first call, without a trace of "w".
    run_mode = 1;
    headless_clear_boxes();
    EXPECT_EQ(call_int("msgbox_trace", {"w"}), 0);
    EXPECT_TRUE(headless_boxes().empty());
    EXPECT_EQ(os_clipboard_get(), b.text);
}

TEST_F(box_builtins, debugout_writes_the_log_of_a_development_run_only) {
    // Called before the development run begins, so that anything it wrote would still be found in
    // the log read at the end.
    EXPECT_EQ(call_int("debugout", {"packaged"}), 0);
    development();
    EXPECT_EQ(call_int("debugout", {"dev", 2}), 0);
    std::vector<uint8_t> bytes = logs.read("debugout.log");
    std::string log(bytes.begin(), bytes.end());
    EXPECT_EQ(log.find("packaged"), std::string::npos);
    EXPECT_NE(log.find("dev 2 "), std::string::npos);
}

TEST_F(box_builtins, enter_string_passes_prompt_and_default_and_cuts_the_answer) {
    // Static, so that the lambda can fill them without capturing anything.
    static std::string prompt, default_text;
    general_builtin_hooks.enter_string_dialog = [](const std::string& p, const std::string& d) {
        prompt = p;
        default_text = d;
        return std::string(3000, 'z');
    };
    EXPECT_EQ(call_text("enter_string$", {"名前は？", "太郎"}), std::string(2047, 'z'));
    EXPECT_EQ(prompt, "名前は？");
    EXPECT_EQ(default_text, "太郎");
    // The first call left another text in default_text, so finding it empty proves that a missing
    // second argument is handed on as an empty default.
    call_text("enter_string$", {"p"});
    EXPECT_EQ(default_text, "");

    general_builtin_hooks_reset();  // without the dialog: the default as it stands
    EXPECT_EQ(call_text("enter_string$", {"p", "d"}), "d");
}

}  // namespace
