// The message step: the script's text opcodes and the laying out of the pending text, one line of the
// message window per run, with the events the script's handlers wait, click and animate on.
#pragma once
#include <cstdint>
#include <string>

// The script events of the message window.
constexpr uint32_t message_event_open = 0xF7A4C8D8;    // a, b
constexpr uint32_t message_event_close = 0x0D9B7F0E;   // a, b
constexpr uint32_t message_event_name = 0x44A4FF72;    // the speaker's name
constexpr uint32_t message_event_line = 0x47BB540C;    // page, x, y, width, height, no_wait
constexpr uint32_t message_event_unread = 0x1A95282E;  // fast skip reached an unread line

// Text opcode: the operand's text (up to its NUL, within length bytes) joins the pending text.
void text_literal_op(const char* bytes, uint16_t length);
// Escape opcode: builds the escape of the operand's letter from the values on the stack (which it
// removes) and runs it; "d" appends a formatted value to the pending text instead.
void text_control_op(const char* operand, uint16_t length);
// One message step; 1 when it moved the current frame's code position back by instruction_length to
// run again, 0 when the pending text is used up.
int message(uint32_t instruction_length);
// Cuts the first n bytes (at most 2047) from pending and raises the name event with them.
void text_speaker_name(std::string& pending, std::size_t n);
// Raises the open event with (a, b) when the window is closed and no replay runs; the window is open
// afterwards in any case.
void message_window_request_open(int32_t a, int32_t b);
