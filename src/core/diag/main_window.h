// The main window: its handle and title, the chain of message handlers its window procedure calls,
// and the message pump.
//
// Every subsystem that needs the main window's messages (the window handler, painting, input, window
// geometry, movies, the debugger link, ...) adds a handler to the chain; the window procedure offers
// every message to every handler in the order they were added.
//
// Main thread only, except main_window and main_window_title, which any thread may call (a box raised
// off the main thread needs the caption).
#pragma once
#include <cstdint>
#include <string>

#include "platform/os_window.h"

// Stores / returns the main window (0 until start-up stores it).
void main_window_set(os_window window);
os_window main_window();
// The main window's current title, at most 259 bytes, cut at a character boundary: the caption of
// every box. Off the main thread: the title the main thread saw last.
std::string main_window_title();

// A handler returns nonzero when it has handled the message; it sets the procedure's result for the
// message with msg_handler_result.
using msg_handler = int (*)(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
constexpr int msg_handler_slots = 256;

// 0 when added at the end of the chain; 1 when it is in the chain already or all 256 slots are used
// (nothing changes).
int msg_handler_add(msg_handler handler);
// 0 when removed (the later handlers move up one slot, so their order is kept); 1 when not found.
int msg_handler_remove(msg_handler handler);
// The handler's slot in the chain (0 is called first), -1 when it is not in it.
int msg_handler_slot(msg_handler handler);
// Sets the result that main_window_proc returns for the message being dispatched.
void msg_handler_result(intptr_t value);

// The main window's procedure. OS_MSG_DESTROY posts the quit message with code 0 and returns 1
// without any handler seeing it. Any other message goes to every handler in slot order, the result
// word cleared before each; when one or more report handling, the result word as the last of them
// left it is returned, otherwise os_default_window_proc's result.
// Handlers may add and remove handlers (themselves too) while a message is being dispatched: every
// handler that is in the chain when its turn comes is called once, none is skipped, and one removed
// before its turn is not called.
intptr_t main_window_proc(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// Dispatches every pending message; returns how many. A quit message ends the program at once through
// os_exit with the code it carries (-1 stays -1).
int pump_messages();
