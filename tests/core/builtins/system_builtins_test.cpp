#include "core/builtins/system_builtins.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/config/run_mode.h"
#include "core/diag/message_box.h"
#include "core/files/crc.h"
#include "platform/os_clock.h"
#include "platform/os_keys.h"
#include "tests/core/vm/run_control_fixture.h"

namespace {

uint32_t id_of(std::string_view name) { return crc32_str("$" + std::string(name) + "@BRIVEL_INTER"); }

class system_test : public run_control_test {
protected:
    void SetUp() override {
        run_control_test::SetUp();
        main = main_thread();
        main->frames[0].ip = 1000;  // a call position for the dispatcher to step back to
    }
    // One call through the dispatcher at the given frame time: the result, or none while it waits
    // (its arguments are then taken off again, as the next call pushes them anew).
    std::optional<int32_t> poll(std::string_view name, std::vector<int32_t> args, int32_t frame_time) {
        script_clock.frame_time = frame_time;
        uint32_t sp = current_frame->sp;
        for (auto it = args.rbegin(); it != args.rend(); ++it) vm_push_int(*it);
        set_stop_code(stop_run);
        builtin_invoke(id_of(name), int32_t(args.size()), false);
        current_frame->ip = 1000;
        if (get_stop_code() == stop_rerun) {
            set_stop_code(stop_run);
            while (current_frame->sp > sp) vm_pop();
            return std::nullopt;
        }
        EXPECT_EQ(current_frame->sp, sp + 1) << name;
        int32_t r = slot_int(*vm_top());
        vm_pop();
        return r;
    }
    thread* main = nullptr;
};

constexpr std::optional<int32_t> waits = std::nullopt;

TEST_F(system_test, WaitEndsAtItsDeadline) {
    EXPECT_EQ(poll("wait", {100}, 1000), waits);
    EXPECT_EQ(poll("wait", {100}, 1050), waits);
    EXPECT_EQ(poll("wait", {100}, 1100), 0);
    EXPECT_EQ(current_frame->wait_deadline, 0);

    // 0 lasts one call; -2 one call with the clock held; beyond 12 hours ends at once.
    EXPECT_EQ(poll("wait", {0}, 2000), waits);
    EXPECT_EQ(script_clock.hold, 0);
    EXPECT_EQ(poll("wait", {0}, 2000), 0);
    EXPECT_EQ(poll("wait", {-2}, 2000), waits);
    EXPECT_EQ(script_clock.hold, 1);
    EXPECT_EQ(poll("wait", {-2}, 2000), 0);
    EXPECT_EQ(script_clock.hold, 0);
    EXPECT_EQ(poll("wait", {wait_cap_ms + 1}, 3000), waits);
    EXPECT_EQ(poll("wait", {wait_cap_ms + 1}, 3000), 0);
    EXPECT_EQ(poll("wait", {wait_cap_ms}, 3000), waits);
    EXPECT_EQ(poll("wait", {wait_cap_ms}, 3000), waits);
}

TEST_F(system_test, WaitZeroHoldsTheClockUnderNoUpdateOnWait0) {
    settings("NOUPDATEONWAIT0 1\n");
    EXPECT_EQ(poll("wait", {0}, 2000), waits);
    EXPECT_EQ(script_clock.hold, 1);
    EXPECT_EQ(poll("wait", {0}, 2000), 0);
    EXPECT_EQ(script_clock.hold, 0);
}

TEST_F(system_test, EndlessWaitsAndSkipping) {
    // Skipping ends the main thread's waits only.
    skip_state.force_skip = 1;
    EXPECT_EQ(poll("wait", {500}, 1000), waits);
    EXPECT_EQ(poll("wait", {500}, 1001), 0);
    main->id = 7;
    EXPECT_EQ(poll("wait", {500}, 1000), waits);
    EXPECT_EQ(poll("wait", {500}, 1001), waits);
    current_frame->wait_deadline = 0;
    main->id = 0;
    EXPECT_EQ(poll("wait_from", {1000, 100}, 1000), waits);
    EXPECT_EQ(poll("wait_from", {1000, 100}, 1001), waits);  // wait_from is not shortened
    current_frame->wait_deadline = 0;
    skip_state.force_skip = 0;

    // -1 ends only when the thread is asked to end.
    EXPECT_EQ(poll("wait", {-1}, 1000), waits);
    EXPECT_EQ(poll("wait", {-1}, 1000 + wait_cap_ms * 2), waits);
    main->state = thread_end_requested;
    EXPECT_EQ(poll("wait", {-1}, 1000), 0);
}

TEST_F(system_test, WaitFromChainsWithoutDrift) {
    const int32_t t = 100000;
    EXPECT_EQ(poll("wait_from", {t, 100}, t + 5), waits);
    EXPECT_EQ(poll("wait_from", {t, 100}, t + 99), waits);
    EXPECT_EQ(poll("wait_from", {t, 100}, t + 104), t + 100);
    // Ending late passes back the late time less 10 ms.
    EXPECT_EQ(poll("wait_from", {t, 100}, t + 5), waits);
    EXPECT_EQ(poll("wait_from", {t, 100}, t + 130), t + 120);
    // A start too far in the past counts from now.
    EXPECT_EQ(poll("wait_from", {0, 100}, 50000), waits);
    EXPECT_EQ(poll("wait_from", {0, 100}, 50099), waits);
    EXPECT_EQ(poll("wait_from", {0, 100}, 50100), 50100);
}

TEST_F(system_test, FrameWaitNeedsADueFrame) {
    EXPECT_EQ(poll("frame_wait", {}, 1000), waits);
    EXPECT_TRUE(frame_force);
    EXPECT_EQ(poll("frame_wait", {}, 1001), waits);  // no frame yet: another millisecond
    ++drawn_frame_counter;
    EXPECT_EQ(poll("frame_wait", {}, 1001), waits);  // the new deadline is still ahead
    EXPECT_EQ(poll("frame_wait", {}, 1002), 0);
    EXPECT_EQ(current_frame->wait_frame_count, 0u);

    frame_force = false;
    EXPECT_EQ(poll("frame_wait", {0, 1}, 2000), waits);  // the flag: no frame asked for
    EXPECT_FALSE(frame_force);
    main_loop_hooks.sprite_update_locked = [] { return true; };
    EXPECT_EQ(poll("frame_wait", {0, 1}, 2000), 0);
    frame_force = false;
    EXPECT_EQ(poll("frame_wait", {1}, 3000), waits);  // one argument: it is not the flag
    EXPECT_TRUE(frame_force);
}

uint32_t page_down = 0;

TEST_F(system_test, ClicksAndKeys) {
    page_down = 0;
    main_loop_hooks.key_take = [](int key) -> uint32_t {
        if (key != int(OS_VK_NEXT)) return 0;
        uint32_t t = page_down;
        page_down = 0;
        return t;
    };
    // click_state leaves the stamp; wait_click then ends at once and takes it.
    main->stamp_decide = 5;
    EXPECT_EQ(poll("click_state", {}, 1000), 1);
    EXPECT_EQ(poll("wait_click", {}, 1000), 1);
    EXPECT_EQ(main->stamp_decide, 0u);

    // A press made before the wait began is discarded; one made during it ends it.
    page_down = 7;
    EXPECT_EQ(poll("wait_click", {}, 1000), waits);
    page_down = 8;
    EXPECT_EQ(poll("wait_click", {}, 1000), waits);  // its deadline is a millisecond away
    EXPECT_EQ(poll("wait_click", {}, 1001), 16);
    main->stamp_cancel = main->stamp_skip = 1;
    page_down = 9;
    EXPECT_EQ(poll("click_state", {}, 1000), 2 + 4 + 16);

    static bool held = true;
    skip_hooks.key_pressed = [](int key) { return held && key == 147; };
    EXPECT_EQ(poll("wait_release", {}, 2000), waits);
    EXPECT_EQ(poll("wait_release", {}, 2001), waits);
    held = false;
    EXPECT_EQ(poll("wait_release", {}, 2001), waits);
    EXPECT_EQ(poll("wait_release", {}, 2002), 0);
    EXPECT_EQ(main->stamp_cancel, 0u);
}

TEST_F(system_test, ThreadsScenarioScreenAndCursor) {
    static int kept = 0, toggled = -1;
    static std::string loaded;
    kept = 0;
    system_builtin_hooks.audio_keep_once = [] { ++kept; };
    main_loop_hooks.fullscreen_toggle_now = [](int full) { toggled = full; };
    main_loop_hooks.load_object = [](const char* name) { loaded = name; };
    thread* other = thread_alloc(-1);

    EXPECT_EQ(poll("thread_exists", {other->id}, 0), 1);
    EXPECT_EQ(poll("thread_exists", {other->id + 1}, 0), 0);
    EXPECT_EQ(poll("thread_stop_all", {-1}, 0), 0);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(other->state, thread_running);
    EXPECT_EQ(poll("thread_stop_all", {0}, 0), 0);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(other->state, thread_end_requested);
    EXPECT_EQ(main->state, thread_end_requested);

    other->state = main->state = thread_running;
    vm_push_string("next");
    builtin_invoke(id_of("change_scenario"), 1, true);
    EXPECT_EQ(pending_script(), "next");
    EXPECT_EQ(loaded, "next");
    EXPECT_EQ(other->state, thread_end_requested);
    set_pending_script("");

    EXPECT_EQ(poll("fullscreen_mode", {}, 0), 0);
    EXPECT_EQ(toggled, -1);
    EXPECT_EQ(poll("fullscreen_mode", {5}, 0), 0);
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(poll("cursor_show", {0}, 0), 1);
    EXPECT_EQ(poll("cursor_show", {1}, 0), 0);
    EXPECT_EQ(poll("cursor_show", {1}, 0), 1);

    run_mode = 0;
    headless_push_answers({os_box_answer::retry});
    EXPECT_EQ(poll("thread_end", {0}, 0), 0);
    ASSERT_FALSE(headless_boxes().empty());
    EXPECT_NE(headless_boxes().back().text.find("thread(0)の終了には$system_end()を使用してください"),
              std::string::npos);
    run_mode = 1;
}

TEST_F(system_test, TheClockSpeed) {
    // The speed changes from the moment of the call; 1.0 goes on from the frame time reached.
    script_clock.frame_time = get_script_time();
    int32_t start = get_script_time();
    vm_push_float(0.5f);
    builtin_invoke(id_of("clock_speed"), 1, true);
    headless_advance(200);
    EXPECT_EQ(get_script_time() - start, 100);
    script_clock.frame_time = get_script_time();
    vm_push_float(0.25f);
    builtin_invoke(id_of("clock_speed"), 1, true);
    EXPECT_EQ(get_script_time() - start, 100);  // no jump between two slow speeds
    headless_advance(400);
    EXPECT_EQ(get_script_time() - start, 200);
    script_clock.frame_time = get_script_time();
    vm_push_float(1.0f);
    builtin_invoke(id_of("clock_speed"), 1, true);
    headless_advance(10);
    EXPECT_EQ(get_script_time() - start, 210);

    // clock_adjust takes back the time a pass took, at most 1000 ms.
    script_clock.frame_time = get_script_time();
    headless_advance(300);
    builtin_invoke(id_of("clock_adjust"), 0, true);
    EXPECT_EQ(get_script_time(), script_clock.frame_time);
    headless_advance(5000);
    builtin_invoke(id_of("clock_adjust"), 0, true);
    EXPECT_EQ(get_script_time() - script_clock.frame_time, 4000);
}

TEST_F(system_test, WaitsRunOnTheHeadlessClock) {
    load_script("t", R"(
        .function $main@T
            push crc("$other@T")
            builtin_pop thread_create 1
            push 100
            builtin_pop wait 1
            builtin_pop test_log 0
            builtin_pop thread_stop_all 0
            ret
        .function $other@T
            push -1
            builtin_pop wait 1
            push 2
            builtin_pop test_log 1
            ret
    )");
    start_at(crc32_of("$main@T"));
    ASSERT_EQ(script_main_loop_pass(), 0);
    int32_t started = get_frame_time();
    // The main thread's wait ends 100 ms on; it then asks every thread to end, and the other
    // thread, in its endless wait, is unwound without running on.
    EXPECT_EQ(run_passes(1000), 5);
    EXPECT_EQ(get_frame_time() - started, 100);
    EXPECT_EQ(script_log, std::vector<std::string>{""});
    EXPECT_EQ(thread_count(), 0);
}

TEST_F(system_test, SystemEndWritesTheReadMarksAndExits) {
    ASSERT_TRUE(os_make_folder(saves.path() + "\\savedata"));
    read_mark_record_get("A.BVO", 3);
    static int stored = 0;
    stored = 0;
    system_builtin_hooks.exit_store_settings = [] { ++stored; };
    try {
        builtin_invoke(id_of("system_end"), 0, true);
        FAIL() << "system_end returned";
    } catch (const headless_exit& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(stored, 1);
    EXPECT_TRUE(os_is_file(saves.path() + "\\savedata\\brivel_readmark.bvd"));
}

}  // namespace
