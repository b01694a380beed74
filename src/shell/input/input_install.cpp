/*
 * Connects the input code to the rest of the engine. input_install fills the hook tables through
 * which the main loop, skipping, threads, dialogs and other built-ins reach it, then registers
 * three tables of built-ins. input_startup sets the starting state from the settings and registry
 * options, so those values must be in place before it runs.
 */
#include "shell/input/input_install.h"

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/diag/message_box.h"
#include "core/vm/main_loop.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "graphics/display/window_geometry.h"
#include "platform/os_process.h"
#include "shell/input/cursor.h"
#include "shell/input/hit_areas.h"
#include "shell/input/input_builtins.h"
#include "shell/input/input_state.h"
#include "shell/input/joystick.h"
#include "shell/input/mouse_gestures.h"

namespace {

// Before any box or dialog the pointer is set free; the full-screen leave that was there runs too.
void (*earlier_before_dialog)() = nullptr;

// Chained, not replaced: the pointer is freed first, then the hook found at install time runs, if
// there was one.
void release_then_before_dialog() {
    mouse_gesture_release();
    if (earlier_before_dialog) earlier_before_dialog();
}

}  // namespace

void input_install() {
    main_loop_hooks.joystick_poll = joystick_poll;
    main_loop_hooks.input_latch_frame = input_latch_frame;
    // Wrapped to cast key_take's signed time; 0 still means no press.
    main_loop_hooks.key_take = [](int button) { return uint32_t(key_take(button)); };
    main_loop_hooks.script_input_enable = [] { input_state.script_input_disabled = 0; };
    main_loop_hooks.cursor_restore = cursor_restore;
    main_loop_hooks.input_reset = input_reset;

    skip_hooks.capslock_skip_on = capslock_skip_on;
    skip_hooks.capslock_skip_all_on = capslock_skip_all_on;
    skip_hooks.key_pressed = key_pressed;
    skip_hooks.capslock_force = capslock_force;
    skip_hooks.skip_button_inject = skip_button_inject;

    thread_extension_hooks.free_hit_areas = free_hit_areas;
    general_builtin_hooks.movie_cursor_load = script_cursor_load;
    general_builtin_hooks.double_click_mask_set = set_double_click_mask;
    system_builtin_hooks.cursor_set_shown = cursor_set_shown;
    window_geometry_hooks.ime_off = ime_disable;

    // Without this test a second input_install would save release_then_before_dialog as its own
    // predecessor, and the first dialog would recurse without end.
    if (message_box_hooks.before_dialog != release_then_before_dialog) {
        earlier_before_dialog = message_box_hooks.before_dialog;
        message_box_hooks.before_dialog = release_then_before_dialog;
    }

    builtin_register_table(input_builtins());
    builtin_register_table(hit_area_builtins());
    builtin_register_table(mouse_gesture_builtins());
}

void input_startup() {
    capslock_force(0);
    space_key_mode(env_eraseonspace());
    ime_disable();
    joystick_select(joystick_selection_of_use(reg_options.joystick_mode));
    // Ending the program in the middle of a gesture frees the pointer too.
    os_at_exit(mouse_gesture_release);
}
