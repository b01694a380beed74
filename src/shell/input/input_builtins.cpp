/*
 * Gives scripts their view of the input: each function here takes arguments through arg_int, calls
 * into the input state, the joystick code or the platform layer, and hands an integer back through
 * result. Two separate switches live here. The lock stops the message handler from recording
 * keyboard presses, while the disable flag leaves recording alone and makes the frame latch hand
 * out empty tables. The table at the end ties names to functions, and input_builtins passes it on
 * for registration.
 */
#include "shell/input/input_builtins.h"

#include <algorithm>
#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/config/registry.h"
#include "core/vm/main_loop.h"
#include "core/vm/skip_state.h"
#include "platform/os_input.h"
#include "shell/input/input_state.h"
#include "shell/input/joystick.h"

using namespace builtins;

namespace {

int b_get_capslock(const builtin_call&) { return result(os_capslock_latched() ? 1 : 0); }

int b_set_capslock(const builtin_call& call) {
    capslock_force(arg_int(call, 1));
    return result(0);
}

// CapsLock in the skip-all mode reads as 1 whatever skip_state holds; otherwise the stored value
// goes back unchanged.
int b_get_unread_skip(const builtin_call&) {
    return result(capslock_skip_all_on() ? 1 : skip_state.unread_skip);
}

// Our window's key state only, in the 16-bit form: the high bit set while the key is down.
int b_get_async_key(const builtin_call& call) {
    // Clamped rather than refused: -5 asks about key 0 and 300 about key 255.
    int32_t v = std::clamp(arg_int(call, 1), 0, 255);
    // The high bit widens with its sign, so a key that is down reads as -32768, not 1.
    return result(os_key_down(uint32_t(v)) ? int32_t(int16_t(0x8000)) : 0);
}

int b_key_event_count(const builtin_call&) { return result(input_state.key_event_count); }

// Returns 1 when this call took the lock and 0 when it was held already. The lock is a flag, not a
// count, so one unlock ends any number of locks.
int b_input_lock(const builtin_call&) {
    int32_t was_unlocked = input_state.input_lock ? 0 : 1;
    input_state.input_lock = 1;
    return result(was_unlocked);
}

int b_input_unlock(const builtin_call&) {
    input_state.input_lock = 0;
    // Empties the live and latched tables, so presses from before or during the lock do not
    // surface now. It also puts the joystick key mode back to 1, so a script using mode 2 has to
    // set it again.
    input_reset();
    return result(0);
}

int b_input_disable(const builtin_call&) {
    // Read before the flag changes, since the result tells whether input was allowed until now.
    int32_t before = input_allowed() ? -1 : 0;
    input_state.script_input_disabled = 1;
    main_loop_hooks.menu_update_checks();
    return result(before);
}

int b_input_enable(const builtin_call&) {
    input_state.script_input_disabled = 0;
    main_loop_hooks.menu_update_checks();
    return result(0);
}

int b_mouse_in_view(const builtin_call&) { return result(mouse_in_view() ? 1 : 0); }

int b_set_mouse_pos(const builtin_call& call) {
    set_mouse_pos(arg_int(call, 1), arg_int(call, 2), true);
    return result(0);
}

int b_set_mouse_pos_virtual(const builtin_call& call) {
    set_mouse_pos(arg_int(call, 1), arg_int(call, 2), false);
    return result(0);
}

int b_get_joy_use(const builtin_call&) { return result(reg_options.joystick_mode); }

int b_set_joy_use(const builtin_call& call) {
    int32_t n = arg_int(call, 1);
    joystick_use_set(n);
    // Selects from reg_options, not from n, so joystick_use_set has to run first.
    joystick_select(joystick_selection_of_use(reg_options.joystick_mode));
    return result(n);
}

int b_set_pad_mode(const builtin_call& call) {
    int32_t mode = arg_int(call, 1);
    joystick_key_mode(mode);
    return result(mode);
}

constexpr std::array table = {
    builtin("get_capslock", b_get_capslock),
    builtin("set_capslock", b_set_capslock),
    builtin("get_unread_skip", b_get_unread_skip),
    builtin("get_async_key", b_get_async_key),
    builtin("key_event_count", b_key_event_count),
    builtin("input_lock", b_input_lock),
    builtin("input_unlock", b_input_unlock),
    builtin("input_disable", b_input_disable),
    builtin("input_enable", b_input_enable),
    builtin("mouse_in_view", b_mouse_in_view),
    builtin("set_mouse_pos", b_set_mouse_pos),
    builtin("set_mouse_pos_virtual", b_set_mouse_pos_virtual),
    builtin("get_joy_use", b_get_joy_use),
    builtin("set_joy_use", b_set_joy_use),
    builtin("set_pad_mode", b_set_pad_mode),
};
static_assert(names_unique(table));

}  // namespace

std::span<const builtin_entry> input_builtins() { return table; }
