#include "core/vm/main_loop.h"

#include <cstdint>
#include <vector>

#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/diag/report_error.h"
#include "core/vm/events.h"
#include "core/vm/interpreter.h"
#include "core/vm/read_marks.h"
#include "core/vm/script_object.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "core/vm/value.h"
#include "core/vm/variables.h"
#include "platform/os_clock.h"
#include "platform/os_store.h"

namespace {

// Engine buttons whose clicks jump to click targets.
constexpr int button_decide = 130;
constexpr int button_cancel = 131;
constexpr int button_skip = 136;

// The longest a held clock stays frozen.
constexpr uint32_t hold_limit_ms = 500;

bool return_to_title = false;
bool first_reset_done = false;

// A double truncated to a 32-bit int that wraps like the clock (never undefined behaviour).
uint32_t truncate_wrapping(double v) {
    if (!(v > -9.0e18 && v < 9.0e18)) return 0;
    return uint32_t(int64_t(v));
}

// The clock's distance from frame_time exceeds the hold limit, either way.
bool hold_expired(int32_t now) {
    uint32_t d = uint32_t(now) - uint32_t(script_clock.frame_time);
    return d > hold_limit_ms && d < 0u - hold_limit_ms;
}

// While skipping, only every divisor-th due frame is drawn (0: every one).
uint32_t aggskip_divisor() {
    int n = env_aggskip();  // the getter reads the key once and clamps it to 0 ... 3
    if (n < 0) n = 0;
    if (n > 3) n = 3;
    return n ? uint32_t(n) + 1 : 0;
}

void draw_step() {
    if (!main_loop_hooks.frame_rate_gate(frame_force)) return;
    if (!is_fast_skip()) {
        uint32_t divisor = aggskip_divisor();
        if (!is_skipping() || divisor == 0 || drawn_frame_counter % divisor == 0)
            main_loop_hooks.render_frame();
    }
    ++drawn_frame_counter;
    frame_force = false;
    main_loop_hooks.fullscreen_menu_step();
    main_loop_hooks.frame_rate_reset();
}

// Jumps a frame to a click target that lies beyond its ip; the frame's targets and wait go with it.
bool take_target(thread* t, int32_t k, uint32_t target) {
    call_frame& f = t->frames[k];
    if (target <= f.ip) return false;
    f.ip = target;
    f.on_decide = f.on_cancel = f.on_skip = 0;
    f.wait_deadline = 0;
    if (k == t->depth) t->stamp_decide = t->stamp_cancel = t->stamp_skip = 0;
    return true;
}

// Returns false when no thread is left.
bool deliver_clicks() {
    std::vector<thread*> threads = thread_snapshot();
    if (threads.empty()) return false;
    main_loop_hooks.input_latch_frame();
    uint32_t decide = main_loop_hooks.key_take(button_decide);
    uint32_t cancel = main_loop_hooks.key_take(button_cancel);
    uint32_t skip = main_loop_hooks.key_take(button_skip);
    bool skipping = is_skipping();
    for (thread* t : threads) {
        if (!thread_in_list(t)) continue;
        if (decide) t->stamp_decide = decide;
        if (cancel) t->stamp_cancel = cancel;
        if (skip) t->stamp_skip = skip;
        if (!decide && !cancel && !skip && !skipping) continue;
        for (int32_t k = 0; k <= t->depth; ++k) {
            if (decide || skipping) take_target(t, k, t->frames[k].on_decide);
            if (cancel) take_target(t, k, t->frames[k].on_cancel);
            if (skip) take_target(t, k, t->frames[k].on_skip);
        }
    }
    return true;
}

int finish(int code) {
    set_stop_code(code);
    return code;
}

}  // namespace

script_clock_state script_clock{0, 0, 0, 1.0, 0};
uint32_t drawn_frame_counter = 0;
bool frame_force = false;
bool main_loop_fallback::frame_rate_gate(bool force) { return force; }

main_loop_hook_table main_loop_hooks = main_loop_hooks_fallbacks;

void main_loop_hooks_reset() { main_loop_hooks = main_loop_hooks_fallbacks; }

void main_loop_state_clear() {
    stop_code = stop_run;
    script_clock = {0, 0, 0, 1.0, 0};
    drawn_frame_counter = 0;
    frame_force = false;
    return_to_title = false;
    first_reset_done = false;
}

// --- The clock.

int32_t get_frame_time() { return script_clock.frame_time; }

int32_t get_script_time() {
    uint32_t now = os_time_ms();
    if (script_clock.scale_base == 0) return int32_t(now + uint32_t(script_clock.offset));
    uint32_t scaled = truncate_wrapping(double(now - script_clock.scale_base) * script_clock.speed);
    return int32_t(script_clock.scale_base + scaled + uint32_t(script_clock.offset));
}

int32_t get_script_time_held() {
    int32_t now = get_script_time();
    if (!script_clock.hold) return now;
    if (hold_expired(now)) script_clock.hold = 0;
    return script_clock.frame_time;
}

void script_clock_reset() {
    script_clock.hold = 0;
    script_clock.speed = 1.0;
    script_clock.scale_base = 0;
    script_clock.offset = 0;
    skip_state.skip_suspend = 0;
    main_loop_hooks.script_input_enable();
    main_loop_hooks.cursor_restore();
    skip_state.skip_to_script.clear();
}

// --- The loop.

int script_main_loop_pass() {
    // 1. The frame clock.
    int32_t now = get_script_time();
    if (script_clock.hold) {
        if (hold_expired(now)) script_clock.hold = 0;
    } else {
        script_clock.frame_time = now;
    }

    // 2. Every thread once, newest first.
    std::vector<thread*> threads = thread_snapshot();
    if (threads.empty()) return finish(stop_end);
    for (thread* t : threads) {
        if (!thread_in_list(t)) continue;
        set_current_thread(t);
        vm_run();
        int32_t code = get_stop_code();
        if (code == stop_load || code == stop_end) return code;
    }

    // 3. Housekeeping.
    if (thread_reap_orphans()) thread_housekeeping();

    // 4. Drawing, messages and requests, unless the clock is held.
    if (!script_clock.hold) {
        draw_step();
        main_loop_hooks.joystick_poll();
        pump_messages();
        if (!main_loop_hooks.sprite_update_locked()) {
            main_loop_hooks.system_request_notify();
            if (main_loop_hooks.system_request_dispatch()) return finish(stop_load);
        }
        if (return_to_title) return finish(stop_end);
    }

    // 5. Clicks.
    if (!deliver_clicks()) return finish(stop_end);

    // 6, 7. A held clock starts the next pass at once; otherwise the watch list and the sleep.
    if (script_clock.hold) return 0;
    main_loop_hooks.watch_list_update();
    // What the pass wrote to the settings store without flush reaches its files before the sleep.
    os_store_sync();
    // While text is skipped the passes run back to back.
    os_sleep_ms(is_skipping() ? 0 : uint32_t(thread_idle_delay(get_script_time())));
    return 0;
}

int script_main_loop() {
    return_to_title = false;
    for (;;) {
        int code = script_main_loop_pass();
        if (code) return code;
    }
}

// --- Run control.

void script_state_reset() {
    bool first = !first_reset_done;
    first_reset_done = true;
    main_loop_hooks.system_requests_clear();
    if (first) read_marks_load();
    main_loop_hooks.input_reset();
    main_loop_hooks.view_offset_reset();
    clear_skip_state();
    main_loop_hooks.audio_reset();
    main_loop_hooks.sprite_reset_all();
    event_remove_unprotected();
    main_loop_hooks.text_reset();
    script_clock_reset();
    if (first) {
        main_loop_hooks.system_data_load();
        // Without a system data file the system scope starts empty.
        if (!system_vars.entries) var_table_create(system_vars, var_table_initial_capacity);
    }
    save_vars_reset();
    if (first) {
        main_loop_hooks.save_snapshot_init();
    } else {
        snapshot_tables_release();
        main_loop_hooks.backlog_clear();
    }
    set_current_thread(nullptr);
    while (thread* t = thread_list_head()) thread_free(t);
    set_current_thread(thread_alloc(0));
    main_loop_hooks.menu_update_checks();
}

void confirm_return_to_title() {
    if (!ask_yes_no_text("タイトルに戻ります。よろしいですか？")) return;
    main_loop_hooks.movie_close();
    return_to_title = true;
}

bool return_to_title_requested() { return return_to_title; }

void jump_to_script_entry(const char* name) {
    script_object* object = load_script_object(name);
    thread_clear(current_thread);
    uint32_t entry = script_entry_address(object);
    if (!entry) {
        report_error("[%s]実行関数が設定されていません。", name);
        return;
    }
    current_frame->ip = entry;
}

void screen_mode_switch(int full) {
    if (env_ignorescreenmode()) main_loop_hooks.system_request_post(full ? 92 : 93);
    else main_loop_hooks.fullscreen_toggle_now(full);
}
