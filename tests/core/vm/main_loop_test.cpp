/*
 * Drives the script main loop without a window. A test assembles a small script, points the main
 * thread at one of its functions, runs passes, and then checks the script log, the clock, the
 * threads or the loop's return code. What the loop would ask of drawing, input and sound goes
 * through main_loop_hooks, which tests fill with lambdas that often record into the shared calls
 * list. Time is virtual: it moves when a test advances it or when a pass ends in a sleep, so the
 * checks can name exact milliseconds.
 */
#include "core/vm/main_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/report_error.h"
#include "core/files/crc.h"
#include "core/files/vfs.h"
#include "core/vm/skip_state.h"
#include "core/vm/variables.h"
#include "platform/headless/headless_control.h"
#include "platform/os_clock.h"
#include "platform/os_store.h"
#include "tests/core/vm/script_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The hash is taken over the full function name as the scripts spell it, so it has to match the
// .function line of each script that is started through it.
constexpr uint32_t f_main = crc32_of("$main@T");

// What the hooks saw, in order.
std::vector<std::string> calls;

// Adds the state these tests touch to the cleanup of the script fixture. Globals outlive a test,
// so whatever a test here changes has to be put back in TearDown or set afresh by the next one.
class main_loop_test : public script_test {
protected:
    // The base teardown goes first, then the globals. run_mode returns to 1 because the script
    // entry test sets it to 0, and calls is emptied so that the next test compares only its own
    // entries.
    void TearDown() override {
        script_test::TearDown();
        calls.clear();
        run_mode = 1;
        report_error_hooks_reset();
        env_clear();
        vfs_clear();
    }
    // Settings of the test's own, read from a settings file in a fresh game folder.
    void settings(std::string_view text) {
        // The base folder has to be set before the load, which names the file without a path. The
        // clear drops the values of an earlier call, so a test that loops over several settings
        // texts sees one at a time.
        vfs_set_base_folder(game.path());
        game.write("brivel.env", text);
        env_clear();
        env_load("brivel.env");
    }
    // googletest builds a new fixture object for each test, so the folder is new for each test but
    // shared by repeated settings() calls within one.
    temp_folder game;
};

// Virtual milliseconds since the headless clock's start value.
uint32_t elapsed() { return os_time_ms() - headless_start_ms; }

// --- The clock.

// A main function that waits without end.
constexpr const char* endless_wait = R"(
    .function $main@T
        push -1
        builtin_pop test_wait 1
)";

// The results fit base + (now - base) * speed + offset. At speed 1 the base cancels out, which is
// why the first checks need none.
TEST_F(main_loop_test, TheClockRunsAtItsSpeedFromTheScaleBase) {
    uint32_t t0 = os_time_ms();
    EXPECT_EQ(get_script_time(), int32_t(t0));
    script_clock.offset = -100;
    EXPECT_EQ(get_script_time(), int32_t(t0 - 100));
    script_clock.offset = 0;
    script_clock.scale_base = t0;
    script_clock.speed = 2.0;
    // With the base at t0, 250 ms at speed 2 give t0 + 500.
    headless_advance(250);
    EXPECT_EQ(get_script_time(), int32_t(t0 + 500));
    // A new speed applies to the whole span since the base, not from the moment of the change: the
    // same 250 ms now give t0 + 125, so script time steps back. Code that changes the speed in
    // mid-run has to move the base as well to avoid such a step.
    script_clock.speed = 0.5;
    EXPECT_EQ(get_script_time(), int32_t(t0 + 125));
    script_clock_reset();
    EXPECT_EQ(get_script_time(), int32_t(t0 + 250));
    EXPECT_EQ(script_clock.speed, 1.0);
}

TEST_F(main_loop_test, AHeldClockFreezesTheFrameTimeForAtMost500Ms) {
    load_script("t", endless_wait);
    start_at(f_main);
    ASSERT_EQ(script_main_loop_pass(), 0);  // ends with the sleep of 1 ms
    // The frame time was taken before the pass slept, so the clock is already 1 ms ahead of it
    // here.
    int32_t frozen = get_frame_time();
    script_clock.hold = 1;
    // 399 ms plus the 1 ms of the sleep make a distance of 400, still under the limit, so the hold
    // stays.
    headless_advance(399);
    EXPECT_EQ(get_script_time_held(), frozen);
    EXPECT_EQ(script_clock.hold, 1);
    // The distance is now 1 + 399 + 101 = 501. The releasing call still returns the frozen time;
    // only the call after it sees the real clock, which jumps by the full 501.
    headless_advance(101);
    EXPECT_EQ(get_script_time_held(), frozen);  // the call that finds the clock 501 ms away releases
    EXPECT_EQ(script_clock.hold, 0);
    EXPECT_EQ(get_script_time_held(), frozen + 501);
}

// --- Passes.

TEST_F(main_loop_test, TheLoopEndsWhenNoThreadIsLeft) {
    load_script("t", R"(
        .function $main@T
            push 1
            builtin_pop test_log 1
            ret
    )");
    start_at(f_main);
    // The thread runs, ends and is freed; the click step then finds no thread.
    EXPECT_EQ(script_main_loop_pass(), 5);
    EXPECT_EQ(get_stop_code(), 5);
    EXPECT_EQ(thread_count(), 0);
    // A pass with no threads at all gives the same code again, and the log shows that no script
    // code ran a second time.
    EXPECT_EQ(script_main_loop_pass(), 5);
    EXPECT_EQ(script_log, std::vector<std::string>{"1"});
}

TEST_F(main_loop_test, ThreadsRunNewestFirstAndTheMainThreadLast) {
    load_script("t", R"(
        .function $main@T
            push crc("$other@T")
            builtin_pop test_thread 1
            push crc("$other@T")
            builtin_pop test_thread 1
        again:
            builtin test_self 0
            builtin_pop test_log 1
            push 1
            builtin_pop test_wait 1
            jmp again
        .function $other@T
            builtin test_self 0
            builtin_pop test_log 1
            push 1
            builtin_pop test_wait 1
            jmp $other@T
    )");
    start_at(f_main);
    // Fixes the next thread id, so that the two created threads log as 100 and 101 while the main
    // thread logs as 0.
    thread_ids_set(100, false);
    // Pass 1 does not sleep, because the new threads are not waiting yet. The main thread's 1 ms
    // is therefore still open in pass 2. That pass ends with all three waiting and sleeps, so all
    // three run in pass 3.
    run_passes(3);
    // Pass 1: the main thread makes 100 and 101, which first run in pass 2, newest first; the main
    // thread's wait ends in pass 3, after the others had their turn.
    EXPECT_EQ(script_log, (std::vector<std::string>{"0", "101", "100", "101", "100", "0"}));
}

TEST_F(main_loop_test, APassSleepsOnlyWhenEveryThreadWaits) {
    load_script("t", R"(
        .function $main@T
            push 10
            builtin_pop test_wait 1
            builtin test_self 0
            builtin_pop test_log 1
            ret
    )");
    start_at(f_main);
    EXPECT_EQ(script_main_loop(), 5);
    // The sleeps add up to exactly the wait of 10 ms, with no overshoot.
    EXPECT_EQ(elapsed(), 10u);
    EXPECT_EQ(script_log, std::vector<std::string>{"0"});

    // A thread that never waits keeps the clock where it is.
    script_test::clean();
    // After the clean, the second script needs the built-ins and a main thread again, both before
    // start_at.
    builtin_register_table(script_fixture_builtins::table);
    set_current_thread(thread_alloc(0));
    load_script("busy", R"(
        .function $main@T
            builtin_pop test_self 0
            ret
    )");
    start_at(f_main);
    uint32_t before = os_time_ms();
    EXPECT_EQ(script_main_loop(), 5);
    EXPECT_EQ(os_time_ms(), before);
}

TEST_F(main_loop_test, APassNeverSleepsWhileTextIsSkipped) {
    load_script("t", endless_wait);
    start_at(f_main);
    skip_state.force_skip = 1;
    // The only thread waits without end, so without skipping this pass would sleep. The second
    // half turns skipping off and shows the 1 ms sleep coming back.
    uint32_t before = os_time_ms();
    ASSERT_EQ(script_main_loop_pass(), 0);
    EXPECT_EQ(os_time_ms(), before);
    skip_state.force_skip = 0;
    ASSERT_EQ(script_main_loop_pass(), 0);
    EXPECT_EQ(os_time_ms(), before + 1);
}

// The settings store keeps writes without flush in memory; a pass ends by writing them, so a crash
// later in the run loses nothing written before it.
TEST_F(main_loop_test, APassWritesTheStoreChangesItMade) {
    temp_folder store;
    os_store_set_root(store.host_path());
    load_script("t", endless_wait);
    start_at(f_main);
    // The last argument asks for no flush. The check that the file is absent matters: without it,
    // a store that wrote at once would pass the test too.
    ASSERT_TRUE(os_store_write("Software\\Pass", "Count", "1", false));
    // Each part of the key becomes a lower-case folder with the prefix k_.
    const std::string file = store.host_path() + "/k_software/k_pass/values.txt";
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(script_main_loop_pass(), 0);
    EXPECT_TRUE(std::filesystem::exists(file));
}

// While text is skipped, a setting of n draws one frame in n + 1: 0 gives 12 of 12 and 2 gives 4
// of 12. The 7 gives 3 of 12, one in four, which fits a limit of 3 on the setting. Without
// skipping the setting has no effect, and fast skipping draws nothing.
TEST_F(main_loop_test, ADueFrameIsDrawnUnlessSkippingSaysOtherwise) {
    load_script("t", R"(
        .function $main@T
            push 1
            builtin_pop test_wait 1
            jmp $main@T
    )");
    // The hooks are lambdas without captures, so what they count has to be static. Statics keep
    // their values, hence the reset at the start of each case.
    static int drawn, gate, resets;
    // The comma expression counts the call and then answers true, so a frame is due in every pass.
    main_loop_hooks.frame_rate_gate = [](bool) { return ++gate, true; };
    main_loop_hooks.render_frame = [] { ++drawn; };
    main_loop_hooks.frame_rate_reset = [] { ++resets; };
    struct {
        const char* env;
        bool skipping, fast;
        int drawn_of_12;
    } cases[] = {
        {"AGGSKIP\t0\n", true, false, 12}, {"AGGSKIP\t2\n", true, false, 4}, {"AGGSKIP\t7\n", true, false, 3},
        {"AGGSKIP\t2\n", false, false, 12}, {"AGGSKIP\t1\n", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        settings(c.env);
        skip_state.force_skip = c.skipping;
        skip_state.fast_skip = c.fast;
        drawn = gate = resets = 0;
        // The counter starts at 0 in each case, so that the choice of drawn frames does not depend
        // on where the previous case stopped.
        drawn_frame_counter = 0;
        start_at(f_main);
        run_passes(12);
        // Gate, reset and frame counter reach 12 in every case: a frame left out by skipping still
        // counts as a frame, and only render_frame is not called.
        EXPECT_EQ(gate, 12);
        EXPECT_EQ(resets, 12);
        EXPECT_EQ(drawn_frame_counter, 12u);
        EXPECT_EQ(drawn, c.drawn_of_12);
    }
}

TEST_F(main_loop_test, TheForceFlagAsksTheGateOnceForAFrame) {
    static std::vector<bool> forced;
    forced.clear();
    // The gate returns the flag it was given, so a frame is due only in the forced pass. The
    // counter of 1 after three passes follows from that.
    main_loop_hooks.frame_rate_gate = [](bool force) {
        forced.push_back(force);
        return force;
    };
    load_script("t", endless_wait);
    start_at(f_main);
    frame_force = true;
    run_passes(3);
    EXPECT_EQ(forced, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(drawn_frame_counter, 1u);
    EXPECT_FALSE(frame_force);
}

TEST_F(main_loop_test, AHeldClockSkipsDrawingMessagesRequestsAndTheSleep) {
    load_script("t", R"(
        .function $main@T
            builtin_pop test_hold 0
            push 50
            builtin_pop test_wait 1
            ret
    )");
    // The hold is set by the script inside the first pass, and even that pass must not reach the
    // gate, so the loop has to look at the hold after the threads have run.
    main_loop_hooks.frame_rate_gate = [](bool) { return calls.push_back("gate"), true; };
    main_loop_hooks.system_request_dispatch = [] { return calls.push_back("request"), false; };
    main_loop_hooks.watch_list_update = [] { calls.push_back("watch"); };
    main_loop_hooks.key_take = [](int) -> uint32_t { return calls.push_back("click"), 0; };
    start_at(f_main);
    uint32_t before = os_time_ms();
    run_passes(5);
    // Clicks are still latched; nothing else runs and no time passes.
    EXPECT_EQ(calls.size(), 15u);
    for (const std::string& c : calls) EXPECT_EQ(c, "click");
    // With the sleep left out, virtual time stands still. The 500 ms limit is therefore never
    // reached and the hold is still on after five passes.
    EXPECT_EQ(os_time_ms(), before);
    EXPECT_EQ(script_clock.hold, 1);
}

TEST_F(main_loop_test, RequestsEndTheLoopWithALoadOrTheTitle) {
    load_script("t", endless_wait);
    static bool locked, load;
    locked = load = false;
    // Stands in for the sprite lock. While it is on, a pass neither notifies nor dispatches, so
    // the waiting load is put off until the lock is gone.
    main_loop_hooks.sprite_update_locked = [] { return locked; };
    main_loop_hooks.system_request_notify = [] { calls.push_back("notify"); };
    main_loop_hooks.system_request_dispatch = [] { return calls.push_back("dispatch"), load; };
    start_at(f_main);
    EXPECT_EQ(run_passes(2), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"notify", "dispatch", "notify", "dispatch"}));

    locked = true;
    load = true;
    calls.clear();
    EXPECT_EQ(run_passes(2), 0);
    EXPECT_TRUE(calls.empty());
    locked = false;
    // A dispatch that returns true ends the pass with 2, and the stop code keeps that value.
    EXPECT_EQ(script_main_loop_pass(), 2);
    EXPECT_EQ(get_stop_code(), 2);

    // Return to the title: confirmed with Yes, the next pass returns 5; No changes nothing.
    load = false;
    static int movies_closed;
    movies_closed = 0;
    main_loop_hooks.movie_close = [] { ++movies_closed; };
    // The answer has to be queued before the call that opens the box.
    headless_push_answers({os_box_answer::no});
    confirm_return_to_title();
    EXPECT_FALSE(return_to_title_requested());
    headless_push_answers({os_box_answer::yes});
    confirm_return_to_title();
    ASSERT_EQ(headless_boxes().size(), 2u);
    EXPECT_EQ(headless_boxes()[1].text, "タイトルに戻ります。よろしいですか？");
    EXPECT_EQ(headless_boxes()[1].buttons, os_box_buttons::yesno);
    // The count covers both calls: two boxes were shown, but the movie was closed once.
    EXPECT_EQ(movies_closed, 1);
    EXPECT_EQ(script_main_loop_pass(), 5);
    // The loop itself clears the flag when it starts.
    EXPECT_TRUE(return_to_title_requested());
}

// --- Click delivery.

TEST_F(main_loop_test, AClickJumpsToTargetsThatLieAhead) {
    // The main thread waits inside a function called from its entry; both frames have click targets.
    script_object* o = load_script("t", R"(
        .function $main@T
            ondecide outer_decide
            call $inner@T 0
            push 1
            builtin_pop test_log 1
            jmp idle
        outer_decide:
            push 2
            builtin_pop test_log 1
        idle:
            push -1
            builtin_pop test_wait 1
        .function $inner@T
            oncancel inner_cancel
            push -1
            builtin_pop test_wait 1
        inner_cancel:
            push 3
            builtin_pop test_log 1
            ret
    )");
    ASSERT_NE(o, nullptr);
    static uint32_t decide, cancel;
    decide = cancel = 0;
    // Buttons 130 and 131 feed the decide and cancel stamps. The hook does not use up its value,
    // so the test sets it back to 0 after one pass; otherwise every later pass would see a new
    // click.
    main_loop_hooks.key_take = [](int button) -> uint32_t {
        uint32_t v = button == 130 ? decide : button == 131 ? cancel : 0;
        return v;
    };
    start_at(f_main);
    run_passes(2);
    thread* t = main_thread();
    // Depth 1 means that the called function's frame is on top of the entry frame at index 0.
    ASSERT_EQ(t->depth, 1);
    EXPECT_NE(t->frames[1].wait_deadline, 0);

    // Cancel: only the inner frame has a cancel target; its wait goes, and the stamps of the top frame.
    cancel = 0x1234;
    // The click is handled after the threads ran, so this pass only moves the ip to inner_cancel.
    // The code there runs in the next pass: it logs 3, returns, logs 1 in the outer function and
    // jumps over outer_decide to the endless wait.
    run_passes(1);
    cancel = 0;
    // A click that is taken clears its stamp. The decide click further down finds no target ahead
    // and keeps its stamp.
    EXPECT_EQ(t->stamp_cancel, 0u);
    run_passes(2);
    EXPECT_EQ(script_log, (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(t->depth, 0);

    // Decide: the outer target lies behind the ip now (the code went past it), so it stays untaken.
    decide = 0x2345;
    run_passes(1);
    decide = 0;
    EXPECT_EQ(t->stamp_decide, 0x2345u);  // the stamp stays with the thread
    run_passes(2);
    // A 2 in the log would mean that the loop had jumped backwards to outer_decide.
    EXPECT_EQ(script_log, (std::vector<std::string>{"3", "1"}));
}

TEST_F(main_loop_test, ClicksAreStampedInEveryThreadAndSkippingFiresDecideTargets) {
    load_script("t", R"(
        .function $main@T
            push crc("$other@T")
            builtin_pop test_thread 1
            ondecide taken
        wait:
            push -1
            builtin_pop test_wait 1
        taken:
            builtin test_self 0
            builtin_pop test_log 1
            ondecide taken
            jmp wait
        .function $other@T
            push -1
            builtin_pop test_wait 1
    )");
    static uint32_t skip;
    skip = 0;
    // Button 136 feeds the skip stamp. Both threads get it, also the one without a click target,
    // and the stamp alone does not fire the decide target.
    main_loop_hooks.key_take = [](int button) -> uint32_t { return button == 136 ? skip : 0; };
    start_at(f_main);
    run_passes(2);
    skip = 0x77;
    run_passes(1);
    skip = 0;
    for (thread* t : thread_snapshot()) EXPECT_EQ(t->stamp_skip, 0x77u) << t->id;
    EXPECT_TRUE(script_log.empty());
    // While skipping every pass takes the decide target without a click: the jump at the end of one
    // pass, the code there in the next.
    skip_state.force_skip = 1;
    // Pass 1 ends with the jump, pass 2 logs 0, goes back to the wait and is moved again, and pass
    // 3 logs the second 0. The target stays reachable because the jump back to wait puts it ahead
    // of the ip each time.
    run_passes(3);
    EXPECT_EQ(script_log, (std::vector<std::string>{"0", "0"}));
}

// --- Run control.

TEST_F(main_loop_test, TheResetRunsEveryStepOnceAndTheFirstOnlyOnce) {
// Turns the hook's name into the string it records, so the expected lists below read as the order
// of the calls.
#define RECORD(name) main_loop_hooks.name = [] { calls.push_back(#name); }
    RECORD(system_requests_clear);
    RECORD(input_reset);
    RECORD(view_offset_reset);
    RECORD(audio_reset);
    RECORD(sprite_reset_all);
    RECORD(text_reset);
    RECORD(script_input_enable);
    RECORD(cursor_restore);
    RECORD(system_data_load);
    RECORD(save_snapshot_init);
    RECORD(backlog_clear);
    RECORD(menu_update_checks);
#undef RECORD
    // An extra thread that the reset has to free. Only its id is kept, since the record is gone
    // afterwards.
    const int32_t old_id = thread_alloc(-1)->id;
    script_clock.speed = 3.0;
    // Each field gets a value other than its reset value, so that a step left out of the reset
    // shows up below.
    skip_state.force_skip = skip_state.skip_suspend = 1;
    skip_state.skip_to_script = "A.BVO";
    script_state_reset();
    // The order is part of the check. The first reset loads the system data and sets up the save
    // snapshot, and does not clear the backlog.
    EXPECT_EQ(calls, (std::vector<std::string>{"system_requests_clear", "input_reset", "view_offset_reset",
                                               "audio_reset", "sprite_reset_all", "text_reset",
                                               "script_input_enable", "cursor_restore", "system_data_load", "save_snapshot_init", "menu_update_checks"}));
    EXPECT_EQ(script_clock.speed, 1.0);
    EXPECT_EQ(skip_state.force_skip, 0);
    EXPECT_EQ(skip_state.skip_suspend, 0);
    EXPECT_EQ(skip_state.skip_to_script, "");
    EXPECT_NE(system_vars.entries, nullptr);
    EXPECT_NE(save_vars.entries, nullptr);
    // By id: the new main thread may take the freed record's address.
    if (old_id != 0) {
        EXPECT_EQ(thread_find(old_id), nullptr);
    }
    // One thread is left, the new main thread with id 0, and it is already the current one, so a
    // script can be started right away.
    ASSERT_EQ(thread_count(), 1);
    EXPECT_EQ(current_thread, thread_find(0));

    calls.clear();
    script_state_reset();
    // A later reset leaves out the load and the snapshot setup, and clears the backlog in their
    // place.
    EXPECT_EQ(calls, (std::vector<std::string>{"system_requests_clear", "input_reset", "view_offset_reset",
                                               "audio_reset", "sprite_reset_all", "text_reset",
                                               "script_input_enable", "cursor_restore", "backlog_clear",
                                               "menu_update_checks"}));
}

TEST_F(main_loop_test, TheResetKeepsOnlyProtectedRegistrations) {
    load_script("t", R"(
        .function $main@T
            ret
    )");
    event_add_last(1, f_main);
    // Protection covers what is registered at this moment. Key 1 is in before the call and
    // survives the reset; key 2 comes after it and is dropped.
    event_protect_all();
    event_add_last(2, f_main);
    script_state_reset();
    ASSERT_EQ(event_registration_count(), 1);
    EXPECT_EQ(event_registration_at(0).key, 1u);
}

TEST_F(main_loop_test, JumpingToAScriptEntryClearsTheThread) {
    // The entry label is not at the start of the code, so the ip check below can tell a jump to
    // the entry from a jump to the first instruction.
    script_object* o = load_script("entry", R"(
        .entry start
            ret
        start:
            ret
    )");
    load_script("noentry", ".function $main@T\n ret\n");
    thread* t = main_thread();
    // A value on the stack and a second frame give the jump something to clear. Afterwards the
    // thread is back at depth 0 with the sp of its entry frame at 1.
    vm_push_int(5);
    call_frame_push(t);
    jump_to_script_entry("entry");
    EXPECT_EQ(t->depth, 0);
    EXPECT_EQ(t->frames[0].sp, 1u);
    EXPECT_EQ(t->frames[0].ip, script_entry_address(o));

    // The missing entry is reported as an error in this run mode, with an answer queued for it
    // beforehand. TearDown sets the mode back to 1.
    run_mode = 0;
    report_error_hooks.log_line = [](const char* text) { calls.emplace_back(text); };
    headless_push_answers({os_box_answer::retry});
    jump_to_script_entry("noentry");
    EXPECT_EQ(calls, std::vector<std::string>{"[noentry]実行関数が設定されていません。"});
    EXPECT_EQ(t->frames[0].ip, 0u);  // the thread ends when it next runs
}

TEST_F(main_loop_test, TheScreenModeSwitchesOrAsksTheScript) {
    main_loop_hooks.fullscreen_toggle_now = [](int full) { calls.push_back("toggle " + std::to_string(full)); };
    main_loop_hooks.system_request_post = [](int code) { calls.push_back("post " + std::to_string(code)); };
    // This file leaves IGNORESCREENMODE unset, so the switch acts at once through the toggle hook.
    settings("TITLEBAR\tx\n");
    screen_mode_switch(1);
    screen_mode_switch(0);
    env_clear();
    // With the setting on, the toggle hook is not called. The switch posts a request instead, 92
    // for full screen and 93 for leaving it, and the script decides what to do.
    settings("IGNORESCREENMODE\t1\n");
    screen_mode_switch(1);
    screen_mode_switch(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"toggle 1", "toggle 0", "post 92", "post 93"}));
}

}  // namespace
