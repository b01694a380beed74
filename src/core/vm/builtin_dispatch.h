// The built-in dispatcher: every registered built-in by its id, and the calling convention around it.
//
// A call (opcodes 0x834 and 0x835: u32 id, i16 argc) finds the handler by binary search over the
// sorted ids of all registered tables and runs it. Afterwards:
//   - a self-tidying handler has removed its arguments and left its result itself: nothing more;
//   - a handler that returned nonzero waits: the stop code becomes 1, the calling frame's ip moves back
//     8 bytes onto the call, and the arguments stay for the next pass (anything it pushed is dropped);
//   - otherwise the arguments are replaced by the result (builtin_pop_args). A handler that pushed
//     nothing gets int 0 pushed as its result first.
// An id that no handler answers is reported ("組み込み関数[%08X]は定義されていません") and stands as
// a handler that pushed nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/vm/builtin.h"

// The length of a built-in call instruction: opcode, id and argc.
constexpr uint32_t builtin_call_length = 8;

// Runs the built-in call whose operands start at the current frame's ip (id and argc are read there and
// the ip moves past them). discard: opcode 0x835.
void builtin_dispatch(bool discard);
// The same with the operands already read; the current frame's ip is the address after them.
void builtin_invoke(uint32_t id, int32_t argc, bool discard);

// Removes a built-in's arguments from the current stack: with discard every entry from end - 1 down
// to first is released and sp becomes first; otherwise the entries from end - 2 down to first are
// released, the entry at end - 1 (the result) moves to first and sp becomes first + 1 (int 0 stands in
// when there is no entry above first).
void builtin_pop_args(uint32_t first, uint32_t end, bool discard);

// The handler of an id; null for none.
const builtin_entry* builtin_find(uint32_t id);
// Registered built-ins, and each one by position in ascending id order.
std::size_t builtin_count();
const builtin_entry& builtin_at(std::size_t index);
// Forgets every registration (tests).
void builtin_index_clear();
