#include "platform/sjis.h"

#include <gtest/gtest.h>

#include "tests/support/utf8.h"

// "表" is 0x95 0x5C and "ソ" is 0x83 0x5C: their trail byte is "\". "ア" is 0x83 0x41: trail "A".
TEST(sjis, trail_bytes_are_never_single_characters) {
    const std::string hyou = "表";
    ASSERT_EQ(hyou, "\x95\x5C");
    std::string s = "x" + hyou + "\\y";
    EXPECT_EQ(sjis_find_char(s, '\\'), 3u);
    EXPECT_EQ(sjis_find_last_char(s, '\\'), 3u);
    EXPECT_EQ(sjis_find_char("アA", 'A'), 2u);
    EXPECT_EQ(sjis_find_char("ア", 'A'), std::string::npos);
}

// "ポ" is 0x83 0x7C (trail "|") and "ー" 0x81 0x5B (trail "[").
TEST(sjis, find_matches_only_on_character_boundaries) {
    EXPECT_EQ(sjis_find("ポ|", "|"), 2u);
    EXPECT_EQ(sjis_find("ポ", "|"), std::string::npos);
    EXPECT_EQ(sjis_find("ー[", "["), 2u);
    EXPECT_EQ(sjis_find("ア「", "「"), 2u);
    EXPECT_EQ(sjis_find("\x83\x81\x75", "「"), std::string::npos);  // "\x83\x81" is one character
    EXPECT_EQ(sjis_find("abc", ""), std::string::npos);
}

TEST(sjis, case_folding_leaves_double_byte_characters_alone) {
    EXPECT_EQ(sjis_lower("ABCアZ"), "abcアz");
    EXPECT_EQ(sjis_upper("abcア"), "ABCア");
    EXPECT_TRUE(sjis_iequal("BG01.PNG", "bg01.png"));
    EXPECT_FALSE(sjis_iequal("ア", "\x83\x61"));  // lowering the trail byte would make them equal
}

TEST(sjis, stepping_stops_at_nul_and_end) {
    const std::string lone_lead = "\x83";
    EXPECT_EQ(sjis_next(lone_lead.c_str()), lone_lead.c_str() + 1);
    EXPECT_EQ(sjis_next(lone_lead.c_str() + 1), lone_lead.c_str() + 1);
    const char lead_then_nul[] = {'\x83', '\0', 'a', '\0'};
    EXPECT_EQ(sjis_next(lead_then_nul), lead_then_nul + 1);
    const std::string lone = "\x83";
    EXPECT_EQ(sjis_char_len(lone, 0), 1u);
}

TEST(sjis, cut_falls_on_a_character_boundary) {
    std::string s = "aアイ";  // 1 + 2 + 2 bytes
    EXPECT_EQ(sjis_cut(s, 2), "a");
    EXPECT_EQ(sjis_cut(s, 3), "aア");
    EXPECT_EQ(sjis_cut(s, 10), s);
}

TEST(sjis, converts_to_and_from_utf8) {
    EXPECT_EQ(sjis_to_utf8("終了してよろしいですか？"), utf8(u8"終了してよろしいですか？"));
    EXPECT_EQ(utf8_to_sjis(utf8(u8"表示")), "表示");
    EXPECT_FALSE(sjis_to_utf8_strict("\x83").has_value());
    EXPECT_FALSE(utf8_to_sjis_strict("\xF0\x9F\x98\x80").has_value());  // no Shift-JIS form
    EXPECT_EQ(utf8_to_sjis("a\xF0\x9F\x98\x80"
                           "b")
                  .front(),
              'a');
}
