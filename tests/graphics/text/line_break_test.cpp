// Line breaking by width, KINSOKU_TYPE, quotation indents and leading blanks, over the box font:
// half-width characters 10 pixels, full-width ones 20.
#include "graphics/text/line_break.h"

#include <gtest/gtest.h>

#include "graphics/text/kinsoku.h"
#include "tests/graphics/text/text_fixture.h"

namespace text_test {
namespace {

using line_break = text_scene;
using namespace std::literals;

// Both lookups have to take a whole double-byte character before they compare, since a
// byte-by-byte search of the sets would find false members. The cases run on the default sets; the
// last two checks run on a replaced one, which the fixture resets afterwards.
TEST_F(line_break, kinsoku_sets_match_whole_characters) {
    struct {
        const char* why;
        const char* text;
        int cannot_start, cannot_end;
    } cases[] = {
        {"a small kana may not begin a line", "ゃあ", 1, 0},
        {"an opening bracket may not end a line", "「", 0, 1},
        {"only the first character counts", "あ。", 0, 0},
        {"\"[\" is no member through the trail byte of \"ー\"", "[", 0, 0},
        {"\"ー\" itself is", "ー", 1, 0},
        {"the lead byte of \"。\" alone is no character of the set", "\x81", 0, 0},
        {"an empty text has no character", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(kinsoku_cannot_start(c.text), c.cannot_start);
        EXPECT_EQ(kinsoku_cannot_end(c.text), c.cannot_end);
    }
    // "ポ" is 0x83 0x7C: its trail byte is "|", which the set holds, but "ポ" is not in it.
    kinsoku_sets_set("|ア", "");
    EXPECT_EQ(kinsoku_cannot_start("ポ"), 0);
    EXPECT_EQ(kinsoku_cannot_start("|"), 1);
}

// One call of text_break_line: the settings and style it runs under, then the line it must cut
// off, the text it must leave and the indent it must end with. Only pending is a string_view,
// because one row holds a NUL in its middle, where a C string would end.
struct break_case {
    const char* why;
    const char* settings;
    int area;    // the area's width (its height down the page)
    int cursor;  // the cursor's distance from the origin along the line
    int indent;  // the style's indent before
    int flags;
    std::string_view pending;
    const char* line;
    const char* rest;
    int indent_after;
};

// SPACEINDENT 0 keeps "「" from setting an indent, so rows about width test only the choice of the
// break. kt0 names no KINSOKU_TYPE, and its rows count on that meaning type 0.
constexpr const char* kt0 = "SPACEINDENT\t0\n";
constexpr const char* kt1 = "SPACEINDENT\t0\nKINSOKU_TYPE\t1\n";
constexpr const char* kt2 = "SPACEINDENT\t0\nKINSOKU_TYPE\t2\n";

// With type 1 at width 60, "あ「い" fits but "。" may not begin the next line, so "い" moves; that
// leaves "「" at the end, so it moves too and "あ" remains. With type 2 at width 100 the search
// starts 40 pixels before the edge, at 60, which is after the third full-width character. An
// indent counts the bracket itself: "名前「" is 3 * 20 = 60. Leading blanks go only when the cursor
// stands exactly at a non-zero indent, hence the pair with cursors 60 and 70.
const break_case break_cases[] = {
    {"a text that fits is one line", kt0, 100, 0, 0, 0, "あいう", "あいう", "", 0},
    {"half-width characters take their own width", kt0, 35, 0, 0, 0, "abcd", "abc", "d", 0},
    {"the line ends at the last character that fits", kt0, 60, 0, 0, 0, "あいうえお", "あいう", "えお", 0},
    {"\"。\" may not start a line: the character before it moves with it", kt0, 60, 0, 0, 0, "あいう。", "あい", "う。",
     0},
    {"type 0 keeps \"「\" and its character together by giving up", kt0, 60, 0, 0, 0, "あ「い。", "あ「い", "。", 0},
    {"type 1 moves both of them", kt1, 60, 0, 0, 0, "あ「い。", "あ", "「い。", 0},
    {"but never all of the line", kt1, 40, 0, 0, 0, "「い。", "「い", "。", 0},
    {"type 1 leaves a character that may not begin a line at the end", kt1, 60, 0, 0, 0, "あい。う", "あい。", "う", 0},
    {"type 2 breaks at the first permitted point within 40 pixels of the edge", kt2, 100, 0, 0, 0, "あいうえおか",
     "あいう", "えおか", 0},
    {"type 2 passes over a point where \"。\" would begin the line", kt2, 100, 0, 0, 0, "あいう。えお", "あいう。",
     "えお", 0},
    {"a line start takes a character wider than the area", kt0, 15, 0, 0, 0, "あい", "あ", "い", 0},
    {"an indented line start too", kt0, 15, 40, 40, 0, "あい", "あ", "い", 40},
    {"a first character that does not fit mid-line gives an empty line", kt0, 60, 50, 0, 0, "あ", "", "あ", 0},
    {"a NUL ends the text", kt0, 100, 0, 0, 0, "あ\0い"sv, "あ", "", 0},
    {"\"「\" sets the indent to the width so far", "", 200, 0, 0, 0, "名前「あ", "名前「あ", "", 60},
    {"plus INDENTOFFSET", "INDENTOFFSET\t5\n", 200, 0, 0, 0, "名前「あ", "名前「あ", "", 65},
    {"without SPACEINDENT \"「\" clears it", kt0, 200, 0, 30, 0, "名「あ", "名「あ", "", 0},
    {"\"」\" clears it", "", 200, 0, 40, 0, "あ」", "あ」", "", 0},
    {"\"（\" opens a quotation only with flag 4", "", 200, 0, 0, 0, "名（あ", "名（あ", "", 0},
    {"with it, it does", "", 200, 0, 0, line_round_brackets, "名（あ", "名（あ", "", 40},
    {"an indented line start loses its leading blanks", "", 200, 60, 60, 0, "　 　あ", "あ", "", 60},
    {"elsewhere they stay", "", 200, 70, 60, 0, "　 あ", "　 あ", "", 60},
};

TEST_F(line_break, breaks_by_width_and_kinsoku) {
    for (const break_case& c : break_cases) {
        SCOPED_TRACE(c.why);
        // Each row rewrites the settings file and resets the kinsoku sets, so no row inherits a
        // key from the one before.
        settings(c.settings);
        text_style style = text_style_default;
        style.area_width = c.area;
        // An origin other than 0 shows that the room is counted from the origin: an absolute
        // cursor would cost every row 5 pixels, and three full-width characters would no longer
        // fit in 60.
        style.origin_x = 5;
        style.cursor_x = 5 + c.cursor;
        style.indent = c.indent;
        std::string pending(c.pending);
        std::string line;
        // A junk value, so that the 0 expected below must have been written by the call.
        int unread = 7;
        text_break_line(&style, pending, line, c.flags, unread);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(pending, c.rest);
        EXPECT_EQ(style.indent, c.indent_after);
        EXPECT_EQ(unread, 0);
    }
}

// The room left is 10 + 70 - 30 = 50 pixels, enough for two characters of 20 but not three. The
// width of 1000 would take all four, so a break by width would show.
TEST_F(line_break, down_the_page_the_room_is_the_height) {
    settings("TATEGAKI\t1\nSPACEINDENT\t0\n");
    text_style style = text_style_default;
    style.area_width = 1000;
    style.area_height = 70;
    style.origin_y = 10;
    style.cursor_y = 30;
    std::string pending = "あいうえ", line;
    int unread = 0;
    text_break_line(&style, pending, line, 0, unread);
    EXPECT_EQ(line, "あい");
    EXPECT_EQ(pending, "うえ");
}

TEST_F(line_break, measures_through_the_cache_and_the_scale) {
    settings(kt0);
    text_services.glyph_scale = [] { return 4; };
    text_services.glyph_extent = [](uint32_t) { return int32_t{37}; };  // (37 + 3) / 4 = 10 at scale 4
    text_services.glyph_font_select = [](const text_style&, int) { return int32_t{1}; };
    // -1 means the cache has no advance for the character, and the scaled extent is used instead.
    // The 25 for "b" is taken as it is, not divided by the scale: 10 + 25 = 35 fits in 40, and the
    // next "a" would reach 45.
    text_services.glyph_cache_advance = [](uint32_t code) { return code == 'b' ? int32_t{25} : int32_t{-1}; };
    text_style style = text_style_default;
    style.area_width = 40;
    std::string pending = "abab", line;
    int unread = 0;
    text_break_line(&style, pending, line, 0, unread);
    EXPECT_EQ(line, "ab");
    EXPECT_EQ(pending, "ab");
    // Rounding down to 9 would break the line at the same place (9 + 25 + 9 = 43), so only the
    // stored advances show that the extent is rounded up.
    EXPECT_EQ(console.work_advances[0], 10);
    EXPECT_EQ(console.work_advances[1], 25);
}

TEST_F(line_break, fast_skip_drops_the_text_and_tells_an_unread_line) {
    for (int read : {0, 1}) {
        SCOPED_TRACE(read);
        skip_state.fast_skip = 1;
        skip_state.line_already_read = read;
        // The old line and the 5 in unread must both be overwritten, even though nothing is
        // measured and the style is null.
        std::string pending = "あいう", line = "old";
        int unread = 5;
        text_break_line(nullptr, pending, line, 0, unread);
        EXPECT_EQ(pending, "");
        EXPECT_EQ(line, "");
        EXPECT_EQ(unread, read ? 0 : 1);
    }
}

TEST_F(line_break, a_line_holds_at_most_1024_characters) {
    settings(kt0);
    // With no width at all, the edge is never reached and only the limit on characters can end the
    // line. The text is single-byte, so its size in bytes is its count of characters: 1500 - 1024
    // = 476 stay pending.
    text_services.glyph_extent = [](uint32_t) { return int32_t{0}; };
    std::string pending(1500, 'a'), line;
    int unread = 0;
    text_break_line(nullptr, pending, line, 0, unread);
    EXPECT_EQ(line.size(), 1024u);
    EXPECT_EQ(pending.size(), 476u);
}

}  // namespace
}  // namespace text_test
