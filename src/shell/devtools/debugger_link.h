// The debugger link: a debugger program started first, the runtime started with "/DEBUG:N", the two
// talking over the link of platform/os_link.h with the messages below (numbers and records as the
// debuggers of this system know them).
//
// The runtime sends 0xA000 (attach, wparam its window), 0xA001 (detach, at exit), 0xA002 (asks for
// the breakpoints: the debugger answers with 0xA004s and 0xA003 before replying) and reports as
// COPYDATA: kind 0 stopped (72 bytes: the object's name in 0-63, the line as i32 in 68-71), kind 1 a
// value (the 16-byte value_slot), kind 2 a string's text with its NUL. The debugger sends 0xA003
// continue, 0xA004/0xA00C add/remove a breakpoint {crc32_str of the object's name, line}, 0xA005
// clear them, 0xA007/0xA008/0xA009 step over/step/step deeper, 0xA00A continue, 0xA00B end the run,
// 0xA00D pause, 0xA00E/0xA013 a variable by name hash, 0xA00F a string's text, 0xA011/0xA012 a local.
//
// Every wait is bounded by the debugger: a hang-up, or a message of ours it leaves unanswered for
// 10 s, detaches the link (no more line steps, breakpoints and steps cleared, a waiting break goes
// on). While the runtime stands at a break it answers the debugger and the window, nothing else.
//
// Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// The number after "/DEBUG:" in the command line (the 13 characters after it read as a decimal
// number; blanks before it and a "+" allowed, other text ends it); 0 when there is none, it is
// negative or it does not fit in 32 bits.
uint32_t debugger_switch_number(std::string_view command_line);

// Start-up, once the main window exists: with a nonzero "/DEBUG:" number, connects, announces the
// window, takes the breakpoints (the handshake) and pauses at the first line.
void debugger_link_open();
// The line opcode's step: breaks at a breakpoint, after a step or a pause, while attached.
void debugger_line_break(int32_t line);
// Detaches a link whose debugger hung up since (every pass of the main loop).
void debugger_link_poll();
// The link's member of the main window's handler chain.
int debugger_link_handler(uint32_t window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// The stopped report of an object at a line.
std::array<uint8_t, 72> debugger_stop_record(std::string_view object_name, int32_t line);

// What the link decides per line: whether a step or pause set earlier stops this line.
struct debugger_step_state {
    bool break_next, step_over, step_deeper;
    int32_t depth;      // the depth recorded with the step
    int32_t thread_id;  // the thread recorded with the step; -1 any thread
};
bool debugger_step_breaks(const debugger_step_state& step, int32_t thread_id, int32_t depth);

// Tests: the state, the breakpoint list and an attached link of their own.
bool debugger_attached();
int debugger_breakpoint_count();
int debugger_breakpoint_add(uint32_t key, int32_t line);
void debugger_link_detach();
void debugger_link_attach_for_test(int link);
void debugger_link_state_clear();
