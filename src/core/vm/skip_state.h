// Skipping: the player's ways of passing over text, and the one predicate the whole system asks.
//
// Read skip passes lines already read, force skip passes everything, fast skip is force skip without
// drawing, unread skip passes unread text where the scripts allow it, and CapsLock skips while it is
// on (read lines only under CAPSMODE 0, everything under CAPSMODE 1). is_skipping decides whether the
// current moment counts as skipping; the message engine, the waits, the audio and movie built-ins and
// the main loop all ask it.
//
// The input this module reads (the CapsLock states, keys held down, the skip-button press it
// injects) comes through skip_hooks, which the input subsystem fills; until then nothing is held and
// CapsLock is off.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "core/hook_table.h"
#include "core/vm/builtin.h"

struct script_object;

struct skip_state_record {
    int32_t force_skip;
    int32_t read_skip;
    int32_t line_already_read;  // the main thread's current line had been read before
    int32_t unread_skip;
    int32_t fast_skip;
    int32_t next_choice_available;
    int32_t prev_choice_available;
    int32_t unread_skip_allowed;
    int32_t fast_mode_already_read;  // FastModeFlg_AR: 1 the skip command means read skip, 0 force skip
    int32_t skip_suspend;            // nonzero: no skipping at all
    std::string skip_to_script;      // upper case, at most 2047 bytes; lines outside it count as read
};
extern skip_state_record skip_state;

bool is_skipping();
bool is_unread_skip_requested();
bool is_fast_skip();
int32_t is_line_read();
void mark_line_read();
int32_t next_choice_available();
int32_t prev_choice_available();
// Force, read, line-already-read, unread and fast skip and both choice flags off (every reset).
void clear_skip_state();
// The skip commands: 0 and 7 off, 1 the preferred skip, 2 read, 3 unread, 4 force, 5 the preferred
// skip under TOLUMENU else force, 6 fast, 8 off keeping unread skip; every command first clears fast
// skip, and commands above 8 do nothing more.
void set_skip_state(int32_t command);
// Keeps the preference and writes it to the registry as FastModeFlg_AR.
void set_fast_mode_already_read(int32_t flag);
int32_t get_fast_mode_already_read();
// Force, read, unread and fast skip off (skip command 0).
void skip_off();

// The skip built-ins.
std::span<const builtin_entry> skip_builtins();

// Input seen by the skip module, filled by the input subsystem (the shape: core/hook_table.h).
struct skip_hook_table {
    // CapsLock on while CAPSMODE is 0 / while CAPSMODE is 1. Fallback: false.
    bool (*capslock_skip_on)();
    bool (*capslock_skip_all_on)();
    // Whether a key or engine button is down now (virtual keys and the buttons 130 ... 147).
    // Fallback: false.
    bool (*key_pressed)(int key);
    // Switches CapsLock on or off. Fallback: nothing.
    void (*capslock_force)(int on);
    // A skip-button press delivered on the next frame. Fallback: nothing.
    void (*skip_button_inject)();
};
inline constexpr skip_hook_table skip_hooks_fallbacks = {
    .capslock_skip_on = hook_nothing<bool>,
    .capslock_skip_all_on = hook_nothing<bool>,
    .key_pressed = hook_nothing<bool, int>,
    .capslock_force = hook_nothing<void, int>,
    .skip_button_inject = hook_nothing<void>,
};
inline constexpr std::array skip_hooks_members = {"capslock_skip_on", "capslock_skip_all_on", "key_pressed",
                                                  "capslock_force", "skip_button_inject"};
static_assert(hook_members_match<skip_hook_table>(skip_hooks_members));
extern skip_hook_table skip_hooks;
void skip_hooks_reset();

// The line opcode's side: the current line had been read (1) or not (0).
void set_line_read(int read);
// True when a skip-to-script name is set and the object holding the current code has another name.
bool skip_to_other_script(const script_object* object);

// Reads the fast-mode preference (FastModeFlg_AR) from the registry: after the settings file, which
// names the registry key.
void skip_preference_load();
// Everything off and cleared, the preference and the unread permission included (tests).
void skip_state_clear_all();
