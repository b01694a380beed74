// The message window (the console): its style and cursor, the pending text the message step lays
// out, the texts kept of the current line and page, the voice-line log, and the backlog's recording
// state. One record for the whole run.
//
// Every kept text is bounded and cut on a character boundary: pending text 1023 bytes, line and page
// text 2047, voice names 259.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/text/text_style.h"

constexpr int pending_text_slots = 4;
constexpr std::size_t pending_text_max = 1023;
constexpr std::size_t kept_text_max = 2047;  // line text and page text
constexpr int voice_line_log_size = 20;
constexpr std::size_t voice_name_max = 259;
constexpr int advance_table_size = 1024;  // a line holds at most this many characters

// Four slots suffice: an append holds at most two at a time.
struct pending_text_slot {
    std::string text;
    int32_t in_use;
};

struct voice_line_entry {
    int32_t top;
    int32_t height;
    int32_t quoted;
    std::string voice;        // the first voice of the quotation
    std::string more_voices;  // the further ones, joined by ","
};

struct voice_line_log_record {
    int32_t count;  // 0 ... 20
    std::array<voice_line_entry, voice_line_log_size> entries;
};

// The console's first style: all zero but the speed, which is the default.
constexpr text_style console_style_start() {
    text_style s{};
    s.speed = -1;
    return s;
}

struct console_record {
    // Every field but the speed (the default, -1) starts at zero: scripts set page, area, font and
    // colours first.
    text_style style = console_style_start();
    int32_t open;      // the window is open
    std::array<pending_text_slot, pending_text_slots> pending;
    int32_t current_pending = -1;  // the slot holding the pending text; -1 none
    uint32_t logged_position;      // code position of the message whose text was last recorded; 0 none
    int32_t quote_flag;
    int32_t skip_top_newline;  // the next "n" escape at the origin is ignored; every escape clears it
    int32_t backlog_suspend;   // nothing is recorded while nonzero
    int32_t replay_state;      // 0 none, 1 a replay from an offset, -1 a replay from the end
    int32_t page_rule;         // the walkers' rule: 0 page starts, 1 window starts
    int32_t page_escape_seen;  // the replay has replayed a "p" escape
    text_style saved_style;    // escapes o and r
    int32_t style_saved;
    std::string line_text;  // drawn since the last new line outside a quotation
    std::string page_text;  // drawn since the last clear
    voice_line_log_record voice_log;
    int32_t male_voice;                                     // passed to the next voice start, then cleared
    int32_t voice_skip;                                     // passed to the next voice start, then back to VOICESKIPDEF
    std::array<int32_t, advance_table_size> work_advances;  // the advances of the line being broken
};

extern console_record console;

// The open flag, as the save header keeps it.
int32_t message_window_state();
// The console's text speed, for the script; -1 the default.
int32_t get_text_speed();

// The current pending text, or nullptr when none is pending.
std::string* console_pending_text();
// Takes the first free slot (its text empty, in use), or nullptr when all four are taken.
pending_text_slot* pending_text_alloc();
void pending_text_release(pending_text_slot* slot);
// Makes text (cut to 1023 bytes) the pending text in a fresh slot; the old pending text goes.
void console_set_pending(std::string_view text);
// Releases the pending text and drops the reference.
void console_drop_pending();

// The cursor to the next line: across, x := origin + indent and y += pitch; down the page (TATEGAKI),
// x -= pitch and y := origin + indent.
void console_new_line();
// The cursor to the first line of an empty window: (origin x, origin y), plus the area's width in x
// down the page.
void console_first_line();

// Appends what fits of add to a kept text of at most max bytes, cut on a character boundary.
void text_keep_append(std::string& kept, std::string_view add, std::size_t max = kept_text_max);

// The voice-line log. A quotation starts (the entry at count is quoted; with a voice name it takes top
// and is counted) and a quotation's height is closed (the last entry without a height gets cursor y +
// pitch - top). Nothing is written past the 20th entry.
void voice_line_log_clear();
void voice_line_log_quote_start(int32_t top);
void voice_line_log_close_height();
// A replayed voice: the entry at count, or the last one while it is still quoted, takes file as its
// voice, else as a further voice (after ","), each within 259 bytes: a name that does not fit whole is
// left out. Nothing once 20 entries are counted.
void voice_line_log_add_voice(std::string_view file);
// Entry n's fields; 0 and "" for n outside 0 ... 19.
int32_t voicelog_top(int32_t n);
int32_t voicelog_height(int32_t n);
std::string voicelog_voice(int32_t n);
std::string voicelog_voices(int32_t n);

// The console's part of every script reset: the pending text released, the skip-top-newline flag,
// the open flag and the backlog suspension cleared, the voice-skip flag from VOICESKIPDEF.
void console_reset();
// Everything back to the start of a run (tests).
void console_clear_all();

// The message window's built-ins (console_set, console_font, message_window_open, ...).
void console_builtins_register();

// Direct text: the fontout built-ins on each thread's stack of text styles, and the stack freed with its
// thread.
struct thread;
// A thread's direct-text styles: the top record, the rest through its next field.
struct text_style_stack {
    text_style* top;
};
void fontout_builtins_register();
void free_text_styles(thread* t);
