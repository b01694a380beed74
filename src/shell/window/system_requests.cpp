// The pending and current system request, the system-menu section and their dispatch.
#include "shell/window/system_requests.h"

#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/config/registry.h"
#include "core/vm/events.h"
#include "core/vm/main_loop.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "media/movie/movie_player.h"
#include "shell/input/hit_areas.h"
#include "shell/input/input_state.h"
#include "shell/save/save_dialogs.h"
#include "shell/save/save_file.h"
#include "shell/save/save_slots.h"

using namespace builtins;

namespace {

int32_t pending = 0;
int32_t current = 0;
int32_t section = 0;
// Set even when no section is open; system_request_notify then drops it without sending an event.
bool notify_mark = false;

// Input stays allowed while a request is being handled.
void set_current(int32_t code) {
    current = code;
    input_state.request_handling = code != 0 ? 1 : 0;
}

struct request_event {
    int32_t code;
    uint32_t key;
};

// Codes 2, 4, 5 and 6 have no entry because act_on serves them natively and returns before it
// searches this table.
constexpr request_event request_events[] = {
    {1, request_event_load},        {3, request_event_save},
    {91, request_event_f11},        {92, request_event_full_screen},
    {93, request_event_window},     {94, request_event_wide_mode},
    {95, request_event_close},      {96, request_event_next_choice},
    {97, request_event_previous_choice}, {98, request_event_help},
    {99, request_event_settings},
};

// Acts on a request; the native loads give nonzero when a load is now pending.
int act_on(int32_t code) {
    switch (code) {
        case 2: return load_by_name();
        case 4: save_as(); return 0;
        case 5: return quick_load();
        case 6: quick_save(); return 0;
        case 94:
            // The setting must be on the value stack before the event goes out, and this is the
            // one request event sent with 1 instead of 0 as its second argument.
            vm_push_int(reg_value_int(reg_value::WideMode));
            event_send(request_event_wide_mode, 1, false);
            return 0;
        default: break;
    }
    for (const request_event& e : request_events)
        if (e.code == code) event_send(e.key, 0, false);
    return 0;
}

int b_sysmenu_begin(const builtin_call&) {
    // The section code has to be taken before set_current clears the request. With request 99
    // being handled the section becomes 99, so asking for 99 again is refused; with none it
    // becomes 9999, which is nonzero and so still holds back dispatch.
    section = current != 0 ? current : sysmenu_without_request;
    set_current(0);
    pending = 0;
    notify_mark = false;
    movie_window_hide();
    hit_areas_set_aside(current_thread);
    return result(0);
}

int b_sysmenu_end(const builtin_call&) {
    section = 0;
    movie_window_show();
    set_current(0);
    hit_areas_give_back(current_thread);
    return result(0);
}

constexpr std::array table = {
    builtin("sysmenu_begin", b_sysmenu_begin),
    builtin("sysmenu_end", b_sysmenu_end),
};
static_assert(names_unique(table));

}  // namespace

int system_request_can_post(int32_t code) {
    if (code == section) return 0;
    notify_mark = true;
    return 1;
}

void system_request_post(int32_t code) {
    // The movie closes before the input check, so a code that is then refused still ends the
    // movie. A refused code leaves an earlier pending one in place.
    main_loop_hooks.movie_close();
    bool always = code >= 92 && code <= 95;
    if (always || input_allowed()) pending = code;
}

void system_request_ask(int32_t code) {
    if (system_request_can_post(code)) system_request_post(code);
}

void system_request_notify() {
    if (notify_mark && section != 0) event_send(request_event_notify, 0, false);
    notify_mark = false;
}

bool system_request_dispatch() {
    // A request posted during a section stays pending, since sysmenu_end does not clear it, and
    // goes out on the first dispatch after the section closes.
    if (section != 0 || pending == 0) return false;
    int32_t code = pending;
    int outcome = act_on(code);
    set_current(code);
    // Cleared only after act_on, so a request posted while it runs is dropped too.
    pending = 0;
    return (code == 2 || code == 5) && outcome != 0;
}

void system_request_clear() {
    pending = 0;
    notify_mark = false;
}

int32_t system_request_current() { return current; }
int32_t system_request_pending_code() { return pending; }
int32_t sysmenu_section_code() { return section; }

bool save_possible() { return save_possible_now(); }

void system_requests_reset() {
    section = 0;
    notify_mark = false;
    pending = 0;
    set_current(0);
    save_switches_clear();
}

// Unlike sysmenu_end, this leaves the movie window as it is. A pending request is also kept.
void sysmenu_close_for_load() {
    section = 0;
    set_current(0);
    if (current_thread) hit_areas_drop_set_aside(current_thread);
}

std::span<const builtin_entry> system_request_builtins() { return table; }

// Differs from system_requests_reset in leaving the save switches alone.
void system_requests_state_clear() {
    section = 0;
    notify_mark = false;
    pending = 0;
    set_current(0);
}
