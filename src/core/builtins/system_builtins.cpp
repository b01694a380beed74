// The system built-ins and their hooks.
#include "core/builtins/system_builtins.h"

#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/main_loop.h"
#include "core/vm/read_marks.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "platform/os_clock.h"
#include "platform/os_keys.h"
#include "platform/os_process.h"
#include "platform/os_window.h"

namespace {

using namespace builtins;

// Button codes passed to the same key hooks as the OS_VK_ codes.
constexpr int button_decide = 130;
constexpr int button_cancel = 131;
constexpr int button_skip = 136;
constexpr int button_space = 147;

// Used only by the fallback of cursor_set_shown, which has no real cursor to ask.
bool cursor_shown_flag = true;

// How far the deadline lies ahead of the frame time, in the clock's 32-bit arithmetic.
int32_t ahead(int32_t deadline) { return int32_t(uint32_t(deadline) - uint32_t(get_frame_time())); }

// A deadline still ahead and no more than the cap away.
bool still_ahead(int32_t deadline) {
    // A deadline equal to the frame time counts as reached. One beyond wait_cap_ms counts as over
    // too, so a deadline left far ahead by a clock change cannot hold a thread.
    int32_t d = ahead(deadline);
    return d > 0 && d <= wait_cap_ms;
}

// Any state but running counts as ending. The waits test this so that a stopped thread is not held
// until its deadline.
bool thread_ending() { return current_thread->state != thread_running; }

// The current thread's pending clicks as bits 0 to 2, and the presses of Page Up, Page Down and Space
// taken as bits 3 to 5.
int32_t click_bits() {
    // Reading the stamps leaves them set, while key_take uses the key press up. A pending decide
    // click together with Space gives 1 + 32 = 33.
    const thread* t = current_thread;
    int32_t bits = 0;
    if (t->stamp_decide) bits |= 1;
    if (t->stamp_cancel) bits |= 2;
    if (t->stamp_skip) bits |= 4;
    if (main_loop_hooks.key_take(OS_VK_PRIOR)) bits |= 8;
    if (main_loop_hooks.key_take(OS_VK_NEXT)) bits |= 16;
    if (main_loop_hooks.key_take(button_space)) bits |= 32;
    return bits;
}

void clear_stamps() {
    current_thread->stamp_decide = current_thread->stamp_cancel = current_thread->stamp_skip = 0;
}

// --- Waits.

int b_wait(const builtin_call& call) {
    call_frame* f = current_frame;
    int32_t ms = arg_int(call, 1);
    int32_t now = get_frame_time();
    if (f->wait_deadline == 0) {
        if (ms > 0) {
            f->wait_deadline = int32_t(uint32_t(now) + uint32_t(ms));
        } else if (ms == 0) {
            // The deadline is already reached, so the wait lasts just until the next call. The
            // hold set here or below stays until the wait ends.
            f->wait_deadline = now;
            if (env_noupdateonwait0()) script_clock.hold = 1;
        } else if (ms == -2) {
            // Ten before the frame time, so the next call ends the wait: at 5000 the deadline is
            // 4990.
            f->wait_deadline = int32_t(uint32_t(now) - 10u);
            script_clock.hold = 1;
        } else {
            // Other negative values wait without a time limit; -1 marks this and is tested apart
            // from real deadlines.
            f->wait_deadline = -1;
        }
        return 1;
    }
    // Skipping cuts the wait short only for thread 0; other threads run their full time.
    if (!thread_ending() && !(current_thread->id == 0 && is_skipping())) {
        if (f->wait_deadline == -1 || still_ahead(f->wait_deadline)) return 1;
    }
    // Must go back to 0, or the next wait on this frame would take the old deadline for its own.
    f->wait_deadline = 0;
    script_clock.hold = 0;
    return result(0);
}

// wait_from(start, duration). Waits until start + duration and returns a time that can serve as
// the start of the next wait, so that small delays do not add up.
int b_wait_from(const builtin_call& call) {
    call_frame* f = current_frame;
    int32_t start = arg_int(call, 1);
    int32_t duration = arg_int(call, 2);
    int32_t now = get_frame_time();
    if (f->wait_deadline == 0) {
        // The distance is taken in 64 bits so that neither its negation nor ten times the duration
        // overflows. For duration 500 and start 1000, a call at 1200 keeps the start (deadline
        // 1500); a call at 7000 is 6000 away, not below 5000, and counts from now (deadline 7500).
        int64_t apart = int32_t(uint32_t(now) - uint32_t(start));
        if (apart < 0) apart = -apart;
        int32_t from = apart < 10 * int64_t(duration) ? start : now;
        f->wait_deadline = int32_t(uint32_t(duration) + uint32_t(from));
        return 1;
    }
    if (!thread_ending() && still_ahead(f->wait_deadline)) return 1;
    int32_t deadline = f->wait_deadline;
    // Lateness of up to 10 is forgiven. With deadline 1500, ending at 1505 returns 1500, but
    // ending at 1530 returns 1520.
    int32_t late = int32_t(uint32_t(now) - 10u);
    f->wait_deadline = 0;
    return result(int32_t(uint32_t(late) - uint32_t(deadline)) > 0 ? late : deadline);
}

// Ends once the frame time has moved on and a frame has been drawn since the first call. Unless
// the flag forbids it, the first call also forces a frame.
int b_frame_wait(const builtin_call& call) {
    call_frame* f = current_frame;
    // The flag is the second of two arguments; with fewer there is none.
    bool no_force = call.argc >= 2 && arg_int(call, 2) != 0;
    if (f->wait_deadline == 0) {
        f->wait_deadline = int32_t(uint32_t(get_frame_time()) + 1u);
        f->wait_frame_count = drawn_frame_counter;
        if (!no_force) frame_force = true;
        return 1;
    }
    if (!thread_ending() && !main_loop_hooks.sprite_update_locked()) {
        if (ahead(f->wait_deadline) > 0) return 1;
        // Time has passed but nothing was drawn, so the deadline moves on by one and the wait
        // continues. A locked sprite update skips this test, since the wait would otherwise depend
        // on a frame being drawn.
        if (drawn_frame_counter == f->wait_frame_count) {
            f->wait_deadline = int32_t(uint32_t(get_frame_time()) + 1u);
            return 1;
        }
    }
    f->wait_deadline = 0;
    f->wait_frame_count = 0;
    return result(0);
}

// Waits for a click or one of the three keys and returns the bits of click_bits, which may be 0
// when the thread is ending.
int b_wait_click(const builtin_call&) {
    call_frame* f = current_frame;
    if (f->wait_deadline == 0) {
        // Drops key presses made before the wait began. The click stamps are not dropped, so a
        // click already pending ends the wait on its first call.
        main_loop_hooks.key_take(OS_VK_PRIOR);
        main_loop_hooks.key_take(OS_VK_NEXT);
        main_loop_hooks.key_take(button_space);
    } else if (!thread_ending() && still_ahead(f->wait_deadline)) {
        return 1;
    }
    int32_t bits = click_bits();
    if (bits || thread_ending()) {
        clear_stamps();
        f->wait_deadline = 0;
        return result(bits);
    }
    // Nothing yet: look again once the frame time has advanced.
    f->wait_deadline = int32_t(uint32_t(get_frame_time()) + 1u);
    return 1;
}

// Waits until none of the four buttons is held, then clears the click stamps so that a following
// wait_click does not end on a click from that hold.
int b_wait_release(const builtin_call&) {
    call_frame* f = current_frame;
    if (!thread_ending()) {
        if (f->wait_deadline != 0 && still_ahead(f->wait_deadline)) return 1;
        if (skip_hooks.key_pressed(button_space) || skip_hooks.key_pressed(button_skip) ||
            skip_hooks.key_pressed(button_cancel) || skip_hooks.key_pressed(button_decide)) {
            f->wait_deadline = int32_t(uint32_t(get_frame_time()) + 1u);
            return 1;
        }
    }
    clear_stamps();
    f->wait_deadline = 0;
    return result(0);
}

// Does not wait or clear the stamps: a pending click shows up again on the next call, a key press
// does not.
int b_click_state(const builtin_call&) { return result(click_bits()); }

// --- The clock.

int b_clock_speed(const builtin_call& call) {
    float speed = arg_float(call, 1);
    if (speed == 1.0f) {
        // Offset plus system time now gives the frame time. A scale_base of 0 goes with normal
        // speed.
        script_clock.offset = int32_t(uint32_t(get_frame_time()) - os_time_ms());
        script_clock.scale_base = 0;
    } else {
        // The clock goes on from where it stands, whatever speed it ran at before.
        int32_t current = get_script_time();
        // The current script time has to be read before the clock fields change. The base avoids
        // 0, which belongs to normal speed. With script time 5000 and system time 80000 the offset
        // becomes -75000.
        uint32_t now = os_time_ms();
        script_clock.scale_base = now ? now : 1;
        script_clock.offset = int32_t(uint32_t(current) - script_clock.scale_base);
    }
    script_clock.speed = double(speed);
    return result(0);
}

// Sets the clock back by the time that has passed since the frame time, between 0 and 1000. With
// frame time 5000 and held time 5300 the offset drops by 300.
int b_clock_adjust(const builtin_call&) {
    int32_t passed = int32_t(uint32_t(get_script_time_held()) - uint32_t(get_frame_time()));
    if (passed < 0) passed = 0;
    if (passed > 1000) passed = 1000;
    script_clock.offset -= passed;
    return result(0);
}

// --- Threads and run control.

int b_thread_create(const builtin_call& call) { return result(thread_create_call(call.argc, false)); }
int b_thread_create_child(const builtin_call& call) { return result(thread_create_call(call.argc, true)); }
int b_thread_end(const builtin_call& call) { return result(thread_end_call(call.argc)); }
int b_thread_exists(const builtin_call& call) { return result(thread_exists_call(arg_int(call, 1))); }
int b_thread_set_restart(const builtin_call& call) {
    return result(thread_set_restart_call(uint32_t(arg_int(call, 1))));
}

// No argument or 0 stops the threads; a positive value first asks for the audio to be kept; a
// negative one only asks for that and stops nothing.
int b_thread_stop_all(const builtin_call& call) {
    if (call.argc < 1) {
        stop_all_threads();
    } else {
        int32_t n = arg_int(call, 1);
        if (n != 0) system_builtin_hooks.audio_keep_once();
        if (n >= 0) stop_all_threads();
    }
    return result(0);
}

// The new script is set as pending and loaded before the threads are stopped.
int b_change_scenario(const builtin_call& call) {
    std::string name = arg_text(call, 1);
    set_pending_script(name);
    main_loop_hooks.load_object(name.c_str());
    stop_all_threads();
    return result(0);
}

// Without an argument this only asks. The result is read after any switch, so it tells the state
// now in force.
int b_fullscreen_mode(const builtin_call& call) {
    if (call.argc >= 1) main_loop_hooks.fullscreen_toggle_now(arg_int(call, 1) != 0 ? 1 : 0);
    return result(system_builtin_hooks.fullscreen_active() ? 1 : 0);
}

// Settings are stored and the clean-up runs before the process ends. The body has no return
// statement, so os_exit must not come back.
int b_system_end(const builtin_call&) {
    system_builtin_hooks.exit_store_settings();
    system_builtin_hooks.shutdown_cleanup();
    os_post_quit(0);
    os_exit(0);
}

// Returns what the hook gives; with the fallback that is whether the cursor was shown before the
// call.
int b_cursor_show(const builtin_call& call) {
    return result(system_builtin_hooks.cursor_set_shown(arg_int(call, 1) != 0) ? 1 : 0);
}

constexpr std::array table = {
    builtin("wait", b_wait),
    builtin("wait_from", b_wait_from),
    builtin("frame_wait", b_frame_wait),
    builtin("wait_click", b_wait_click),
    builtin("wait_release", b_wait_release),
    builtin("click_state", b_click_state),
    builtin("clock_speed", b_clock_speed),
    builtin("clock_adjust", b_clock_adjust),
    builtin("thread_create", b_thread_create),
    builtin("thread_create_child", b_thread_create_child),
    builtin("thread_end", b_thread_end),
    builtin("thread_exists", b_thread_exists),
    builtin("thread_set_restart", b_thread_set_restart),
    builtin("thread_stop_all", b_thread_stop_all),
    builtin("change_scenario", b_change_scenario),
    builtin("fullscreen_mode", b_fullscreen_mode),
    builtin("system_end", b_system_end),
    builtin("cursor_show", b_cursor_show),
};
static_assert(names_unique(table));

}  // namespace

bool system_builtin_fallback::cursor_set_shown(bool shown) {
    bool before = cursor_shown_flag;
    cursor_shown_flag = shown;
    return before;
}

// Without a later subsystem's hook, the read marks are still saved on exit.
void system_builtin_fallback::shutdown_cleanup() { save_readmarks(); }

system_builtin_hook_table system_builtin_hooks = system_builtin_hooks_fallbacks;

// The flag is reset along with the hooks, since the fallback keeps its state outside the table.
void system_builtin_hooks_reset() {
    system_builtin_hooks = system_builtin_hooks_fallbacks;
    cursor_shown_flag = true;
}

std::span<const builtin_entry> system_builtins() { return table; }

// The skip and read-mark tables are defined elsewhere but registered here, so this one call adds
// all three.
void core_system_builtins_register() {
    builtin_register_table(skip_builtins());
    builtin_register_table(read_mark_builtins());
    builtin_register_table(system_builtins());
}
