// The main loop of the script machine, its frame clock and the run control around it.
//
// script_main_loop is the scheduler: once per pass, about every millisecond, it stamps the frame
// clock, gives every script thread one turn, tidies ended threads, lets the graphics draw a frame when
// one is due, pumps the window's messages, turns a pending menu request into a script event, delivers
// clicks to the threads' click targets and sleeps. The pieces of a pass that belong to other
// subsystems (drawing, input, system requests, the watch list, ...) are called through
// main_loop_hooks, which those subsystems fill at start-up.
#pragma once
#include <cstdint>

#include "core/hook_table.h"
#include "core/vm/stop_code.h"

// --- The script clock: the scripts' milliseconds. Clock now is the multimedia timer plus offset, or,
// at a speed other than 1, scale_base + (timer - scale_base) * speed + offset. frame_time is stamped
// once at the start of each pass; while hold is set it stays, for at most 500 ms.
struct script_clock_state {
    int32_t frame_time;
    int32_t hold;
    uint32_t scale_base;  // 0: real time
    double speed;
    int32_t offset;
};
extern script_clock_state script_clock;

// Passes in which a frame was due (drawn or not); frame waits compare against it.
extern uint32_t drawn_frame_counter;
// Asks for a frame on the next pass (a frame wait sets it; cleared when a frame was due).
extern bool frame_force;

int32_t get_frame_time();
int32_t get_script_time();
// While the clock is held: frame_time (the hold ends once the clock is more than 500 ms from it);
// otherwise clock now.
int32_t get_script_time_held();
// hold 0, speed 1.0, real time, offset 0, and the resets of skip suspension, script input, the cursor
// and the skip-to-script name.
void script_clock_reset();

// --- The loop.

// Runs passes until one returns; 2 (load requested) or 5 (end). Clears the return-to-title flag first.
int script_main_loop();
// One pass: 0 to go on, else 2 or 5 (the stop code is set to it).
int script_main_loop_pass();

// Resets everything before a run: requests, read marks, input, skipping, audio, sprites and pages that
// are not kept, unprotected event registrations, message text, the clock, the save-scope variables and
// the save snapshot; frees every thread and makes a new main thread current.
void script_state_reset();

// Asks "タイトルに戻ります。よろしいですか？"; Yes closes any movie and makes the loop return 5 at its next
// request step.
void confirm_return_to_title();
bool return_to_title_requested();

// Loads the script, clears the current thread and continues it at the script's entry. A script
// without entry is reported ("[%s]実行関数が設定されていません。") and the thread is left cleared, so
// it ends when it next runs.
void jump_to_script_entry(const char* name);

// Full screen (nonzero) or the window: at once, or with IGNORESCREENMODE as system request 92 or 93.
void screen_mode_switch(int full);

// --- The hooks of the later subsystems (the shape is drawn in core/hook_table.h).
namespace main_loop_fallback {
// Without the graphics' gate a frame is due only when a frame wait asks for one, so frame waits end.
bool frame_rate_gate(bool force);
}  // namespace main_loop_fallback

struct main_loop_hook_table {
    // Drawing (graphics). Whether a frame is due (force: a frame wait asked for one); fallback: only
    // when forced. Drawing it, the full-screen menu-bar step and the restart of the frame-rate gate;
    // fallback: nothing.
    bool (*frame_rate_gate)(bool force);
    void (*render_frame)();
    void (*fullscreen_menu_step)();
    void (*frame_rate_reset)();
    // The joystick's part of the message step (input). Fallback: nothing.
    void (*joystick_poll)();
    // The sprite update lock is held (graphics): requests wait. Fallback: false.
    bool (*sprite_update_locked)();
    // System requests (shell): tells the window about waiting requests, and turns one into a script
    // event; true when a load is pending. Fallbacks: nothing, false.
    void (*system_request_notify)();
    bool (*system_request_dispatch)();
    // Input: latches the frame's presses; the press time of a button within 60 ms of the frame time,
    // taking it (0 = none). Fallbacks: nothing, 0.
    void (*input_latch_frame)();
    uint32_t (*key_take)(int button);
    // The development watch list (devtools). Fallback: nothing.
    void (*watch_list_update)();
    // Compiles a script when its source is newer (devtools). Fallback: nothing.
    void (*load_object)(const char* name);
    // Closes any movie (movie). Fallback: nothing.
    void (*movie_close)();
    // Full screen (1) or the window (0) at once (graphics). Fallback: nothing.
    void (*fullscreen_toggle_now)(int full);
    // Posts a system request when that request may be posted (shell). Fallback: nothing.
    void (*system_request_post)(int code);
    // The clock reset's other resets (input): script input enabled, the cursor restored. Fallback:
    // nothing.
    void (*script_input_enable)();
    void (*cursor_restore)();
    // The state reset's other steps, in the order they run; each falls back to nothing.
    void (*system_requests_clear)();  // shell: requests, system-menu section, notify flag, save switches
    void (*input_reset)();            // input
    void (*view_offset_reset)();      // graphics
    void (*audio_reset)();            // sound
    void (*sprite_reset_all)();       // graphics
    void (*text_reset)();             // text
    void (*system_data_load)();       // save, first reset only: makes the system-scope table
    void (*save_snapshot_init)();     // save, first reset only: the save header with its magic
    void (*backlog_clear)();          // text, later resets: the backlog and its copy in the save header
    void (*menu_update_checks)();     // shell
};

inline constexpr main_loop_hook_table main_loop_hooks_fallbacks = {
    .frame_rate_gate = main_loop_fallback::frame_rate_gate,
    .render_frame = hook_nothing<void>,
    .fullscreen_menu_step = hook_nothing<void>,
    .frame_rate_reset = hook_nothing<void>,
    .joystick_poll = hook_nothing<void>,
    .sprite_update_locked = hook_nothing<bool>,
    .system_request_notify = hook_nothing<void>,
    .system_request_dispatch = hook_nothing<bool>,
    .input_latch_frame = hook_nothing<void>,
    .key_take = hook_nothing<uint32_t, int>,
    .watch_list_update = hook_nothing<void>,
    .load_object = hook_nothing<void, const char*>,
    .movie_close = hook_nothing<void>,
    .fullscreen_toggle_now = hook_nothing<void, int>,
    .system_request_post = hook_nothing<void, int>,
    .script_input_enable = hook_nothing<void>,
    .cursor_restore = hook_nothing<void>,
    .system_requests_clear = hook_nothing<void>,
    .input_reset = hook_nothing<void>,
    .view_offset_reset = hook_nothing<void>,
    .audio_reset = hook_nothing<void>,
    .sprite_reset_all = hook_nothing<void>,
    .text_reset = hook_nothing<void>,
    .system_data_load = hook_nothing<void>,
    .save_snapshot_init = hook_nothing<void>,
    .backlog_clear = hook_nothing<void>,
    .menu_update_checks = hook_nothing<void>,
};
inline constexpr std::array main_loop_hooks_members = {
    "frame_rate_gate",
    "render_frame",
    "fullscreen_menu_step",
    "frame_rate_reset",
    "joystick_poll",
    "sprite_update_locked",
    "system_request_notify",
    "system_request_dispatch",
    "input_latch_frame",
    "key_take",
    "watch_list_update",
    "load_object",
    "movie_close",
    "fullscreen_toggle_now",
    "system_request_post",
    "script_input_enable",
    "cursor_restore",
    "system_requests_clear",
    "input_reset",
    "view_offset_reset",
    "audio_reset",
    "sprite_reset_all",
    "text_reset",
    "system_data_load",
    "save_snapshot_init",
    "backlog_clear",
    "menu_update_checks",
};
static_assert(hook_members_match<main_loop_hook_table>(main_loop_hooks_members));
extern main_loop_hook_table main_loop_hooks;
void main_loop_hooks_reset();

// Forgets the clock, counters and first-reset flags (tests).
void main_loop_state_clear();
