/*
 * Collects script text into the console's pending text and lays it out one line per run. The
 * opcodes append text or build escapes from stack values; message then opens the window, splits
 * off a speaker's name, clears a full page, or breaks and draws one line. After each such step it
 * moves the code position back and raises any event, so the same instruction runs again until no
 * text is pending. Progress between runs lives in the console record: the pending text, cursor,
 * quote flag and logged position.
 */
#include "graphics/text/message.h"

#include <cstdio>
#include <string_view>

#include "core/config/settings.h"
#include "core/diag/report_error.h"
#include "core/vm/events.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "core/vm/value.h"
#include "core/vm/value_stack.h"
#include "graphics/page/page.h"
#include "graphics/text/backlog.h"
#include "graphics/text/console.h"
#include "graphics/text/control_escape.h"
#include "graphics/text/line_break.h"
#include "graphics/text/text_render.h"
#include "platform/sjis.h"

namespace {

constexpr std::string_view open_corner = "\x81\x75";   // "「"
constexpr std::string_view close_corner = "\x81\x76";  // "」"
constexpr std::string_view full_space = "\x81\x40";    // "　"
constexpr std::string_view per_mille = "\x81\xF1";     // "‰", a full-width space that stays
constexpr std::size_t speaker_name_max = 2047;

bool holds(std::string_view text, std::string_view what) { return sjis_find(text, what) != std::string_view::npos; }

std::string_view up_to_nul(const char* bytes, uint16_t length) {
    std::string_view all(bytes, length);
    return all.substr(0, all.find('\0'));
}

// Arguments are pushed last to first, which leaves the first one on top of the stack. Without a
// current thread nothing is pushed, so the stack stays balanced.
void raise_ints(uint32_t key, std::initializer_list<int32_t> args) {
    if (!current_thread) return;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) vm_push_int(*it);
    event_send(key, int(args.size()), false);
}

void append_pending(std::string_view text) {
    std::string* pending = console_pending_text();
    if (!pending) {
        console_set_pending(text);
        return;
    }
    std::string joined = *pending;
    joined += text;
    console_set_pending(joined);
}

// Value S_k of the stack, k = 1 the top; an int 0 where the stack holds fewer values.
const value_slot& stack_value(int k) {
    static const value_slot missing{};
    if (!vm_current_stack.sp || *vm_current_stack.sp < uint32_t(k)) return missing;
    return *(vm_top() - (k - 1));
}

int32_t stack_int(int k) { return slot_int(stack_value(k)); }

std::string stack_text(int k) {
    const value_slot& v = stack_value(k);
    return slot_type(v) == type_string ? std::string(string_text(slot_handle(v))) : std::string();
}

// The digits follow the order of ks, not stack order: {2, 1} writes the deeper value first.
std::string hex_of(std::initializer_list<int> ks) {
    std::string out;
    for (int k : ks) out += escape_hex(stack_int(k));
    return out;
}

void pop_values(int n) {
    for (int k = 0; k < n; ++k) vm_pop();
}

// "|" becomes a half-width space and "‰" a full-width one, character by character.
std::string with_kept_spaces(std::string_view line) {
    // Walking whole characters matters because "|" (0x7C) can also be a trail byte, as in "ポ"
    // (0x83 0x7C).
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t n = sjis_char_len(line, i);
        std::string_view ch = line.substr(i, n);
        if (ch == "|") out += ' ';
        else if (ch == per_mille) out += full_space;
        else out += ch;
        i += n;
    }
    return out;
}

// Removes cut_len bytes from cut_from within the first occurrence of pair (on a character boundary).
bool take_pair(std::string& text, std::string_view pair, std::size_t cut_from, std::size_t cut_len) {
    std::size_t at = sjis_find(text, pair);
    if (at == std::string::npos) return false;
    text.erase(at + cut_from, cut_len);
    return true;
}

int line_flags(std::string& pending) {
    // 5 is line_quote_starts with line_round_brackets, 6 is line_quote_ends with
    // line_round_brackets. "「（" loses its first two bytes and leaves "（", while a doubled corner
    // bracket vanishes entirely and survives only as a flag.
    int flags = 0;
    // "「（" "「『": the corner bracket goes, the inner one opens the quotation.
    if (take_pair(pending, "\x81\x75\x81\x69", 0, 2)) flags |= 5;
    if (take_pair(pending, "\x81\x75\x81\x77", 0, 2)) flags |= 5;
    // "）」" "』」": the corner bracket goes, the inner one closes it.
    if (take_pair(pending, "\x81\x6A\x81\x76", 2, 2)) flags |= 6;
    if (take_pair(pending, "\x81\x78\x81\x76", 2, 2)) flags |= 6;
    if (take_pair(pending, "\x81\x75\x81\x75", 0, 4)) flags |= 1;
    if (take_pair(pending, "\x81\x76\x81\x76", 0, 4)) flags |= 2;
    return flags;
}

// Tests whether another line would leave the area. Down the page, lines advance leftwards, so x is
// checked against the left edge; otherwise, with origin 0, area height 100 and size 24, y = 76
// still fits and 77 does not. The unsigned sums wrap instead of overflowing.
bool page_full(const text_style& s) {
    if (env_tategaki()) return s.cursor_x < int32_t(uint32_t(s.origin_x) + uint32_t(s.size));
    return s.cursor_y > int32_t(uint32_t(s.origin_y) + uint32_t(s.area_height) - uint32_t(s.size));
}

// message calls this before raising an event, so the position moves back in the frame that is
// current before event_send acts.
int run_again(uint32_t len) {
    if (current_frame) current_frame->ip -= len;
    return 1;
}

}  // namespace

void text_literal_op(const char* bytes, uint16_t length) {
    std::string text(up_to_nul(bytes, length));
    text_escape_hooks.trace_append(text.c_str());
    append_pending(text);
}

void text_control_op(const char* operand, uint16_t length) {
    std::string op(up_to_nul(operand, length));
    if (op.empty()) return;
    std::string escape;
    switch (op[0]) {
        case 'c':
        case 'l':
        case 'o':
            escape = op[0] + hex_of({2, 1});
            pop_values(2);
            break;
        case 's':
        case 't':
            escape = op[0] + hex_of({1});
            pop_values(1);
            break;
        case 'x':
            escape = "x";
            escape += stack_text(1);
            pop_values(1);
            break;
        case 'f':
            escape = "f";
            // The face name is the second value from the top, so it is left out of the hex fields
            // and appended last, after the "@" that marks vertical writing.
            escape += hex_of({5, 4, 3, 1});
            if (env_tategaki()) escape += '@';
            escape += stack_text(2);
            pop_values(5);
            break;
        case 'g':
            escape = "g";
            escape += hex_of({6, 5, 4, 3, 2, 1});
            pop_values(6);
            break;
        case 'd': {
            // v refers to a stack slot, so its text is copied out before pop_values removes it. A
            // value of another type appends nothing.
            const value_slot& v = stack_value(1);
            std::string text;
            char buf[64];
            if (slot_type(v) == type_int) {
                std::snprintf(buf, sizeof buf, "%d", slot_int(v));
                text = buf;
            } else if (slot_type(v) == type_float) {
                std::snprintf(buf, sizeof buf, "%f", double(slot_float(v)));
                text = buf;
            } else if (slot_type(v) == type_string) {
                text = string_text(slot_handle(v));
            }
            pop_values(1);
            text_literal_op(text.c_str(), uint16_t(text.size() + 1));
            return;
        }
        case 'n':
            escape = op;
            // Within a quotation the escape's letter becomes "N"; message maintains quote_flag
            // from the brackets it sees.
            if (console.quote_flag) escape[0] = 'N';
            break;
        default: escape = op; break;
    }
    run_text_escape(escape, 1);
}

void text_speaker_name(std::string& pending, std::size_t n) {
    // The cut falls on a character boundary, so a name over the limit never ends in half a
    // character. The bytes leave pending even when no thread can receive the event.
    n = sjis_cut(pending, std::min(n, speaker_name_max)).size();
    std::string name = pending.substr(0, n);
    pending.erase(0, n);
    if (!current_thread) return;
    vm_push_string(name.c_str());
    event_send(message_event_name, 1, false);
}

void message_window_request_open(int32_t a, int32_t b) {
    if (!console.open && console.replay_state == 0) raise_ints(message_event_open, {a, b});
    console.open = 1;
}

int message(uint32_t len) {
    std::string* pending = console_pending_text();
    if (!pending) return 0;
    if (pending->empty()) {
        console_drop_pending();
        return 0;
    }
    text_style& s = console.style;

    // A text is logged once, whole, however many steps it takes.
    const uint32_t position = current_frame ? current_frame->ip - len : 0;
    // ip less len is the instruction's own position, which is the same on every repeat, so only
    // the first run logs the text.
    if (position != console.logged_position) {
        backlog_append(*pending);
        console.logged_position = position;
    }

    if (!console.open && console.replay_state == 0) {
        run_again(len);
        message_window_request_open(0, 0);
        return 1;
    }

    // The closing test comes second, so a text holding both brackets, such as "「はい」", leaves the
    // flag at 0.
    if (holds(*pending, open_corner)) console.quote_flag = 1;
    if (holds(*pending, close_corner)) console.quote_flag = 0;

    int flags = 0;
    if (env_namepopup()) {
        // Whatever precedes the first "「" is taken as the name: "店長「はい」" gives at = 4, and the
        // next run finds the bracket at 0 and goes on to the layout.
        std::size_t at = sjis_find(*pending, open_corner);
        if (at != std::string::npos && at > 0) {
            run_again(len);
            text_speaker_name(*pending, at);
            return 1;
        }
        flags = line_flags(*pending);
    }

    if (page_full(s)) {
        if (!is_fast_skip()) {
            if (env_hamideout()) report_error("message : ページからはみ出しました\n%s", pending->c_str());
            else report_error_log_only("message : ページからはみ出しました\n%s", pending->c_str());
        }
        // The remaining text stays pending, and the next run lays it out from the first line with
        // no indent.
        s.indent = 0;
        console_first_line();
        run_again(len);
        if (!is_fast_skip()) text_escape_hooks.title_update();
        raise_ints(escape_event_clear, {});
        return 1;
    }

    std::string line;
    int unread = 0;
    text_break_line(&s, *pending, line, flags, unread);
    // Replaced only after breaking, so "|" and "‰" at an indented line start are not dropped as
    // blanks.
    line = with_kept_spaces(line);

    // Either nothing fitted beside the cursor or fast skip consumed the whole text; in the second
    // case the next run finds nothing pending and returns 0.
    if (line.empty()) {
        run_again(len);
        console_new_line();
        if (unread) raise_ints(message_event_unread, {});
        return 1;
    }

    if (!console.backlog_suspend && !console.style_saved) {
        text_keep_append(console.line_text, line);
        text_keep_append(console.page_text, line);
    }

    // Recorded before the cursor moves on, so the log gets this line's own cursor_y.
    if (holds(line, open_corner) || (flags & line_quote_starts)) voice_line_log_quote_start(s.cursor_y);

    page_rect rect{};
    const int32_t extent = text_draw_string(&s, s.page, line, &rect, true);

    const bool used_up = pending->empty();
    voice_line_log_record& log = console.voice_log;
    // line_quote_ends describes the whole pending text, so it counts only when this line used that
    // text up. The count is checked before it serves as an index.
    if ((holds(line, close_corner) || ((flags & line_quote_ends) && used_up)) && log.count > 0 &&
        log.count <= voice_line_log_size) {
        log.entries[std::size_t(log.count - 1)].quoted = 0;
        voice_line_log_close_height();
    }

    // After the last piece the cursor advances by the drawn extent, so a following text continues
    // on the same line. Clearing logged_position lets the same instruction log its text again when
    // the script returns to it.
    if (used_up) {
        console_drop_pending();
        if (env_tategaki()) s.cursor_y = int32_t(uint32_t(s.cursor_y) + uint32_t(extent));
        else s.cursor_x = int32_t(uint32_t(s.cursor_x) + uint32_t(extent));
        console.logged_position = 0;
    } else {
        console_new_line();
    }

    // Even the last line asks for another run; that run finds no text and returns 0, which ends
    // the instruction.
    run_again(len);
    raise_ints(message_event_line, {int32_t(s.page), rect.x, rect.y, rect.w, rect.h, s.no_wait});
    return 1;
}
