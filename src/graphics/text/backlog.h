// The backlog: the history of every text shown in the message window and every escape run, kept in
// 40,000 bytes that the save file carries unchanged.
//
// The buffer is right-aligned: the newest entry ends at offset 40,000, older ones lie before it, and
// the free front is zero bytes. Appending shifts the whole buffer towards the front by the entry's
// size (the oldest bytes fall off) and writes the entry at the end.
//
//     text entry      the displayed text   NUL   u16 size = text length + 3
//     escape entry    "\"  the escape      NUL   u16 size = escape length + 4
//
// The u16 (little-endian) is the entry's last two bytes, so the buffer is walked backwards: the entry
// ending at e starts at e - size. Walking forwards, the entry at o takes strlen(o) + 3 bytes. A walk
// over a loaded backlog trusts nothing: it stops at a size below 3, at a size reaching before the
// buffer, and at an entry running past its end.
//
// Page starts, where the paging built-ins stop: the clear escape "\w" (always 5 bytes) under both
// rules, and under the page rule also an "n" escape whose entry directly follows the 5-byte "\p" or
// "\n".
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/vm/builtin.h"

constexpr int32_t backlog_size = 40000;
using backlog_bytes = std::array<uint8_t, backlog_size>;

// The live backlog, which the save code stores and restores byte for byte.
backlog_bytes& backlog_buffer();

// Whether entries are recorded now: no replay runs and recording is not suspended.
bool backlog_recording();
// A text entry / an escape entry, when recording. An entry over 40,000 bytes is not recorded.
void backlog_append(std::string_view text);
void backlog_append_escape(std::string_view escape);
// All 40,000 bytes := 0.
void backlog_clear_all();

// The walkers' rules.
enum : int32_t { backlog_page_rule = 0, backlog_window_rule = 1 };

// The page start before offset x (-1: from the end under the window rule, -2: from the end under the
// page rule; otherwise under the rule last set), or x when there is none.
int32_t backlog_prev_start(int32_t x);
// The page start after offset x, extended over the escapes that follow it, or x when there is none; -1
// gives 40,000.
int32_t backlog_next_start(int32_t x);

// An entry read forwards at offset o: its text (after the "\" for an escape) and its size; none when o
// lies outside the buffer or the entry runs past its end.
struct backlog_entry {
    bool valid;
    bool escape;
    std::string_view text;
    int32_t size;
};
backlog_entry backlog_entry_at(int32_t o);

// Keeps what lies before the last window page and its clear entry: the entries before the clear entry
// that starts it, and that clear entry, moved to the end, the front zeroed. Nothing changes when the
// backlog holds no clear entry there.
void backlog_drop_last_page();

// The backlog built-ins.
std::span<const builtin_entry> backlog_builtins();
void backlog_builtins_register();
