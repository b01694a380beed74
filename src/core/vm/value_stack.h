// The value stack of a script thread: its locals, the arguments and results of calls, and the operands
// of the interpreter. Each thread owns one; the current call frame owns sp, the index of the first free
// entry (the entry below sp is the top). The vm_ operations act on the stack and sp that the thread code
// made current with vm_set_active_stack.
//
// After every push the stack keeps at least eight free entries above the top: when sp reaches
// capacity - 8 it grows by 256 entries. A grown stack may move, so the pointer vm_top returns, and any
// pointer into the stack, is invalidated by the next push.
#pragma once

#include <cstdint>
#include <string>

#include "core/vm/value.h"

struct value_stack {
    value_slot* slots;  // mem_alloc block of capacity entries
    uint32_t capacity;
};

constexpr uint32_t value_stack_initial_capacity = 1024;
constexpr uint32_t value_stack_growth = 256;
constexpr uint32_t value_stack_headroom = 8;

// A fresh stack: capacity 1024, entry 0 holds int 0 with scope local (the new frame's sp is 1). False,
// with no block and capacity 0, when memory ran out; such a stack must not be made current.
bool value_stack_create(value_stack* stack);
// Releases the values of entries 0 .. sp - 1 and frees the block. A stack that was current stops being so.
void value_stack_destroy(value_stack* stack, uint32_t sp);

// The stack the vm_ operations use, and the word that holds its sp (the current frame's).
struct vm_stack_binding {
    value_stack* stack;
    uint32_t* sp;
};
extern vm_stack_binding vm_current_stack;

// Makes stack and the sp word current; the thread code calls this whenever the current thread or
// frame changes.
void vm_set_active_stack(value_stack* stack, uint32_t* sp);

// The growth step, out of line. When memory runs out the stack keeps its size; should sp then reach the
// capacity, the top entry is dropped (released), so a push never writes past the block.
void vm_stack_grow();

// The entry at sp - 1 (entry 0 when sp is 0). Built-in argument k (1-based) is at vm_top() - (k - 1).
// Invalidated by the next push.
inline value_slot* vm_top() {
    uint32_t sp = *vm_current_stack.sp;
    return vm_current_stack.stack->slots + (sp - (sp != 0));
}

// Writes type, scope local and value at sp (the name_hash word is left as it was), then sp + 1 and the
// growth step. For an object handle the entry takes over the caller's reference.
inline void vm_push_bits(uint32_t type, uint32_t bits) {
    value_stack* st = vm_current_stack.stack;
    uint32_t& sp = *vm_current_stack.sp;
    value_slot& s = st->slots[sp];
    slot_set_type(s, type);
    slot_set_scope(s, scope_local);
    slot_set_bits(s, bits);
    if (++sp >= st->capacity - value_stack_headroom) vm_stack_grow();
}

inline void vm_push_int(int32_t v) { vm_push_bits(type_int, static_cast<uint32_t>(v)); }
inline void vm_push_float(float v) { vm_push_bits(type_float, std::bit_cast<uint32_t>(v)); }

// Pushes a new string with a copy of the text as type string. When memory ran out the entry holds
// handle 0, which reads as the empty string.
void vm_push_string(const char* text);

// Pushes the 16 bytes as they are: the new entry takes over the caller's reference.
inline void vm_push_value(value_slot v) {
    value_stack* st = vm_current_stack.stack;
    uint32_t& sp = *vm_current_stack.sp;
    st->slots[sp] = v;
    if (++sp >= st->capacity - value_stack_headroom) vm_stack_grow();
}

// sp - 1, then releases the value that was on top. An empty stack (sp 0) is left as it is.
inline void vm_pop() {
    uint32_t& sp = *vm_current_stack.sp;
    if (sp == 0) return;
    value_slot* s = vm_current_stack.stack->slots + --sp;
    if (type_holds_object(slot_type(*s))) value_release(s);
}

// The text of the top n values of the current stack for the debug log, the top (a built-in's first
// argument) first, each followed by one space: ints "%d", floats "%f", strings their text, arrays
// "[INT_ARRAY]", "[FIXED_ARRAY]", "[STRING_ARRAY]". Cut at 2047 bytes.
std::string format_values(int n);
