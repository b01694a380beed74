// Mouse gestures: between mouse_event_start and mouse_event_end a handler of its own watches the
// buttons, and mouse_event_poll reports press, click, double click, drag start, drag, drop and cancel
// to script callbacks. A click is reported once 250 ms have passed since the press without a second
// press; a drag starts after 8 pixels of movement or 250 ms of holding. Pressing the other button
// while one drags cancels the drag.
//
// While a button is held the pointer is captured and clipped to the game area; the capture and clip
// go when the button is released, at mouse_event_end, on focus loss, before any box or dialog and at
// exit, so the pointer is never left trapped.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <span>

#include "core/vm/builtin.h"
#include "platform/os_window.h"

int mouse_gesture_handler(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Releases the capture and the clip.
void mouse_gesture_release();

std::span<const builtin_entry> mouse_gesture_builtins();
void mouse_gestures_state_clear();
