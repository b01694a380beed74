/*
 * Puts a script thread into known frames and checks what report_error makes of them: prefix, log
 * line, box and editor call. The fixture installs the machine's provider, through which the
 * reporting code sees the current thread, and log lines and editor calls are collected in `logged`
 * and `editor_calls`. In a development run report_error shows a box, so a test pushes an answer
 * first; unanswered, the box counts as cancel and ends in headless_exit. Log-only reports and
 * packaged runs show no box and need no answer.
 */
#include "core/diag/report_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/diag/message_box.h"
#include "core/diag/script_provider.h"
#include "core/files/save_path.h"
#include "core/vm/diag_provider.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "platform/headless/headless_control.h"
#include "tests/core/vm/object_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<std::string> logged;
std::vector<std::pair<std::string, int32_t>> editor_calls;
int skip_offs = 0;

// A main thread whose frames run in the objects START.BVO and SUB.BVO, seen through the script
// machine's provider; reports of a development run are logged into `logged`.
class report_error_test : public testing::Test {
protected:
    void SetUp() override {
        script_objects_clear();
        start = install_plain_object("start", 0x100);
        sub = install_plain_object("sub", 0x100);
        t = thread_alloc(0);
        set_current_thread(t);
        // 0 is a development run and 1 a packaged one, which would silence the reports; TearDown
        // leaves 1 behind.
        run_mode = 0;
        logged.clear();
        editor_calls.clear();
        skip_offs = 0;
        diag_provider_install();
        report_error_hooks.log_line = [](const char* text) { logged.emplace_back(text); };
    }
    void TearDown() override {
        report_error_hooks_reset();
        report_error_services_reset();
        script_provider_reset();
        reg_options.auto_open_error_line = 0;
        // Cleared before thread_free so that the current thread is not left pointing to freed
        // memory.
        set_current_thread(nullptr);
        thread_free(t);
        script_objects_clear();
        main_loop_hooks_reset();
        run_mode = 1;
    }
    // Frame k runs in the object at the offset and line.
    void at(int32_t k, const script_object* o, uint32_t offset, int32_t line) {
        while (t->depth < k) call_frame_push(t);
        // For a null object the address lies in no installed script, so the frame cannot be named.
        t->frames[k].ip = o ? code_address(o, offset) : 0x7;
        t->frames[k].line = line;
    }
    void retry_next() { headless_push_answers({os_box_answer::retry}); }

    script_object* start = nullptr;
    script_object* sub = nullptr;
    thread* t = nullptr;
};

TEST_F(report_error_test, ThePrefixNamesTheInnermostFourFrames) {
    struct {
        int depth;
        const char* text;
    } cases[] = {
        {0, "START.BVO(10) : x"},
        {1, "START.BVO(10).SUB.BVO(11) : x"},
        {2, "START.BVO(10).SUB.BVO(11).START.BVO(12) : x"},
        {3, "START.BVO(10).SUB.BVO(11).START.BVO(12).SUB.BVO(13) : \nx"},
        {5, "START.BVO(12).SUB.BVO(13).START.BVO(14).SUB.BVO(15) : \nx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        for (int k = 0; k <= c.depth; ++k) at(k, k % 2 ? sub : start, 4 * uint32_t(k), 10 + k);
        t->depth = c.depth;
        thread_sync_current_frame();
        logged.clear();
        retry_next();
        report_error("x");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], c.text);
        EXPECT_EQ(headless_boxes().back().text, c.text);
    }
}

TEST_F(report_error_test, TheCallersValuesFillOnlyTheCallersText) {
    at(0, start, 0x20, 12);
    retry_next();
    report_error("music : ファイル[%s]が存在しません", "bgm01");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "START.BVO(12) : music : ファイル[bgm01]が存在しません");

    // A "%" in a script name or a value stays as it is.
    script_object* odd = install_plain_object("a%s%n", 0x10);
    at(0, odd, 0, 3);
    retry_next();
    // The caller's text is formatted once: "%s" becomes "50%d" and "%d" becomes 7. A second pass
    // over the joined result would take the "%" signs of the script name and the value for
    // conversions with no arguments behind them.
    report_error("%s %d", "50%d", 7);
    EXPECT_EQ(logged.back(), "A%S%N.BVO(3) : 50%d 7");
}

TEST_F(report_error_test, NoObjectAtTheCurrentIpGivesTheBareText) {
    at(0, start, 0, 1);
    // The innermost frame decides: without an object there the whole prefix is dropped, although
    // frame 0 has one.
    at(1, nullptr, 0, 2);
    retry_next();
    report_error("bare");
    EXPECT_EQ(logged.back(), "bare");
    // An outer frame without object is named "(null)".
    at(2, sub, 0, 3);
    retry_next();
    report_error("inner");
    EXPECT_EQ(logged.back(), "START.BVO(1).(null)(2).SUB.BVO(3) : inner");
}

TEST_F(report_error_test, WithoutTheMachinesProviderTheTextIsBare) {
    at(0, start, 0, 7);
    // The option and the editor service are both in place, so the missing provider alone keeps the
    // editor closed.
    reg_options.auto_open_error_line = 1;
    report_error_services.editor_open_at_line = [](const char* name, int32_t line) {
        editor_calls.emplace_back(name, line);
    };
    script_provider_reset();
    retry_next();
    report_error("bare %d", 1);
    report_error_log_only("bare %d", 2);
    EXPECT_EQ(logged, (std::vector<std::string>{"bare 1", "bare 2"}));
    EXPECT_TRUE(editor_calls.empty());
    EXPECT_EQ(report_error_location(), "");
}

TEST_F(report_error_test, APackagedRunShowsAndLogsNothing) {
    run_mode = 1;
    at(0, start, 0, 1);
    report_error("silent %d", 1);
    report_error_log_only("silent %d", 2);
    EXPECT_TRUE(logged.empty());
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(report_error_test, TheBoxIsTopMostRetryCancelAndGoesToTheClipboard) {
    at(0, start, 0, 5);
    script_provider.skip_off = [] { ++skip_offs; };
    // A lambda without captures can use this local only because it is static. It is assigned
    // separately since the initialiser would not run again if the test were repeated in one
    // process.
    static bool watch_updated;
    watch_updated = false;
    main_loop_hooks.watch_list_update = [] { watch_updated = true; };
    retry_next();
    report_error("shown");
    EXPECT_EQ(skip_offs, 1);
    EXPECT_TRUE(watch_updated);
    ASSERT_EQ(headless_boxes().size(), 1u);
    const headless_box& box = headless_boxes()[0];
    EXPECT_EQ(box.buttons, os_box_buttons::retrycancel);
    EXPECT_TRUE(box.topmost);
    EXPECT_EQ(box.text, "START.BVO(5) : shown");

    // Cancel ends the program with -1 after the exit callback.
    static bool exit_callback_ran;
    exit_callback_ran = false;
    message_box_hooks.before_exit = [] { exit_callback_ran = true; };
    headless_push_answers({os_box_answer::cancel});
    try {
        report_error("cancelled");
        FAIL() << "the program went on";
    } catch (const headless_exit& e) {
        EXPECT_EQ(e.code, -1);
    }
    // This fixture's TearDown does not reset message_box_hooks, so the callback is removed here.
    message_box_hooks_reset();
    EXPECT_TRUE(exit_callback_ran);
}

TEST_F(report_error_test, LogOnlyWritesTheLineWithoutBoxOrSkipChange) {
    at(0, start, 0, 8);
    script_provider.skip_off = [] { ++skip_offs; };
    report_error_log_only("page %d", 3);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "START.BVO(8) : page 3");
    EXPECT_EQ(skip_offs, 0);
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(report_error_test, TheEditorOpensAtTheLineWhenTheOptionIsSet) {
    report_error_services.editor_open_at_line = [](const char* name, int32_t line) {
        editor_calls.emplace_back(name, line);
    };
    at(0, start, 0, 40);
    at(1, sub, 0, 12);
    start->marks = nullptr;
    sub->marks = reinterpret_cast<read_mark_record*>(&skip_offs);  // any record will do

    reg_options.auto_open_error_line = 0;
    retry_next();
    report_error("off");
    EXPECT_TRUE(editor_calls.empty());

    reg_options.auto_open_error_line = 1;
    retry_next();
    report_error("on");
    ASSERT_EQ(editor_calls.size(), 1u);
    EXPECT_EQ(editor_calls[0], std::make_pair(std::string("SUB.BVO"), 12));

    // A script without line information: once more at the nearest outer frame whose marks are a record.
    editor_calls.clear();
    sub->marks = nullptr;
    t->frames[0].marks_kind = call_frame::marks_state::record;
    retry_next();
    report_error("no lines");
    ASSERT_EQ(editor_calls.size(), 2u);
    // The second call carries frame 0's own line, 40, not the 12 of the innermost frame.
    EXPECT_EQ(editor_calls[1], std::make_pair(std::string("START.BVO"), 40));

    // No object at the current ip: no editor.
    editor_calls.clear();
    t->frames[1].ip = 0x7;
    retry_next();
    report_error("nowhere");
    EXPECT_TRUE(editor_calls.empty());
}

TEST_F(report_error_test, WithoutALogHookTheTextGoesToTheDebugLog) {
    report_error_hooks_reset();
    temp_folder folder;
    set_save_base_folder(folder.path());
    at(0, start, 0, 2);
    retry_next();
    report_error("to the file");
    // Taken back before `folder` goes out of scope, so later reports are not sent to its path.
    set_save_base_folder("");
    std::vector<uint8_t> bytes = folder.read("debugout.log");
    // The whole file is compared, leading stamp included, so the test holds only while the stamp
    // is the same on every run and a single line was written.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "260101_0000 START.BVO(2) : to the file\n");
}

}  // namespace
