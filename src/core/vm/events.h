// Script events: a script registers one of its functions for an event name, and when the engine or
// another script raises that event, the function is called with the event's arguments inside the
// thread that registered it, on top of whatever that thread is doing, the next time it runs.
//
// A registration belongs to its owner thread and goes when that thread is cleared or freed, when its
// event is raised after the owner has gone, or at a reset, unless it is protected (everything the
// start-up function registered) or removal is deferred (while the start-up function runs).
#pragma once
#include <cstdint>
#include <span>

#include "core/vm/builtin.h"

// The event keys the engine raises (crc32 of names the scripts use).
constexpr uint32_t start_event = 0x38579896;  // before each start and after each load: 3 arguments

// Registers the function (resolved now by find_function) for the key, owned by the current thread:
// at the head or the tail of the list.
void event_add_first(uint32_t key, uint32_t function_hash);
void event_add_last(uint32_t key, uint32_t function_hash);
// Removes the current thread's registrations of the key and function.
void event_remove(uint32_t key, uint32_t function_hash);
// Removes every registration of that owner.
void event_remove_thread(int32_t owner);
// Removes every registration that is not protected (at a reset).
void event_remove_unprotected();
// Protects every current registration: it is never removed.
void event_protect_all();
// While set, no registration is removed by any path.
void event_defer_removal(int flag);

// Raises the event with the top n entries of the current stack as arguments (they leave the stack;
// with push, int 0 is pushed in their place as the sending built-in's result). Every registration of
// the key whose owner lives gets a frame on its owner running the handler with the arguments, first
// argument on top; a registration whose owner has gone is removed.
void event_send(uint32_t key, int n, bool push);
// The same, but every registration of the key runs in the given thread, whoever registered it; no
// registration is removed. A thread id that no thread has sends nothing.
void event_send_to_thread(uint32_t key, int32_t thread_id, int n, bool push);

// Registrations, for tests and the development aids.
struct event_registration_info {
    int32_t owner;
    bool is_protected;
    uint32_t key;
    uint32_t handler;
};
int event_registration_count();
event_registration_info event_registration_at(int index);  // in list order, head first
// Forgets every registration and the defer flag (tests).
void event_clear_all();

// The built-ins: event_add_last, event_add_first, event_remove, send_event, send_event_thread, call,
// load_library, call_func, call_func_name, goto_file, goto_func.
std::span<const builtin_entry> event_builtins();
