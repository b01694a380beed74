// Superinstructions.
//
// When a code range is installed, the opcode word of the first instruction of a few common sequences
// is rewritten to a fused code, which the run loop executes as the whole sequence with one dispatch.
// Only that word changes: the operands, the instructions after it, the file's layout, jump targets and
// saved instruction pointers all stay as they were, and a jump to the second instruction of a sequence
// runs the original instructions from there. A fused case checks what the fast paths of its
// instructions check, and on any doubt goes on in the first instruction's own case, so that bad code
// faults at the same address with the same report as unfused code.
//
// A range is rewritten only when its code decodes from its first byte to its last as instructions of
// opcode_table, and every target the code names (jumps, tables, click, break and return targets,
// call caches, function entries and the entry) is the start of one of those instructions; otherwise
// it runs as loaded. A fused code is run as one only where it was written: anywhere else (a file's
// own word that holds one) it is no opcode, as it always was. code_original_u16 gives the word as the file had it, for everything that shows
// or reads the code rather than running it.
#pragma once
#include <cstdint>
#include <span>

#include "core/vm/opcodes.h"
#include "core/vm/value.h"

struct code_range;

// Whether installs rewrite code: on, but for tests and the fuzz target comparing both ways.
extern bool vm_code_fusion;

// The operators a fused sequence may carry, by their index within a fused family.
inline constexpr op fused_compares[] = {op::lt, op::le, op::gt, op::ge, op::eq, op::ne};
inline constexpr op fused_arith[] = {op::add, op::sub, op::mul, op::div,  op::mod,
                                     op::and_, op::or_, op::xor_, op::shl, op::shr};

// The fused codes (none of them an opcode; code 0xFFFF, the fetch past the end, stays none):
//   cmp_jump + k     load int local; push n; fused_compares[k]; jf
//   cmp_jt + k       load int local; push n; fused_compares[k]; jt
//   local_imm + k    load int local; push n; fused_arith[k]
//   op_set + k       fused_arith[k]; set_pop int local
//   local_step + k   load int local; push n; add (k 0) or sub (k 1); set_pop int local
//   concat_store     load string local; load string local; adds; sets_pop string local
//   load_ret         load int local; ret
//   push_op + k      push n; fused_arith[k]
//   local_set        load int local; set_pop int variable (a local, system or save one)
//   jump             jmp, alone, whose target lies inside the code
//   load_imm + k     load int local; load int local; push n; fused_arith[k]
//   imm_call + k     load int local; push n; add (k 0) or sub (k 1); call or call_pop
//   op_ret + k       fused_arith[k]; ret
constexpr uint16_t fused_cmp_jump = 0xFE00;
constexpr uint16_t fused_cmp_jt = 0xFE08;
constexpr uint16_t fused_local_imm = 0xFE10;
constexpr uint16_t fused_op_set = 0xFE20;
constexpr uint16_t fused_local_step = 0xFE30;
constexpr uint16_t fused_concat_store = 0xFE38;
constexpr uint16_t fused_load_ret = 0xFE39;
constexpr uint16_t fused_push_op = 0xFE40;
constexpr uint16_t fused_local_set = 0xFE3A;
constexpr uint16_t fused_jump = 0xFE3B;
constexpr uint16_t fused_imm_call = 0xFE3C;
constexpr uint16_t fused_load_imm = 0xFE50;
constexpr uint16_t fused_op_ret = 0xFE60;

// The flag words the fused sequences take: a plain int or string local.
constexpr uint16_t fused_int_local = var_flags(0, 0, scope_local, type_int, 0);
constexpr uint16_t fused_string_local = var_flags(0, 0, scope_local, type_string, 0);

// What code_range::fused_map holds for a code byte, as flags: a fused code written there; a function
// entry whose argument check installing found well formed (its type bytes valid and inside the code),
// so that a call into it compares only the argument count and types; the start of an instruction of
// a range that was rewritten. From such a start the run loop follows the code as it decoded, meets
// fused codes only where they were written, and so runs them without looking here.
constexpr uint8_t fused_map_site = 1;
constexpr uint8_t fused_map_checked_entry = 2;
constexpr uint8_t fused_map_start = 4;

// The opcode a fused code stands in for (its sequence's first instruction); the code itself for any
// other.
uint16_t fused_head_opcode(uint16_t code);

// Rewrites the range's code as above (when vm_code_fusion is on) and records where, with the function
// entries whose argument check is well formed. entries are the function entries and the entry
// offset, as offsets into the code.
void code_fuse(code_range& range, std::span<const uint32_t> entries);

// The 16-bit word at offset as it was loaded (the code unchanged by fusion); offset + 2 <= size.
uint16_t code_original_u16(const code_range& range, uint32_t offset);
