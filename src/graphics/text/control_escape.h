// Control escapes: the short text commands of the message window (colour, font, cursor, new line,
// wait, clear, script events, voices), run by run_text_escape and recorded in the backlog.
//
//     byte 0          the command letter
//     bytes 1 ...     numeric operand k (k = 1 ... 6) at 1 + 10(k - 1): "0x%08x", ten characters
//     f               the face name from byte 41, after four numeric operands
//     v               one digit at byte 1, the voice file name from byte 2
//     x               the event's text from byte 1
//
// An escape ends at its NUL and nothing after it is read: a digit beyond it, or one that is no hex
// digit, reads as 0; a face, file or text beyond it is empty.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/hook_table.h"

// The script events the escapes raise.
constexpr uint32_t escape_event_new_line = 0x04AE36BD;       // n, N
constexpr uint32_t escape_event_page = 0x20CE505D;           // p
constexpr uint32_t escape_event_replayed_page = 0x7EE67053;  // P
constexpr uint32_t escape_event_clear = 0x93B38A0B;          // w
constexpr uint32_t escape_event_script = 0xD3CA70E5;         // g: its operands that are not -99
constexpr uint32_t escape_event_text = 0xEC771B85;           // x: its text

// Numeric operand k (1 ... 6) of an escape.
int32_t escape_hex_value(std::string_view escape, int k);
// "0x%08x" of v, as the escape builders write an operand.
std::string escape_hex(int32_t v);

// Runs one escape: from_script 1 for the script's text and built-ins, 0 for an escape a backlog
// replay runs again. While a replay runs the script's own escapes are ignored; otherwise the escape is
// recorded (unless recording is suspended) and then changes the console and raises its event.
void run_text_escape(std::string_view escape, int from_script);

// What the escapes need of later subsystems (the shape: core/hook_table.h).
struct text_escape_hook_table {
    // voice_slot_play(file, n, from_script, male, voice_skip): starts the voice of a "v" escape
    // (sound). Fallback: nothing.
    void (*voice_slot_play)(const char* file, int32_t n, int32_t from_script, int32_t male, int32_t voice_skip);
    // The development title shows the current page (devtools). Fallback: nothing.
    void (*title_update)();
    // Appends to the development text trace, and starts it again (devtools). Fallbacks: nothing.
    void (*trace_append)(const char* text);
    void (*trace_restart)();
};
inline constexpr text_escape_hook_table text_escape_hooks_fallbacks = {
    .voice_slot_play = hook_nothing<void, const char*, int32_t, int32_t, int32_t, int32_t>,
    .title_update = hook_nothing<void>,
    .trace_append = hook_nothing<void, const char*>,
    .trace_restart = hook_nothing<void>,
};
inline constexpr std::array text_escape_hooks_members = {"voice_slot_play", "title_update", "trace_append",
                                                         "trace_restart"};
static_assert(hook_members_match<text_escape_hook_table>(text_escape_hooks_members));
extern text_escape_hook_table text_escape_hooks;
void text_escape_hooks_reset();
