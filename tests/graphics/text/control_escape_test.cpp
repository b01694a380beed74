// The control escapes: their operands, what each does to the console, the events they raise, the
// voices they start, and how they are recorded.
#include "graphics/text/control_escape.h"

#include <gtest/gtest.h>

#include "tests/graphics/text/text_fixture.h"

namespace text_test {
namespace {

using namespace std::literals;
using control_escape = text_scene;

// The text of the backlog's newest entry (after its "\" for an escape).
std::string newest_entry() {
    // Entries end at the end of the buffer. The last two bytes hold the newest entry's size, low
    // byte first, and that size counts these two bytes as well, so the text starts size bytes
    // before the end and is read up to its NUL. A size below 3 leaves no room for text and means
    // there is no entry.
    const backlog_bytes& b = backlog_buffer();
    int32_t size = b[backlog_size - 2] | b[backlog_size - 1] << 8;
    if (size < 3) return "<none>";
    return std::string(reinterpret_cast<const char*>(b.data() + backlog_size - size));
}

// Builds an escape as the scripts write it: the letter, ten characters per operand ("0x" and eight
// digits), then the tail, such as a font's face. escape('l', {1, 2}) gives
// "l0x000000010x00000002".
std::string escape(char letter, std::initializer_list<int32_t> operands, std::string_view tail = {}) {
    std::string e(1, letter);
    for (int32_t v : operands) e += escape_hex(v);
    e += tail;
    return e;
}

// Operands count from 1 and sit at fixed places: operand k starts at byte 1 + 10 * (k - 1), its
// first two bytes are skipped and the next eight are digits. "c0x12" has only two of them, so six
// zeros follow and the value is 0x12000000. The case with a NUL inside needs the sv literal,
// because a plain C string would end there and never show the bytes behind it.
TEST_F(control_escape, operands_read_eight_digits_and_nothing_past_the_nul) {
    struct {
        const char* why;
        std::string_view escape;
        int k;
        int32_t value;
    } cases[] = {
        {"lower-case digits", "c0x000000ff0xffffffff", 1, 0xFF},
        {"-1", "c0x000000ff0xffffffff", 2, -1},
        {"upper-case digits", "c0x0000ABcd", 1, 0xABCD},
        {"a digit that is no hex digit reads 0", "c0x00zz0001", 1, 1},
        {"missing digits read 0", "c0x12", 1, 0x12000000},
        {"a missing operand is 0", "c0x00000001", 2, 0},
        {"bytes after the NUL are not read", "c0x1\0ffffff"sv, 1, 0x10000000},
        {"the prefix is skipped whatever it holds", "cZZ00000010", 1, 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(escape_hex_value(c.escape, c.k), c.value);
    }
    EXPECT_EQ(escape_hex(-1), "0xffffffff");
}

TEST_F(control_escape, font_sets_only_what_it_names) {
    // Answers 1 for size 24 alone, so the 1 expected below shows that the escape asks again after
    // it has set the new size.
    text_services.glyph_cache_match = [](const text_style& s) { return int32_t(s.size == 24); };
    text_style& s = console.style;
    text_style_set_face(s, "ＭＳ 明朝");
    s.size = 20, s.width = 10, s.pitch = 25, s.proportional = 1;

    // The operands are size, width, pitch and proportional. -1 keeps the old value except for the
    // width, which is worked out afresh as 24 / 2 = 12 and does not stay 10.
    run_text_escape(escape('f', {24, -1, -1, -1}), 1);
    EXPECT_EQ(std::string(s.face), "ＭＳ 明朝") << "no face keeps the face";
    EXPECT_EQ(s.mincho, 1);
    EXPECT_EQ(s.size, 24);
    EXPECT_EQ(s.width, 12) << "width -1 is half the new size";
    EXPECT_EQ(s.pitch, 25);
    EXPECT_EQ(s.proportional, 1);
    EXPECT_EQ(s.glyph_cache_match, 1);

    // The size stays 24 through -1, while a width that is given is taken as it stands. mincho
    // follows the face name, so the new face turns it off.
    run_text_escape(escape('f', {-1, 9, 30, 0}, "@ＭＳ ゴシック"), 1);
    EXPECT_EQ(std::string(s.face), "@ＭＳ ゴシック");
    EXPECT_EQ(s.mincho, 0);
    EXPECT_EQ(s.size, 24);
    EXPECT_EQ(s.width, 9);
    EXPECT_EQ(s.pitch, 30);
    EXPECT_EQ(s.proportional, 0);

    // 15 full-width characters and one more: the face keeps 30 bytes, never half a character.
    run_text_escape(escape('f', {-1, -1, -1, -1}, "ああああああああああああああああ"), 1);
    EXPECT_EQ(std::string(s.face), "あああああああああああああああ");
    // A font escape cut short has no face and reads its missing operands as 0.
    run_text_escape("f0x00000010", 1);
    EXPECT_EQ(std::string(s.face), "あああああああああああああああ");
    EXPECT_EQ(s.size, 16);
    // A missing operand is 0 and not -1, so the width becomes 0 here instead of half of 16.
    EXPECT_EQ(s.width, 0);
}

TEST_F(control_escape, cursor_colour_speed_and_waits) {
    text_style& s = console.style;
    run_text_escape(escape('c', {0x123456, 0x01000000}), 1);
    EXPECT_EQ(s.colour, 0x123456);
    EXPECT_EQ(s.shadow, 0x01000000);
    run_text_escape(escape('l', {30, 40}), 1);
    EXPECT_EQ(s.cursor_x, 30);
    EXPECT_EQ(s.cursor_y, 40);
    run_text_escape(escape('s', {7}), 1);
    EXPECT_EQ(s.speed, 7);

    script_clock.frame_time = 5000;
    run_text_escape(escape('t', {300}), 1);
    // The deadline is the frame time plus the operand: 5000 + 300.
    EXPECT_EQ(current_frame->wait_deadline, 5300);
    // Cleared so that a deadline set in spite of no_wait would show up in the next check.
    current_frame->wait_deadline = 0;
    run_text_escape("z", 1);
    EXPECT_EQ(s.no_wait, 1);
    run_text_escape(escape('t', {300}), 1);
    EXPECT_EQ(current_frame->wait_deadline, 0) << "no wait while no_wait is set";

    // "o" moves the cursor on a saved style, "r" brings the style back once.
    run_text_escape(escape('o', {5, -5}), 1);
    // The operands of "o" are added to the cursor: 30 + 5 and 40 - 5 both give 35.
    EXPECT_EQ(s.cursor_x, 35);
    EXPECT_EQ(s.cursor_y, 35);
    // Changed after "o" saved the style, so getting 0x123456 back proves that "r" restores the
    // whole style and not just the cursor.
    s.colour = 1;
    run_text_escape("r", 1);
    EXPECT_EQ(s.colour, 0x123456);
    EXPECT_EQ(s.cursor_x, 30);
    s.colour = 2;
    run_text_escape("r", 1);
    EXPECT_EQ(s.colour, 2) << "no saved style: the window keeps its own";
}

TEST_F(control_escape, events_carry_their_operands) {
    watch_events();
    // A script operand of -99 is dropped wherever it stands and the rest close up: {1, -99, 3,
    // ...} raises "script 1 3", with 3 in second place. An "x" without text still raises its
    // event, while "q" raises none. raised() has to hand over only the events since its last call,
    // as each row is compared alone.
    struct {
        std::string escape;
        std::vector<std::string> events;
    } cases[] = {
        {escape('g', {1, -99, 3, -99, -99, -99}), {"script 1 3"}},
        {escape('g', {-99, -99, -99, -99, -99, -99}), {"script"}},
        {escape('g', {6, 5, 4, 3, 2, 1}), {"script 6 5 4 3 2 1"}},
        {"xお知らせ", {"text お知らせ"}},
        {"x", {"text "}},
        {"n", {"new_line"}},
        {"N", {"new_line"}},
        {"p", {"page"}},
        {"P", {"replayed_page"}},
        {"w", {"clear"}},
        {"q", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escape);
        run_text_escape(c.escape, 1);
        EXPECT_EQ(raised(), c.events);
    }
}

TEST_F(control_escape, lines_pages_and_clears_change_the_window) {
    settings("VOICESKIPDEF\t1\n");
    text_style& s = console.style;
    s.origin_x = 10, s.origin_y = 20, s.area_width = 300, s.pitch = 25, s.indent = 15;
    s.cursor_x = 100, s.cursor_y = 20;
    console.line_text = "line";
    console.page_text = "page";

    run_text_escape("N", 1);
    // A new line starts at origin_x + indent = 10 + 15 = 25, one pitch further down: 20 + 25 = 45.
    EXPECT_EQ(s.cursor_x, 25);
    EXPECT_EQ(s.cursor_y, 45);
    EXPECT_EQ(console.line_text, "line") << "N keeps the line text";
    run_text_escape("n", 1);
    EXPECT_EQ(s.cursor_y, 70);
    EXPECT_EQ(console.line_text, "");

    s.no_wait = 1, s.speed = 3;
    run_text_escape("p", 1);
    EXPECT_EQ(s.no_wait, 0);
    EXPECT_EQ(s.speed, -1);

    // "p" has just reset both values, so they are set again to let "w" prove that it resets them
    // too.
    s.no_wait = 1, s.speed = 3;
    console.voice_log.count = 2;
    console.voice_log.entries[1].voice = "v1";
    console.style_saved = 1;
    console.line_text = "line";
    run_text_escape("w", 1);
    EXPECT_EQ(s.cursor_x, 10);
    EXPECT_EQ(s.cursor_y, 20);
    EXPECT_EQ(s.indent, 0);
    EXPECT_EQ(s.no_wait, 0);
    EXPECT_EQ(s.speed, -1);
    EXPECT_EQ(console.voice_log.count, 0);
    EXPECT_EQ(console.voice_log.entries[1].voice, "");
    EXPECT_EQ(console.style_saved, 0);
    EXPECT_EQ(console.page_text, "");
    EXPECT_EQ(console.line_text, "");

    // In vertical text lines advance to the left. The first one stands at origin_x + area_width =
    // 10 + 300 = 310 and the next one pitch further, at 285, with the cursor back at the top.
    settings("TATEGAKI\t1\n");
    s.cursor_x = 50;
    run_text_escape("w", 1);
    EXPECT_EQ(s.cursor_x, 310) << "down the page the first line is at the right";
    run_text_escape("n", 1);
    EXPECT_EQ(s.cursor_x, 285);
    EXPECT_EQ(s.cursor_y, 20);
}

TEST_F(control_escape, voices_start_with_the_flags_of_the_window) {
    settings("VOICESKIPDEF\t1\n");
    // Static because the hook is a plain function pointer and its lambda cannot capture; it is
    // cleared since it outlives a single run of the test.
    static std::vector<std::string> started;
    started.clear();
    text_escape_hooks.voice_slot_play = [](const char* file, int32_t n, int32_t from_script, int32_t male,
                                           int32_t skip) {
        started.push_back(std::string(file) + " " + std::to_string(n) + " " + std::to_string(from_script) + " " +
                          std::to_string(male) + " " + std::to_string(skip));
    };
    console.male_voice = 1;
    console.voice_skip = 0;
    run_text_escape("v3hero001", 1);
    run_text_escape("v", 0);
    // The digit after "v" is the number and the rest is the file; the third value is the second
    // argument of run_text_escape. male_voice and voice_skip count for one voice only: the first
    // start uses 1 and 0, then they return to 0 and to the VOICESKIPDEF value, which the second
    // start shows.
    EXPECT_EQ(started, (std::vector<std::string>{"hero001 3 1 1 0", " 0 0 0 1"}));
    EXPECT_EQ(console.male_voice, 0);
    EXPECT_EQ(console.voice_skip, 1);
}

TEST_F(control_escape, recording_follows_replay_suspension_and_the_top_newline) {
    run_text_escape(escape('l', {1, 2}), 1);
    EXPECT_EQ(newest_entry(), "\\l0x000000010x00000002");

    console.backlog_suspend = 1;
    run_text_escape("z", 1);
    EXPECT_EQ(console.style.no_wait, 1) << "a suspended backlog still runs the escape";
    EXPECT_EQ(newest_entry(), "\\l0x000000010x00000002");
    console.backlog_suspend = 0;

    // During a replay the second argument decides: 1, the script's own escape, has no effect, and
    // 0, the replay's, runs. Neither is recorded, or replaying the backlog would add to it.
    console.replay_state = 1;
    console.style.no_wait = 0;
    run_text_escape("z", 1);
    EXPECT_EQ(console.style.no_wait, 0) << "the script's own escapes wait for the replay";
    run_text_escape("z", 0);
    EXPECT_EQ(console.style.no_wait, 1) << "the replay's run";
    EXPECT_EQ(newest_entry(), "\\l0x000000010x00000002") << "and nothing is recorded";
    console.replay_state = 0;

    // "n" at the origin right after the skip-top-newline request is dropped, unrecorded.
    text_style& s = console.style;
    s.origin_x = s.cursor_x = 5, s.origin_y = s.cursor_y = 6, s.pitch = 25;
    // The request drops a single "n", and only with the cursor at the origin, hence the matching
    // coordinates above. The second "n" moves as usual, 6 + 25 = 31, and is recorded.
    console.skip_top_newline = 1;
    run_text_escape("n", 1);
    EXPECT_EQ(s.cursor_y, 6);
    EXPECT_EQ(console.skip_top_newline, 0);
    EXPECT_EQ(newest_entry(), "\\l0x000000010x00000002");
    run_text_escape("n", 1);
    EXPECT_EQ(s.cursor_y, 31);
    EXPECT_EQ(newest_entry(), "\\n");
    // Any other escape takes the request away.
    s.cursor_y = 6;
    console.skip_top_newline = 1;
    // The "s" escape uses up the request, so the "n" after it moves the cursor although it stands
    // at the top again.
    run_text_escape("s0x00000001", 1);
    run_text_escape("n", 1);
    EXPECT_EQ(s.cursor_y, 31);
}

}  // namespace
}  // namespace text_test
