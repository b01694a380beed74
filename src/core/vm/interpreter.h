// The bytecode interpreter.
//
// vm_run executes the current thread from the instruction pointer of its current call frame until the
// stop code is set: a built-in that waits, a return from the thread's bottom frame, a built-in that
// ends the thread or asks for a load. The main loop makes each thread current in turn and calls vm_run
// once per pass. Operators work in place on the top entries of the thread's value stack; variable
// operands find their variable through its index hint, which is rewritten in the loaded code, and a
// script call stores the resolved function address in its cache operand.
//
// Installs rewrite the first opcode word of a few common sequences into a fused code (fusion.h); the
// run loop runs such a sequence as one step, and exactly as its instructions would run one by one.
// A script call into the same code, with its cache filled, and a return to it are made in the loop
// itself; a function that opens with an argument check its arguments pass skips it there.
//
// While an exit signal waits to be handed to the message pump (os_exit_requested), the turn also ends
// at the next backward jump or script call (stop code 4), so a script that loops without waiting
// still lets the main loop reach the pump that takes the program to its orderly end.
//
// Bad code never takes the engine down. Every operand is read through a check against the code range
// that holds the instruction, and the following are faults:
//   - an instruction or operand that runs past the end of its code, or an ip that lies in no code;
//   - a jump, table entry, click target, break target or return hook outside the code it lies in;
//   - a local-variable offset outside the current frame (a store must name an entry below the value
//     it stores, an element access one below its indices);
//   - an instruction that takes more stack entries than its frame holds (the frame's region starts at
//     the caller's stack top, in a thread's bottom frame at entry 1: entry 0 belongs to no frame), a
//     negative argument count, a type byte or flag-word type above 5, a
//     table of no entries, an element operation whose string/number kind differs from its array's;
//   - a concatenation whose result would be longer than string_max_length (16 MiB): a script that
//     doubles a string in a loop is stopped there instead of running the machine out of memory.
// A fault reports "コード位置[%08X]の命令を実行できません" with the instruction's address, sets the
// frame's ip to 0 and ends the thread's turn: on its next turn the frame returns at once, as an
// unwound frame does, so the faulty function is abandoned and its caller goes on.
//
// Values of the wrong kind are never taken for what they are not: a numeric operator releases a string
// or array operand and uses int 0 in its place; a string operator takes anything that is not a string
// as the empty text; a load whose variable holds an object of another type than the flag word's (or a
// number where an object is expected) reports the type error and pushes the default value of the flag
// word's type; a compound store into a variable holding an object of the wrong kind reports the same
// error and starts from the default value.
//
// Arithmetic wraps as 32-bit two's complement: INT_MIN / -1 gives INT_MIN and INT_MIN % -1 gives 0,
// shift counts are taken modulo 32, and a float that is NaN or outside the int range becomes
// 0x80000000.
#pragma once
#include <cstdint>

#include "core/hook_table.h"

struct call_frame;
struct script_object;

void vm_run();

// Reads a 16-bit operand at the current frame's ip and advances it, for built-ins with inline operands.
// Past the end of the code: the fault report, 0, and the ip unchanged.
int16_t read_code_i16();

// The message engine's side of the three text opcodes, filled by the text subsystem (the shape:
// core/hook_table.h).
struct text_hook_table {
    // text (0x840): the operand bytes (a NUL-terminated text of length bytes, the NUL included).
    // Fallback: nothing.
    void (*add_text)(const char* bytes, uint16_t length);
    // msg (0x841): one message step; instruction_length is 2. Nonzero when the step moved the current
    // frame's ip back to run again: the thread's turn then ends (stop code 4 unless the step set one).
    // Fallback: 0, the text goes by.
    int (*message_step)(uint32_t instruction_length);
    // escape (0x842): the operand bytes (the letter, possibly more text, a NUL). The escape takes its
    // values from the stack itself. Fallback: nothing.
    void (*control_escape)(const char* operand, uint16_t length);
};
inline constexpr text_hook_table text_hooks_fallbacks = {
    .add_text = hook_nothing<void, const char*, uint16_t>,
    .message_step = hook_nothing<int, uint32_t>,
    .control_escape = hook_nothing<void, const char*, uint16_t>,
};
inline constexpr std::array text_hooks_members = {"add_text", "message_step", "control_escape"};
static_assert(hook_members_match<text_hook_table>(text_hooks_members));
extern text_hook_table text_hooks;
void text_hooks_reset();

// The line opcode's call into the debugger link. Before it, the main thread tests and sets the line's
// read mark in its frame's record (read_mark_line) and the skip state takes the line's read flag.
struct line_hook_table {
    // The debugger's line step, while a debugger is attached (devtools). Fallback: nothing.
    void (*debugger_line)(int32_t line);
};
inline constexpr line_hook_table line_hooks_fallbacks = {
    .debugger_line = hook_nothing<void, int32_t>,
};
inline constexpr std::array line_hooks_members = {"debugger_line"};
static_assert(hook_members_match<line_hook_table>(line_hooks_members));
extern line_hook_table line_hooks;
void line_hooks_reset();

// Compares two texts ignoring letter case: single-byte letters fold to upper case, and so do the
// full-width Latin, Greek and Cyrillic letters and the small Roman numerals of code page 932. Ordered
// by the folded character codes (a double-byte character is lead * 256 + trail). <0, 0 or >0.
int vm_string_compare(const char* a, const char* b);

// The fuzz build bounds a run: each instruction costs one step, and a run that uses up the budget ends
// the thread's turn as a yield.
#ifdef BRIVEL_VM_STEP_LIMIT
extern int64_t vm_step_budget;
#endif
