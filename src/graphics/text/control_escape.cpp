/*
 * Decodes one escape string and carries it out on the shared console state. run_text_escape
 * filters the escape, records it and branches on its first byte; the cases edit console.style
 * directly or go through small helpers that also reset page text, raise a script event or call a
 * hook. Operands are decoded on demand from fixed positions, and reads past the end give 0 or
 * empty text, so the cases need no length checks. Events need a current thread and waits a current
 * frame; without one that step is dropped.
 */
#include "graphics/text/control_escape.h"

#include <cstdio>
#include <vector>

#include "core/config/settings.h"
#include "core/vm/events.h"
#include "core/vm/main_loop.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "graphics/text/backlog.h"
#include "graphics/text/console.h"
#include "graphics/text/text_services.h"
#include "platform/sjis.h"

// Starts on the fallbacks, so the hooks can be called before a later subsystem has put its own in.
text_escape_hook_table text_escape_hooks = text_escape_hooks_fallbacks;

void text_escape_hooks_reset() { text_escape_hooks = text_escape_hooks_fallbacks; }

namespace {

// Four operands of ten characters follow the letter: 1 + 4 * 10 = 41.
constexpr std::size_t face_offset = 41;
// Written in an escape as 0xffffff9d. An operand cut off by the escape's end reads 0 and so still
// counts as given.
constexpr int32_t no_operand = -99;  // g: an operand left out of the event

// A digit's value is its position in this text divided by 2.
constexpr std::string_view hex_digits = "00112233445566778899aAbBcCdDeEfF";

uint32_t digit_value(std::string_view escape, std::size_t at) {
    if (at >= escape.size()) return 0;
    // '7' is found at 14 and gives 7; 'b' at 22 and 'B' at 23 both give 11.
    std::size_t k = hex_digits.find(escape[at]);
    return k == std::string_view::npos ? 0 : uint32_t(k / 2);
}

std::string_view tail_from(std::string_view escape, std::size_t at) {
    // substr throws when the start lies beyond the end, hence the test.
    return at < escape.size() ? escape.substr(at) : std::string_view();
}

// Raises the event with the ints, the first argument first (pushed last, so it lies on top).
void raise_ints(uint32_t key, const std::vector<int32_t>& args) {
    // Tested before the pushes, so no values are left on the stack without an event to take them.
    if (!current_thread) return;
    for (auto it = args.rbegin(); it != args.rend(); ++it) vm_push_int(*it);
    event_send(key, int(args.size()), false);
}

void raise_text(uint32_t key, std::string_view text) {
    if (!current_thread) return;
    // A view need not end in a NUL; the std::string copy supplies one.
    vm_push_string(std::string(text).c_str());
    event_send(key, 1, false);
}

// The page's end, the speed back to the default.
void end_page_settings(text_style& s) {
    s.no_wait = 0;
    s.speed = -1;
}

void set_font(std::string_view escape) {
    text_style& s = console.style;
    std::string_view face = tail_from(escape, face_offset);
    if (!face.empty()) text_style_set_face(s, face);
    int32_t size = escape_hex_value(escape, 1), width = escape_hex_value(escape, 2);
    int32_t pitch = escape_hex_value(escape, 3), proportional = escape_hex_value(escape, 4);
    if (size != -1) s.size = size;
    // Comes after the size is set, so the half is of the new size: size 24 with width -1 gives 12.
    s.width = width != -1 ? width : s.size / 2;
    if (pitch != -1) s.pitch = pitch;
    if (proportional != -1) s.proportional = proportional;
    // Face, size and width decide the match, so it is worked out after all of them.
    s.glyph_cache_match = text_services.glyph_cache_match(s);
}

void clear_window() {
    text_style& s = console.style;
    voice_line_log_clear();
    end_page_settings(s);
    s.indent = 0;
    console_first_line();
    // An "r" after the clear must not bring back a cursor saved on the old page.
    console.style_saved = 0;
    console.page_text.clear();
    console.line_text.clear();
    raise_ints(escape_event_clear, {});
    text_escape_hooks.trace_restart();
}

void new_line(bool clear_line_text) {
    console_new_line();
    if (clear_line_text) console.line_text.clear();
    raise_ints(escape_event_new_line, {});
    text_escape_hooks.trace_append("\r\n");
}

}  // namespace

int32_t escape_hex_value(std::string_view escape, int k) {
    escape = up_to_nul(escape);
    // Skips the letter, the earlier operands and this operand's "0x": k = 2 starts at 1 + 10 + 2 =
    // 13. k must be at least 1.
    std::size_t at = 1 + 10 * std::size_t(k - 1) + 2;
    uint32_t v = 0;
    // Eight digits fill the 32 bits exactly, so 0xffffffff comes out as -1.
    for (std::size_t i = 0; i < 8; ++i) v = v << 4 | digit_value(escape, at + i);
    return int32_t(v);
}

std::string escape_hex(int32_t v) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", unsigned(v));
    return text;
}

void run_text_escape(std::string_view escape, int from_script) {
    escape = up_to_nul(escape);
    // Taken and cleared ahead of the early returns: the flag lasts for one escape, even one that
    // is then ignored.
    const bool skip_top_newline = console.skip_top_newline != 0;
    console.skip_top_newline = 0;
    if (console.replay_state != 0 && from_script == 1) return;
    if (escape.empty()) return;
    text_style& s = console.style;
    // Swallowed before it is recorded, so the backlog does not hold it either. "N" is not covered.
    if (escape == "n" && skip_top_newline && s.cursor_x == s.origin_x && s.cursor_y == s.origin_y) return;
    backlog_append_escape(escape);

    auto op = [&](int k) { return escape_hex_value(escape, k); };
    switch (escape[0]) {
        case 'c':
            s.colour = op(1);
            s.shadow = op(2);
            break;
        case 'f': set_font(escape); break;
        case 'g': {
            std::vector<int32_t> args;
            // Omitted operands close up: 5, -99, 7 and three more -99 give two arguments, 5 and 7.
            for (int k = 1; k <= 6; ++k)
                if (op(k) != no_operand) args.push_back(op(k));
            raise_ints(escape_event_script, args);
            break;
        }
        case 'l':
            s.cursor_x = op(1);
            s.cursor_y = op(2);
            break;
        case 'n': new_line(true); break;
        case 'N': new_line(false); break;
        case 'o':
            // Saved before the move, so "r" returns to the old position. There is one slot: a
            // second "o" replaces the first.
            console.saved_style = s;
            console.style_saved = 1;
            // Unsigned sums wrap where signed ones would overflow; 0xfffffff6 moves the cursor 10
            // back.
            s.cursor_x = int32_t(uint32_t(s.cursor_x) + uint32_t(op(1)));
            s.cursor_y = int32_t(uint32_t(s.cursor_y) + uint32_t(op(2)));
            break;
        case 'r':
            // Only a style that "o" saved comes back: without one the window keeps its own.
            if (console.style_saved) {
                s = console.saved_style;
                // The saved flag may be stale, since the engine cache can have changed font after
                // the "o".
                s.glyph_cache_match = text_services.glyph_cache_match(s);
            }
            console.style_saved = 0;
            break;
        case 'p':
            end_page_settings(s);
            text_escape_hooks.title_update();
            raise_ints(escape_event_page, {});
            break;
        case 'P':
            end_page_settings(s);
            raise_ints(escape_event_replayed_page, {});
            break;
        case 's': s.speed = op(1); break;
        case 't':
            // Once "z" has set no_wait, waits are skipped until "p", "P" or "w" clears it.
            if (!s.no_wait && current_frame)
                current_frame->wait_deadline = int32_t(uint32_t(get_frame_time()) + uint32_t(op(1)));
            break;
        case 'v': {
            std::string file(tail_from(escape, 2));
            int32_t n = int32_t(digit_value(escape, 1));
            text_escape_hooks.voice_slot_play(file.c_str(), n, from_script, console.male_voice, console.voice_skip);
            // Both settings serve a single voice: they go back to their defaults once passed on.
            console.male_voice = 0;
            console.voice_skip = env_voiceskipdef();
            break;
        }
        case 'w': clear_window(); break;
        case 'x': raise_text(escape_event_text, tail_from(escape, 1)); break;
        case 'z': s.no_wait = 1; break;
        default: break;
    }
}
