// The keyboard, the mouse and the engine buttons as scripts see them.
//
// One input_state holds, per virtual key and per engine button, a "down" flag and the frame-clock
// time of its last press. The input handler in the main window's handler chain records messages into
// the live tables; once a frame input_latch_frame copies them into the latched tables that every
// script test reads, so a frame sees one consistent picture. The key map says which engine buttons
// (decide, cancel, directions, skip, Space) each key presses as well.
//
// Engine buttons share the tables' index space with virtual keys:
//   128 TAB, 129 Shift+TAB, 130 decide, 131 cancel, 132 up, 133 down, 134 right, 135 left,
//   136 skip, 147 the Space button.
// The wheel stamps the times of keys 33 (away from the user) and 34 (towards) without flags.
//
// Main thread only: the tables change only in the message handler and the latch.
#pragma once
#include <array>
#include <cstdint>

#include "platform/os_window.h"

enum : int {
    button_tab = 128,
    button_shift_tab = 129,
    button_decide = 130,
    button_cancel = 131,
    button_up = 132,
    button_down = 133,
    button_right = 134,
    button_left = 135,
    button_skip = 136,
    button_space = 147,
};

struct input_state_record {
    std::array<uint8_t, 256> live{};
    std::array<int32_t, 256> live_time{};
    std::array<uint8_t, 256> latched{};
    std::array<int32_t, 256> latched_time{};
    int32_t last_click_time = 0;
    int32_t raw_x = 0, raw_y = 0;
    int32_t cur_x = 0, cur_y = 0;
    int32_t latched_x = 0, latched_y = 0;
    int32_t move_x = 0, move_y = 0;
    int32_t last_key = 0;
    int32_t key_event_count = 0;
    int32_t mouse_mode = 1;
    int32_t tracking = 0;
    int32_t input_lock = 0;
    int32_t script_input_disabled = 0;
    int32_t capslock_latched = 0;
    int32_t double_click_mask = 0;
    int32_t double_click_remaining = 0;
    int32_t held_skip = 0;
    // A system request is being handled: input is allowed even while scripts disabled it.
    int32_t request_handling = 0;
};
extern input_state_record input_state;

// The key map: bit 0 tracked under its own code; bits 1-8 the buttons 130, 131, 132, 133, 134, 135,
// 136, 147; bit 9 a function key.
constexpr uint16_t key_tracked = 1u << 0;
constexpr uint16_t key_function = 1u << 9;
uint16_t key_map_bits(int vk);
// Space presses decide (0) or the Space button (1): ERASEONSPACE.
void space_key_mode(int erase_on_space);

// The member of the main window's handler chain; 1 only for an Alt swallowed while input is locked.
int input_message_handler(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// Adds the handler the first time; clears both tables; unlocks; joystick key mode 1.
void input_reset();
void input_latch_frame();
bool input_allowed();
// The latched flag of v, or its latched time within 15 ms of the frame time.
bool key_pressed(int v);
// The latched time of v when within 60 ms of the frame time, else 0; the live time is cleared
// either way.
int32_t key_take(int v);
// A press of v as the handler records it (skip commands, the double-click filter, the stamp).
void key_record(int v);
void skip_button_inject();
bool capslock_skip_on();
bool capslock_skip_all_on();
// Sets the logical CapsLock latch (never the system's).
void capslock_force(int on);
void set_double_click_mask(int32_t mask);

int32_t mouse_latched_x();
int32_t mouse_latched_y();
int32_t mouse_mode();
void set_mouse_mode(int32_t mode);
int32_t last_key_take();
void last_key_clear();
bool mouse_in_view();
// The logical pointer (and with real, the real one) at screen-page (x, y); x = -10000 takes the raw
// position and leaves the real pointer where it is.
void set_mouse_pos(int32_t x, int32_t y, bool real);

void ime_disable();
void ime_enable();

// Everything back to the start (tests).
void input_state_clear();
