/*
 * Turns joysticks into keyboard input: joystick_poll reads the selected device as six bits,
 * compares them with the previous ones and posts a key-down or key-up for each change, so the
 * ordinary key handling does the rest. joystick_select chooses the device and joystick_key_mode
 * the mapping, one shared key set or one set per player. The focus handler stops the posting while
 * the window lacks the focus. A device that stops answering has its keys released and is dropped.
 */
#include "shell/input/joystick.h"

#include <array>

#include "core/diag/main_window.h"
#include "platform/os_clock.h"
#include "platform/os_input.h"
#include "platform/os_keys.h"

namespace {

constexpr uint32_t poll_interval_ms = 10;
constexpr uint32_t axis_low = 10922, axis_high = 54612;

// The key each bit presses, bits 1, 2, 4, 8, 16, 32 in that order.
using key_row = std::array<uint32_t, 6>;
constexpr key_row single_keys = {OS_VK_ESCAPE, OS_VK_RETURN, OS_VK_LEFT, OS_VK_RIGHT, OS_VK_UP, OS_VK_DOWN};
constexpr key_row player_one_keys = {OS_VK_Z, OS_VK_X, OS_VK_J, OS_VK_L, OS_VK_I, OS_VK_M};
constexpr key_row player_two_keys = {OS_VK_RIGHT, OS_VK_LEFT, OS_VK_NUMPAD4, OS_VK_NUMPAD6, OS_VK_NUMPAD8,
                                     OS_VK_NUMPAD2};

struct joystick_record {
    int selection = joystick_none;
    int key_mode = 1;
    int32_t last_bits[2] = {0, 0};  // player one (or the single mapping), player two
    uint32_t last_poll = 0;
    bool polled = false;
    bool active = true;
    bool handler_added = false;
    std::array<bool, 256> held{};  // keys our joystick presses hold down now
};

joystick_record joy;

void send_key(uint32_t vk, bool down) {
    if (!joy.active) return;
    os_post_key(vk, down);
    joy.held[vk] = down;
}

// Sends the keys of the bits that changed, and keeps the new bits.
void send_changes(const key_row& keys, int32_t& last, int32_t bits) {
    // Going from 5 to 6 changes bits 1 and 2: with single_keys, Escape goes up and Return down,
    // while Left stays held without a new message.
    int32_t changed = last ^ bits;
    for (int i = 0; i < 6; ++i)
        if (changed & (1 << i)) send_key(keys[std::size_t(i)], (bits & (1 << i)) != 0);
    last = bits;
}

// A joystick that stops answering lets go of every key it held.
void release_held(const key_row& keys, int32_t& last) { send_changes(keys, last, 0); }

// Only the keys the joysticks hold are let go: nothing else ever saw a press from them.
void release_everything() {
    for (uint32_t vk = 0; vk < joy.held.size(); ++vk)
        if (joy.held[vk]) send_key(vk, false);
    // With no bits remembered, buttons still held are posted again at the next poll, now under the
    // current mapping.
    joy.last_bits[0] = joy.last_bits[1] = 0;
}

int focus_handler(os_window, uint32_t msg, uintptr_t, intptr_t) {
    if (msg == OS_MSG_KILLFOCUS) joy.active = false;
    if (msg == OS_MSG_SETFOCUS) joy.active = true;
    return 0;
}

void switch_off() {
    joy.selection = joystick_none;
    if (joy.handler_added) msg_handler_remove(focus_handler);
    joy.handler_added = false;
}

void poll_single() {
    int32_t bits = 0;
    if (joy.selection == joystick_both) {
        int32_t a = joystick_read(0), b = joystick_read(1);
        // When merged, one joystick failing counts as both failing, and polling is switched off.
        bits = a < 0 || b < 0 ? -1 : a | b;
    } else {
        bits = joystick_read(joy.selection);
    }
    if (bits < 0) {
        release_held(single_keys, joy.last_bits[0]);
        switch_off();
        return;
    }
    send_changes(single_keys, joy.last_bits[0], bits);
}

void poll_two_players() {
    if (joy.selection == joystick_both) {
        int32_t two = joystick_read(1);
        if (two < 0) {
            release_held(player_two_keys, joy.last_bits[1]);
            // Player one carries on alone: the read below now takes joystick 0 by number.
            joy.selection = 0;
        } else {
            send_changes(player_two_keys, joy.last_bits[1], two);
        }
    }
    int32_t one = joystick_read(joy.selection == joystick_both ? 0 : joy.selection);
    if (one < 0) {
        release_held(player_one_keys, joy.last_bits[0]);
        switch_off();
        return;
    }
    send_changes(player_one_keys, joy.last_bits[0], one);
}

}  // namespace

int32_t joystick_read(int which) {
    os_joystick_state s{};
    if (!os_joystick_read(which, &s)) return -1;
    int32_t bits = 0;
    // Buttons 0 and 2 share one bit, 1 and 3 the other.
    if (s.buttons & 0b0101) bits |= 1;
    if (s.buttons & 0b1010) bits |= 2;
    // Values from 10922 to 54612 count as centred, so one stick cannot press both directions of an
    // axis.
    if (s.x < axis_low) bits |= 4;
    if (s.x > axis_high) bits |= 8;
    if (s.y < axis_low) bits |= 16;
    if (s.y > axis_high) bits |= 32;
    return bits;
}

void joystick_poll() {
    if (joy.selection == joystick_none) return;
    uint32_t now = os_time_ms();
    // The unsigned difference survives a clock wrap: 4 - 4294967290 gives 10, so the poll runs.
    // The polled flag lets the first poll through whatever the clock says.
    if (joy.polled && now - joy.last_poll < poll_interval_ms) return;
    joy.polled = true;
    joy.last_poll = now;
    if (joy.key_mode == 2)
        poll_two_players();
    else
        poll_single();
}

void joystick_select(int which) {
    if (which < 0 || which > 2) {
        switch_off();
        return;
    }
    if (!joy.handler_added) {
        joy.handler_added = true;
        msg_handler_add(focus_handler);
    }
    joy.selection = which;
    // Buttons already held on the chosen joystick are thus posted as fresh presses.
    joy.last_bits[0] = joy.last_bits[1] = 0;
}

int joystick_selected() { return joy.selection; }

void joystick_key_mode(int mode) {
    joy.key_mode = mode == 2 ? 2 : 1;
    // Keys are released by their own codes, so those pressed under the old mapping do not stay
    // down.
    release_everything();
}

int joystick_selection_of_use(int use) {
    if (use == 1) return 0;
    if (use == 2) return joystick_both;
    return joystick_none;
}

void joystick_state_clear() {
    // Must come before the record is replaced, or handler_added would be lost with focus_handler
    // still in the chain.
    switch_off();
    joy = joystick_record{};
}
