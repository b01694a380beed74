#include "core/builtins/text_fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

text_reader reader_of(std::string data) {
    text_reader r;
    r.data = std::move(data);
    return r;
}

TEST(text_fields, decimal_reading) {
    struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"", 0},           {"42", 42},        {"  \t-17x", -17}, {"+8", 8},
        {"12ab", 12},      {"abc", 0},        {"0x10", 0},       {"\"5\"", 0},
        {"- 3", 0},        {"2147483647", INT_MAX},              {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},   {"-99999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_decimal(c.text), c.value);
    }
}

TEST(text_fields, trimming_and_quotes) {
    EXPECT_EQ(text_trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(text_trim("   "), "");
    EXPECT_EQ(text_unquote("\"b\""), "b");
    EXPECT_EQ(text_unquote("\"\""), "");
    EXPECT_EQ(text_unquote("\""), "\"");  // one byte is not a pair
    EXPECT_EQ(text_unquote("\"b"), "\"b");
    EXPECT_EQ(text_unquote("\"\"x\"\""), "\"x\"");  // one pair only
}

TEST(text_fields, comments_are_cut_and_comment_lines_told_apart) {
    struct {
        const char* line;
        const char* clean;
        bool comment_only;
    } cases[] = {
        {"  a b  ", "a b", false},
        {"a ; note", "a", false},
        {"a // note ; more", "a", false},
        {"a/b", "a/b", false},
        {"; note", "", true},
        {"   // note", "", true},
        {"", "", false},
        {" \t\r\n", "", false},
        // The trail byte of ソ is 0x5C and of ア 0x41; neither ends a field or starts a comment.
        {"ソア;x", "ソア", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(line_clean(c.line), c.clean);
        std::optional<std::string_view> kept = line_clean_comment(c.line);
        EXPECT_EQ(!kept.has_value(), c.comment_only);
        if (kept) {
            EXPECT_EQ(*kept, c.clean);
        }
    }
}

// A first line of two fields and a trailing comma, a blank line, a comment line and a 7.
TEST(text_fields, fields_across_lines) {
    text_reader r = reader_of("a, b,\r\n\n; only a comment\n7\n");
    std::vector<std::string> got;
    for (int i = 0; i < 5; ++i) got.push_back(text_reader_field(r));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "", "7", ""}));
}

TEST(text_fields, lines_and_texts) {
    text_reader lines = reader_of("first ; c\n\n   \n;c\nlast");
    EXPECT_EQ(text_reader_next_line(lines), "first");
    EXPECT_EQ(text_reader_next_line(lines), "");  // blank lines are returned
    EXPECT_EQ(text_reader_next_line(lines), "");
    EXPECT_EQ(text_reader_next_line(lines), "last");  // the comment line is passed over
    EXPECT_EQ(text_reader_next_line(lines), "");

    text_reader texts = reader_of("first ; c\n\n   \n;c\nlast");
    EXPECT_EQ(text_reader_next_text(texts), "first");
    EXPECT_EQ(text_reader_next_text(texts), "last");
    EXPECT_EQ(text_reader_next_text(texts), "");
}

TEST(text_fields, the_pending_rest_is_taken_first) {
    text_reader r = reader_of("a, b c ;x\nnext\n");
    EXPECT_EQ(text_reader_field(r), "a");
    EXPECT_EQ(text_reader_next_line(r), "b c");
    EXPECT_EQ(text_reader_next_line(r), "next");

    text_reader t = reader_of("a,\nnext\n");
    EXPECT_EQ(text_reader_field(t), "a");
    EXPECT_EQ(text_reader_next_text(t), "");  // the rest after a trailing comma is one blank
    EXPECT_EQ(text_reader_next_text(t), "next");
}

TEST(text_fields, long_lines_are_cut_on_character_boundaries) {
    // 2046 ASCII bytes and one double-byte character: the character would end past 2047 bytes and
    // starts the next piece.
    std::string line(2046, 'x');
    line += "ア";
    text_reader r = reader_of(line + "\nz");
    std::optional<std::string> first = text_reader_line(r);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, std::string(2046, 'x'));
    EXPECT_EQ(text_reader_line(r), "ア");
    EXPECT_EQ(text_reader_line(r), "z");
    EXPECT_EQ(text_reader_line(r), std::nullopt);

    // A line of exactly 2047 bytes leaves its line end for the next read, as an empty line.
    text_reader exact = reader_of(std::string(2047, 'y') + "\nz");
    EXPECT_EQ(text_reader_line(exact)->size(), 2047u);
    EXPECT_EQ(text_reader_line(exact), "");
    EXPECT_EQ(text_reader_line(exact), "z");
}

TEST(text_fields, a_nul_ends_the_text_of_its_line) {
    text_reader r = reader_of(std::string("ab\0cd\nef", 8));
    EXPECT_EQ(text_reader_line(r), "ab");
    EXPECT_EQ(text_reader_line(r), "ef");
}

TEST(text_fields, a_lead_byte_never_takes_the_line_end) {
    text_reader r = reader_of("x\x83\nnext\x83\r\nlast\x83");
    EXPECT_EQ(text_reader_line(r), "x\x83");
    EXPECT_EQ(text_reader_line(r), "next\x83");
    EXPECT_EQ(text_reader_line(r), "last\x83");
    EXPECT_EQ(text_reader_line(r), std::nullopt);
}

}  // namespace
