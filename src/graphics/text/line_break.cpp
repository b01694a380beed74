/*
 * Cuts one line off the front of the pending text. Characters are measured one at a time against
 * the room left after the cursor, and their start offsets are kept so that a break can step back
 * by one or two whole characters. Once the line overflows, or nears the edge under a KINSOKU_TYPE
 * of 2 or more, the line-breaking sets decide where to cut. The bytes before the cut become the
 * line and the rest stays pending.
 */
#include "graphics/text/line_break.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/config/settings.h"
#include "core/vm/skip_state.h"
#include "graphics/text/console.h"
#include "graphics/text/kinsoku.h"
#include "graphics/text/text_services.h"
#include "graphics/text/text_style.h"
#include "platform/sjis.h"

namespace {

constexpr std::string_view full_space = "\x81\x40";    // "　"
constexpr std::string_view open_corner = "\x81\x75";   // "「"
constexpr std::string_view close_corner = "\x81\x76";  // "」"
constexpr std::string_view open_round = "\x81\x69";    // "（"
constexpr std::string_view close_round = "\x81\x6a";   // "）"
constexpr std::string_view open_double = "\x81\x77";   // "『"
constexpr std::string_view close_double = "\x81\x78";  // "』"

// Removes every leading copy of the character from the text.
void drop_leading(std::string& text, std::string_view ch) {
    // n can reach text.size() but not pass it, and compare accepts that position and reports a
    // mismatch, which ends the loop.
    std::size_t n = 0;
    while (text.compare(n, ch.size(), ch) == 0) n += ch.size();
    text.erase(0, n);
}

bool opens_quotation(std::string_view ch, int flags) {
    return ch == open_corner || ((flags & line_round_brackets) && (ch == open_round || ch == open_double));
}

bool closes_quotation(std::string_view ch, int flags) {
    return ch == close_corner || ((flags & line_round_brackets) && (ch == close_round || ch == close_double));
}

int32_t glyph_advance(std::string_view ch, int scale, bool cached) {
    // The first byte goes into the low half: "、" (0x81 0x41) gives 0x4181.
    uint32_t code = uint8_t(ch[0]) + (ch.size() > 1 ? uint32_t(uint8_t(ch[1])) << 8 : 0);
    if (cached) {
        int32_t a = text_services.glyph_cache_advance(code);
        if (a >= 0) return a;
    }
    int32_t extent = text_services.glyph_extent(code);
    // At scale 4 the extent is divided by four and rounded up, so 45 becomes 12.
    return scale == 4 ? int32_t((int64_t(extent) + 3) / 4) : extent;
}

}  // namespace

void text_break_line(text_style* style, std::string& pending, std::string& line_out, int flags, int& unread_out) {
    text_style fallback = text_style_default;
    text_style& st = style ? *style : fallback;
    line_out.clear();
    unread_out = 0;
    if (is_fast_skip()) {
        pending.clear();
        unread_out = is_line_read() ? 0 : 1;
        return;
    }
    const bool down = env_tategaki() != 0;
    const int64_t along = down ? int64_t(st.cursor_y) - st.origin_y : int64_t(st.cursor_x) - st.origin_x;
    // Blanks go only when the cursor stands exactly at a non-zero indent. The three calls remove
    // full-width, half-width, then full-width runs, so a longer alternation keeps its remainder.
    if (env_spaceindent() && st.indent && along == st.indent) {
        drop_leading(pending, full_space);
        drop_leading(pending, " ");
        drop_leading(pending, full_space);
    }
    const int scale = text_services.glyph_scale();
    const bool cached = text_services.glyph_font_select(st, scale) != 0;
    const int64_t room = down ? int64_t(st.area_height) - along : int64_t(st.area_width) - along;
    const bool line_start = along <= st.indent;
    // No game asks for a margin of a million characters; the bound keeps the sums inside 64 bits.
    const int64_t kinsoku_type = std::clamp<int64_t>(env_kinsoku_type(), INT32_MIN, 1 << 20);
    const int64_t unit = int64_t(st.width) * 2;  // a full-width character

    std::vector<std::size_t> starts;  // where each character of the line begins in pending
    std::size_t taken = 0;            // the line is pending's first taken bytes
    int64_t width = 0;
    auto char_at = [&](std::size_t k) {
        // The last character has no successor in starts, so it ends at taken.
        std::size_t end = k + 1 < starts.size() ? starts[k + 1] : taken;
        return std::string_view(pending).substr(starts[k], end - starts[k]);
    };
    auto finish = [&](std::size_t keep) {
        line_out.assign(pending, 0, keep);
        pending.erase(0, keep);
    };

    while (taken < pending.size()) {
        if (pending[taken] == '\0') {
            pending.resize(taken);
            break;
        }
        if (starts.size() >= std::size_t(advance_table_size)) break;
        std::string_view ch = std::string_view(pending).substr(taken, sjis_char_len(pending, taken));
        int32_t advance = glyph_advance(ch, scale, cached);
        width += advance;
        // The advance is stored before the break tests, so a character that moves to the next line
        // still leaves its entry here.
        console.work_advances[starts.size()] = advance;
        const std::size_t count = starts.size();
        const bool ch_may_start = !kinsoku_cannot_start(ch);
        // Breaks early, at the first permitted place near the edge. With room 240, unit 24 and
        // type 2 the limit is 192: eight characters of 24 stay, and the ninth (216) starts the
        // next line if the rules allow.
        if (kinsoku_type >= 2 && count > 0 && width > room - kinsoku_type * unit &&
            !kinsoku_cannot_end(char_at(count - 1)) && ch_may_start)
            return finish(taken);
        if (width > room && !(count == 0 && line_start)) {
            width -= advance;
            if (count == 0) return finish(taken);
            std::string_view prev = char_at(count - 1);
            if (kinsoku_type == 0) {
                if (!kinsoku_cannot_end(prev) && ch_may_start) return finish(taken);
            } else {
                // width no longer counts ch, so this asks whether another full-width character
                // would still fit: at room 240, width 210 and unit 24 it would (234), and the
                // break stays before ch.
                if (width + unit <= room) return finish(taken);
                if (kinsoku_cannot_start(prev)) return finish(taken);
            }
            // The previous character moves to the next line, with the one before it when that one may
            // not end a line.
            if (count == 1) return finish(taken);
            if (kinsoku_cannot_end(char_at(count - 2))) {
                // Moving both must leave the line a character, or the same text breaks the same way
                // on every line after.
                if (kinsoku_type == 0 || count == 2) return finish(taken);
                // With five characters taken and the fourth an opening bracket that may not end a
                // line, three stay and the bracket moves down with the fifth.
                return finish(starts[count - 2]);
            }
            return finish(starts[count - 1]);
        }
        starts.push_back(taken);
        taken += ch.size();
        // width already includes the bracket, so later lines align behind it: an opening bracket
        // of 24 at the front with an offset of 0 gives an indent of 24.
        if (opens_quotation(ch, flags))
            st.indent = env_spaceindent() ? int32_t(int64_t(env_indentoffset()) + width) : 0;
        else if (closes_quotation(ch, flags))
            st.indent = 0;
    }
    finish(taken);
}
