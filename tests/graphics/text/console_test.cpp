// The console's bounded texts and the voice-line log.
#include "graphics/text/console.h"

#include <gtest/gtest.h>

#include "tests/graphics/text/text_fixture.h"

namespace text_test {
namespace {

using console_texts = text_scene;

// A kept text holds at most 2047 bytes, and a full-width character takes two. From 2040 bytes only
// three of the six fit, 2040 + 3 * 2 = 2046, and the one byte left cannot take half a character.
TEST_F(console_texts, kept_texts_are_cut_on_character_boundaries) {
    struct {
        const char* why;
        std::size_t kept_before;
        std::string add;
        std::size_t kept_after;
    } cases[] = {
        {"a half-width character fills the last byte", 2046, "a", 2047},
        {"a full-width one would pass it and is left out", 2046, "あ", 2046},
        {"the part that fits is kept", 2040, "ああああああ", 2046},
        {"a full text takes nothing", 2047, "a", 2047},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::string kept(c.kept_before, 'x');
        text_keep_append(kept, c.add);
        EXPECT_EQ(kept.size(), c.kept_after);
    }
    // The pending text keeps 1023 bytes: 511 full-width characters, not half of the 512th.
    std::string many;
    for (int i = 0; i < 550; ++i) many += "あ";
    console_set_pending(many);
    ASSERT_NE(console_pending_text(), nullptr);
    EXPECT_EQ(console_pending_text()->size(), 1022u);
    EXPECT_EQ(std::count_if(console.pending.begin(), console.pending.end(), [](auto& s) { return s.in_use != 0; }), 1)
        << "the old pending text went";
}

TEST_F(console_texts, the_voice_log_holds_twenty_entries) {
    console.style.pitch = 25;
    for (int i = 0; i < 25; ++i) {
        voice_line_log_add_voice("v" + std::to_string(i));
        voice_line_log_quote_start(100 + i);
        voice_line_log_close_height();
        // A quoted entry takes further voices, so the mark is cleared to let the next pass open a
        // new one. Once the log is full, count stays 20 and this line keeps touching entry 19;
        // passes 20 to 24 leave v19 and top 119 as they were.
        console.voice_log.entries[std::size_t(console.voice_log.count - 1)].quoted = 0;  // the quotation ends
    }
    EXPECT_EQ(console.voice_log.count, 20);
    EXPECT_EQ(voicelog_voice(19), "v19");
    EXPECT_EQ(voicelog_top(19), 119);
    struct {
        int32_t n;
        int32_t top;
        std::string voice;
    } reads[] = {{0, 100, "v0"}, {19, 119, "v19"}, {20, 0, ""}, {-1, 0, ""}, {1 << 30, 0, ""}};
    // Readable entries are 0 to count - 1; 20, -1 and 1 << 30 must give 0 or an empty text instead
    // of reaching outside the array.
    for (const auto& r : reads) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(voicelog_top(r.n), r.top);
        EXPECT_EQ(voicelog_voice(r.n), r.voice);
        EXPECT_EQ(voicelog_voices(r.n), "");
    }
}

TEST_F(console_texts, voice_names_stay_within_259_bytes) {
    // With entry 0 quoted, the names below all go to that entry: the first that fits becomes its
    // voice, later ones join the voices list after a comma.
    console.voice_log.entries[0].quoted = 1;
    const std::string name_259(259, 'n');
    voice_line_log_add_voice(std::string(260, 'x'));
    EXPECT_EQ(voicelog_voice(0), "") << "a name that does not fit is left out";
    voice_line_log_add_voice(name_259);
    voice_line_log_add_voice(std::string(200, 'a'));
    voice_line_log_add_voice(std::string(58, 'b'));
    // The list already holds 200 + 1 + 58 = 259 bytes, so a comma and one more letter are left
    // out.
    voice_line_log_add_voice("c");
    EXPECT_EQ(voicelog_voice(0), name_259);
    EXPECT_EQ(voicelog_voices(0), std::string(200, 'a') + "," + std::string(58, 'b'));
}

TEST_F(console_texts, a_reset_clears_the_window_flags) {
    settings("VOICESKIPDEF\t1\n");
    console_set_pending("あ");
    // Raised by hand, so the zeros read below can only come from the reset; voice_skip takes the
    // VOICESKIPDEF value instead.
    console.open = console.skip_top_newline = console.backlog_suspend = 1;
    console_reset();
    EXPECT_EQ(console_pending_text(), nullptr);
    EXPECT_EQ(message_window_state(), 0);
    EXPECT_EQ(console.skip_top_newline, 0);
    EXPECT_EQ(console.backlog_suspend, 0);
    EXPECT_EQ(console.voice_skip, 1);
}

}  // namespace
}  // namespace text_test
