// System requests: the one user action (a menu command, a function key, the close box, a screen-mode
// switch) waiting for the scripts, and the system-menu sections scripts open around their own menus.
//
// Codes: 1 load, 2 load by name, 3 save, 4 save as, 5 quick load, 6 quick save, 91 F11 in a packaged
// run, 92 full screen, 93 window, 94 wide mode toggled, 95 close, 96 next choice, 97 previous choice,
// 98 help, 99 settings. One request waits at a time, a newer post replacing it; the main loop
// dispatches it once a pass (after the message pump) as a script event with a fixed key, or as a
// native save or load. While a section is open nothing is dispatched, and a request other than the
// section's own only raises the notify event.
//
// A section's hit areas: sysmenu_begin sets the calling thread's hit areas aside, so the system menu
// registers its own; sysmenu_end frees those and gives the thread its own back. The set-aside areas
// stay with the thread that opened the section and go with it when it ends. A second sysmenu_begin
// before the end keeps the areas set aside first.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <span>

#include "core/vm/builtin.h"

// The keys of the request events and of the notify event.
constexpr uint32_t request_event_load = 0xAAF02220;
constexpr uint32_t request_event_save = 0x7CE76169;
constexpr uint32_t request_event_f11 = 0x5399D3AF;
constexpr uint32_t request_event_full_screen = 0x57B19BF8;
constexpr uint32_t request_event_window = 0xAD050BFF;
constexpr uint32_t request_event_wide_mode = 0xEDF9F4F1;
constexpr uint32_t request_event_close = 0x4A6BF175;
constexpr uint32_t request_event_next_choice = 0x5CF65741;
constexpr uint32_t request_event_previous_choice = 0x2BF167D7;
constexpr uint32_t request_event_help = 0xCA908215;
constexpr uint32_t request_event_settings = 0x24B05F59;
constexpr uint32_t request_event_notify = 0x42629F01;

// The section code of a section opened while no request was being handled.
constexpr int32_t sysmenu_without_request = 9999;

// 0 when the code is the open section's own request; otherwise marks a request as accepted (the
// notify event is raised once while a section is open) and gives 1. Callers post only after a 1.
int system_request_can_post(int32_t code);
// Closes any movie, then makes the code pending: 92 to 95 always, any other code only while script
// input is not disabled (it is not while a request is being handled).
void system_request_post(int32_t code);
// Both together: the way a command or a key asks for a request.
void system_request_ask(int32_t code);
// Raises the notify event when a request was accepted while a section is open; clears the mark.
void system_request_notify();
// Dispatches the pending request unless a section is open; true when a load is now pending.
bool system_request_dispatch();
// Forgets the pending request and the notify mark (a direction key or a left click).
void system_request_clear();
// The request being handled (0: none).
int32_t system_request_current();
int32_t system_request_pending_code();
// The open section's code (0: none).
int32_t sysmenu_section_code();
// Whether a save can be made now (F2 and the menu refresh).
bool save_possible();

// Every script reset: the section, the requests, the notify mark and the save switches.
void system_requests_reset();
// A slot load from a script closes the section too: the section and the current request go, and
// the calling thread's set-aside hit areas are freed instead of given back.
void sysmenu_close_for_load();

// sysmenu_begin and sysmenu_end.
std::span<const builtin_entry> system_request_builtins();

// Everything back to the start (tests).
void system_requests_state_clear();
