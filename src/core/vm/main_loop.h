// The main loop of the script machine, its frame clock and the run control around it.
//
// script_main_loop is the scheduler: once per pass, about every millisecond, it stamps the frame
// clock, gives every script thread one turn, tidies ended threads, lets the graphics draw a frame when
// one is due, pumps the window's messages, turns a pending menu request into a script event, delivers
// clicks to the threads' click targets and sleeps. The pieces of a pass that belong to other
// subsystems (drawing, input, system requests, the watch list, ...) are called through
// main_loop_hooks, which those subsystems fill at start-up; every member starts as a function that
// does nothing (the frame-rate gate's default says a frame is due exactly when one is forced).
#pragma once
#include <cstdint>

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

// --- The hooks of the other subsystems.
struct main_loop_hook_table {
    // Drawing: whether a frame is due (force: a frame wait asked for one), drawing it, the full-screen
    // menu-bar step and the restart of the frame-rate gate.
    bool (*frame_rate_gate)(bool force);
    void (*render_frame)();
    void (*fullscreen_menu_step)();
    void (*frame_rate_reset)();
    // Skipping: text is being skipped; fast skip (nothing drawn).
    bool (*text_skipping)();
    bool (*fast_skip)();
    // Input and requests.
    void (*joystick_poll)();
    bool (*sprite_update_locked)();
    void (*system_request_notify)();
    bool (*system_request_dispatch)();  // true: a load is pending
    void (*input_latch_frame)();
    uint32_t (*key_take)(int button);   // press time within 60 ms of the frame time, 0 = none
    void (*watch_list_update)();
    // Run control.
    void (*load_object)(const char* name);  // compiles a script when its source is newer
    void (*movie_close)();
    void (*fullscreen_toggle_now)(int full);
    void (*system_request_post)(int code);  // when that request may be posted
    // The clock reset's other resets.
    void (*skip_suspend_clear)();
    void (*script_input_enable)();
    void (*cursor_restore)();
    void (*skip_to_script_clear)();
    // The state reset's other steps, in the order they run.
    void (*system_requests_clear)();  // requests, system-menu section, notify flag, save switches
    void (*input_reset)();
    void (*view_offset_reset)();
    void (*skip_state_clear)();
    void (*audio_reset)();
    void (*sprite_reset_all)();
    void (*text_reset)();
    void (*system_data_load)();       // first reset only: makes the system-scope table
    void (*save_snapshot_init)();     // first reset only: the save header with its magic
    void (*backlog_clear)();          // later resets: the backlog and its copy in the save header
    void (*menu_update_checks)();
};
extern main_loop_hook_table main_loop_hooks;
// Puts every hook back to doing nothing (tests).
void main_loop_hooks_reset();

// Forgets the clock, counters and first-reset flags (tests).
void main_loop_state_clear();
