#include "core/vm/skip_state.h"

#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/vm/interpreter.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "platform/os_keys.h"
#include "platform/sjis.h"

namespace {

constexpr int button_decide = 130;
constexpr int button_cancel = 131;
constexpr int button_skip = 136;

bool no_caps() { return false; }
bool nothing_held(int) { return false; }
void no_caps_force(int) {}
void no_inject() {}

constexpr skip_hook_table fallbacks = {
    .capslock_skip_on = no_caps,
    .capslock_skip_all_on = no_caps,
    .key_pressed = nothing_held,
    .capslock_force = no_caps_force,
    .skip_button_inject = no_inject,
};

// The flags of the four skip kinds at once.
void set_kinds(int32_t force, int32_t read, int32_t unread, int32_t fast) {
    skip_state.force_skip = force;
    skip_state.read_skip = read;
    skip_state.unread_skip = unread;
    skip_state.fast_skip = fast;
}

// The preferred skip: read skip when the preference says so, else force skip.
void set_preferred() {
    int32_t read = skip_state.fast_mode_already_read ? 1 : 0;
    set_kinds(1 - read, read, 0, 0);
}

// Cancel held during CapsLock skip: the pending presses go, read skip ends and CapsLock is switched off.
void end_capslock_skip() {
    main_loop_hooks.key_take(button_cancel);
    main_loop_hooks.key_take(button_decide);
    main_loop_hooks.key_take(button_skip);
    skip_state.read_skip = 0;
    skip_hooks.capslock_force(0);
    pump_messages();
}

// --- The line opcode's side.

void set_line_read(int read) { skip_state.line_already_read = read; }

bool skip_to_other_script(const script_object* object) {
    if (skip_state.skip_to_script.empty()) return false;
    return !object || !sjis_iequal(object->name, skip_state.skip_to_script);
}

void skip_suspend_clear() { skip_state.skip_suspend = 0; }
void skip_to_script_clear() { skip_state.skip_to_script.clear(); }
bool text_skipping() { return is_skipping(); }
bool fast_skipping() { return is_fast_skip(); }

// --- Built-ins.

using namespace builtins;

int b_is_skipping(const builtin_call&) {
    vm_push_int(is_skipping() ? 1 : 0);
    return 0;
}
int b_skip_is_fast(const builtin_call&) {
    vm_push_int(skip_state.fast_skip);
    return 0;
}
int b_line_is_read(const builtin_call&) {
    vm_push_int(skip_state.line_already_read);
    return 0;
}
int b_skip_suspend(const builtin_call&) {
    vm_push_int(skip_state.skip_suspend == 0 ? 1 : 0);
    skip_state.skip_suspend += 1;
    return 0;
}
int b_skip_resume(const builtin_call&) {
    skip_state.skip_suspend = 0;
    vm_push_int(0);
    return 0;
}
int b_skip_unread_allow(const builtin_call& call) {
    skip_state.unread_skip_allowed = arg_int(call, 1);
    vm_push_int(0);
    return 0;
}
int b_skip_to_script(const builtin_call& call) {
    skip_state.skip_to_script = sjis_upper(arg_text(call, 1));
    vm_push_int(0);
    return 0;
}
int b_next_choice_enable(const builtin_call&) {
    skip_state.next_choice_available = 1;
    main_loop_hooks.menu_update_checks();
    vm_push_int(0);
    return 0;
}
int b_prev_choice_enable(const builtin_call&) {
    skip_state.prev_choice_available = 1;
    main_loop_hooks.menu_update_checks();
    vm_push_int(0);
    return 0;
}
int b_next_choice_take(const builtin_call&) {
    int32_t old = skip_state.next_choice_available;
    skip_state.next_choice_available = 0;
    main_loop_hooks.menu_update_checks();
    vm_push_int(old);
    return 0;
}
int b_prev_choice_take(const builtin_call&) {
    int32_t old = skip_state.prev_choice_available;
    skip_state.prev_choice_available = 0;
    main_loop_hooks.menu_update_checks();
    vm_push_int(old);
    return 0;
}
int b_skip_get_flags(const builtin_call&) {
    if (skip_hooks.key_pressed(OS_VK_CONTROL)) vm_push_int(0);
    else vm_push_int(skip_state.force_skip + 2 * skip_state.read_skip + 4 * skip_state.unread_skip);
    return 0;
}
int b_skip_set_flags(const builtin_call& call) {
    int32_t bits = arg_int(call, 1);
    skip_state.force_skip = bits & 1;
    skip_state.read_skip = (bits >> 1) & 1;
    skip_state.unread_skip = (bits >> 2) & 1;
    vm_push_int(0);
    return 0;
}
int b_skip_off(const builtin_call&) {
    skip_off();
    vm_push_int(0);
    return 0;
}
int b_fast_skip_take(const builtin_call&) {
    int32_t old = skip_state.fast_skip;
    if (old) set_kinds(0, 0, 0, 0);
    vm_push_int(old);
    return 0;
}
int b_skip_unread(const builtin_call&) {
    set_kinds(0, 0, 1, 0);
    vm_push_int(0);
    return 0;
}
int b_skip_default(const builtin_call&) {
    set_preferred();
    vm_push_int(0);
    return 0;
}
int b_skip_read(const builtin_call&) {
    set_kinds(0, 1, 0, 0);
    vm_push_int(0);
    return 0;
}
int b_skip_force(const builtin_call&) {
    set_kinds(1, 0, 0, 0);
    vm_push_int(0);
    return 0;
}
int b_skip_to_next_choice(const builtin_call&) {
    if (skip_state.next_choice_available) {
        skip_hooks.skip_button_inject();
        set_kinds(1, 0, 0, 1);
    }
    vm_push_int(0);
    return 0;
}
int b_fast_mode_ar_set(const builtin_call& call) {
    set_fast_mode_already_read(arg_int(call, 1));
    vm_push_int(0);
    return 0;
}

constexpr std::array table = {
    builtin("is_skipping", b_is_skipping),
    builtin("skip_is_fast", b_skip_is_fast),
    builtin("line_is_read", b_line_is_read),
    builtin("skip_suspend", b_skip_suspend),
    builtin("skip_resume", b_skip_resume),
    builtin("skip_unread_allow", b_skip_unread_allow),
    builtin("skip_to_script", b_skip_to_script),
    builtin("next_choice_enable", b_next_choice_enable),
    builtin("prev_choice_enable", b_prev_choice_enable),
    builtin("next_choice_take", b_next_choice_take),
    builtin("prev_choice_take", b_prev_choice_take),
    builtin("skip_get_flags", b_skip_get_flags),
    builtin("skip_set_flags", b_skip_set_flags),
    builtin("skip_off", b_skip_off),
    builtin("fast_skip_take", b_fast_skip_take),
    builtin("skip_unread", b_skip_unread),
    builtin("skip_default", b_skip_default),
    builtin("skip_read", b_skip_read),
    builtin("skip_force", b_skip_force),
    builtin("skip_to_next_choice", b_skip_to_next_choice),
    builtin("fast_mode_ar_set", b_fast_mode_ar_set),
};
static_assert(names_unique(table));

}  // namespace

skip_state_record skip_state{};
skip_hook_table skip_hooks = fallbacks;

void skip_hooks_reset() { skip_hooks = fallbacks; }

bool is_skipping() {
    if (skip_state.skip_suspend != 0) return false;
    if (skip_state.force_skip || skip_state.fast_skip) return true;
    bool caps = skip_hooks.capslock_skip_on();
    if (caps || skip_state.read_skip) {
        if (!skip_state.line_already_read) {
            skip_state.read_skip = 0;
            return false;
        }
        if (!caps) return true;
        if (!skip_hooks.key_pressed(button_cancel)) return true;
        end_capslock_skip();
        return false;
    }
    return (skip_hooks.capslock_skip_all_on() || skip_state.unread_skip) && skip_state.unread_skip_allowed;
}

bool is_unread_skip_requested() {
    if (skip_hooks.capslock_skip_all_on()) return true;
    return skip_state.unread_skip != 0;
}

bool is_fast_skip() { return skip_state.fast_skip != 0; }
int32_t is_line_read() { return skip_state.line_already_read; }
void mark_line_read() { skip_state.line_already_read = 1; }
int32_t next_choice_available() { return skip_state.next_choice_available; }
int32_t prev_choice_available() { return skip_state.prev_choice_available; }

void clear_skip_state() {
    set_kinds(0, 0, 0, 0);
    skip_state.line_already_read = 0;
    skip_state.next_choice_available = 0;
    skip_state.prev_choice_available = 0;
}

void set_skip_state(int32_t command) {
    skip_state.fast_skip = 0;
    switch (command) {
    case 0:
    case 7: set_kinds(0, 0, 0, 0); break;
    case 1: set_preferred(); break;
    case 2: set_kinds(0, 1, 0, 0); break;
    case 3: set_kinds(0, 0, 1, 0); break;
    case 4: set_kinds(1, 0, 0, 0); break;
    case 5:
        if (env_tolumenu()) set_preferred();
        else set_kinds(1, 0, 0, 0);
        break;
    case 6: set_kinds(1, 0, 0, 1); break;
    case 8: set_kinds(0, 0, skip_state.unread_skip, 0); break;
    default: break;
    }
}

void set_fast_mode_already_read(int32_t flag) {
    skip_state.fast_mode_already_read = flag;
    reg_write_int(reg_global_name(), reg_local_name(), "FastModeFlg_AR", flag);
}

int32_t get_fast_mode_already_read() { return skip_state.fast_mode_already_read; }

void skip_off() { set_kinds(0, 0, 0, 0); }

std::span<const builtin_entry> skip_builtins() { return table; }

void skip_state_install() {
    main_loop_hooks.text_skipping = text_skipping;
    main_loop_hooks.fast_skip = fast_skipping;
    main_loop_hooks.skip_suspend_clear = skip_suspend_clear;
    main_loop_hooks.skip_to_script_clear = skip_to_script_clear;
    main_loop_hooks.skip_state_clear = clear_skip_state;
    line_hooks.set_line_read = set_line_read;
    line_hooks.skip_to_other_script = skip_to_other_script;
    general_builtin_hooks.skip_off = skip_off;
    general_builtin_hooks.fast_mode_already_read_set = set_fast_mode_already_read;
    skip_state.fast_mode_already_read =
        reg_read_int(reg_global_name(), reg_local_name(), "FastModeFlg_AR", skip_state.fast_mode_already_read);
}

void skip_state_clear_all() { skip_state = skip_state_record{}; }
