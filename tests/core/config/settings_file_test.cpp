/*
 * Feeds settings text straight to the reader, without files, and compares the entries it collects.
 * A reader is made by env_reader_start() and may take several texts in turn; its entries, macros
 * and remaining line count carry over from one to the next. env_read_text() returns the name of
 * the chained file when it meets one, and following that name is left to the caller. The grammar
 * and macro tests are tables that flatten a whole result into one string, so a surplus or
 * misplaced entry fails as well.
 */
#include "core/config/settings_file.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The entries as "KEY=VALUE" lines, for comparing whole results.
std::string listing(const env_reader& r) {
    std::string out;
    for (const env_entry& e : r.entries) out += e.key + "=" + e.value + "\n";
    return out;
}

// For texts without a chain: a returned file name counts as a failure here, so a table case cannot
// stop early unnoticed.
std::string read_one(std::string_view text) {
    env_reader r = env_reader_start();
    EXPECT_FALSE(env_read_text(r, text));
    return listing(r);
}

struct grammar_case {
    const char* what;
    std::string text;
    std::string entries;
};

}  // namespace

TEST(settings_file, grammar) {
    // The NUL case passes its length, 10, because a plain literal would end at the NUL. Some
    // literals are split after a hex escape so that a following C or E is not read as another hex
    // digit. In the last two cases the value stands 99 and 100 bytes after the key; at 100 the key
    // counts as having no value and is dropped.
    const grammar_case cases[] = {
        {"key and value", "TITLEBAR x\n", "TITLEBAR=x\n"},
        {"CR LF lines, no final line feed", "A 1\r\nB 2\r\nC 3", "A=1\nB=2\nC=3\n"},
        {"any blanks separate; inner and trailing blanks kept", "A\t  x  y  \n", "A=x  y  \n"},
        {"a value holds what a key cannot", "A x=y\t#z //w\n", "A=x=y\t#z //w\n"},
        {"blank, control and slash lines are skipped",
         " TITLEBAR x\n//TITLEBAR y\n/K 1\n\tB 1\n\x01" "C 1\n\x7F" "E 1\nD 2\n", "D=2\n"},
        {"empty lines are skipped", "\n\r\n\nA 1\n", "A=1\n"},
        {"a key without a value is not stored", "A\nB   \nC\t\r\nD 1", "D=1\n"},
        {"duplicates are kept in order", "A 1\nA 2\na 3\n", "A=1\nA=2\na=3\n"},
        {"[EOF] ends the reading", "A 1\n[EOF]\nB 2\n", "A=1\n"},
        {"[EOF] with more on its line", "A 1\n[EOF]xyz\nB 2\n", "A=1\n"},
        {"[EOF] after a blank is only a skipped line", " [EOF]\nB 2\n", "B=2\n"},
        {"[eof] is a key without a value", "[eof]\nB 2\n", "B=2\n"},
        {"0x1A ends the text", "A 1\x1A\nB 2\n", "A=1\n"},
        {"a NUL ends its line", std::string("A x\0y\nB 2\n", 10), "A=x\nB=2\n"},
        {"| becomes a space", "A x|y||z|\n", "A=x y  z \n"},
        {"| as a trail byte stays", "A \x83\x7C|\x83\x7C\n", "A=\x83\x7C \x83\x7C\n"},
        {"Shift-JIS keys and values", "名前 ＢＲＩＶＥＬ　x\n", "名前=ＢＲＩＶＥＬ　x\n"},
        {"value within 99 bytes of the key", "A" + std::string(98, ' ') + "x\n", "A=x\n"},
        {"value beyond 99 bytes of the key", "A" + std::string(99, ' ') + "x\nB 1\n", "B=1\n"},
    };
    for (const grammar_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_one(c.text), c.entries);
    }
}

TEST(settings_file, macros) {
    // Each macro is replaced in one pass, from the lowest digit up. Text put in by %0 can
    // therefore still be expanded by %1, but %0 put in by %1 stays as it is. Nothing is expanded
    // when a macro is defined, only when a value uses it, so a redefinition leaves earlier entries
    // alone.
    const grammar_case cases[] = {
        {"a defined macro", "#define%1 Foo\nAPPNAME %1|Bar\n", "APPNAME=Foo Bar\n"},
        {"an undefined macro stands for itself", "APPNAME 100%1\n", "APPNAME=100%1\n"},
        {"every occurrence, left to right", "#define%5 ab\nA %5-%5%5\n", "A=ab-abab\n"},
        {"a definition without a value is empty", "#define%2\nA x%2y\n", "A=xy\n"},
        {"a definition keeps inner blanks and bars", "#define%0 a b|c\nA %0\n", "A=a b c\n"},
        {"a later macro expands what an earlier one put in", "#define%0 %1\n#define%1 B\nA %0\n", "A=B\n"},
        {"an earlier macro does not expand a later one's text", "#define%1 %0\n#define%0 Z\nA %1\n", "A=%0\n"},
        {"a macro's own pattern is not searched again", "#define%3 a%3b\nA %3\n", "A=a%3b\n"},
        {"a redefinition applies to later lines", "#define%1 a\nA %1\n#define%1 b\nB %1\n", "A=a\nB=b\n"},
        {"%% and a lone % stay", "#define%1 x\nA %%1%\n", "A=%x%\n"},
        {"#define%12 is an ordinary key", "#define%12 x\nA %1\n", "#define%12=x\nA=%1\n"},
        {"#define%a is an ordinary key", "#define%a x\n", "#define%a=x\n"},
        {"definitions are not stored", "#define%4 q\n", ""},
        {"a value of only a macro may become empty", "#define%1\nA %1\n", "A=\n"},
    };
    for (const grammar_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_one(c.text), c.entries);
    }
}

TEST(settings_file, expanded_values_are_kept_to_511_bytes_at_a_character_boundary) {
    std::string many;
    for (int i = 0; i < 200; ++i) many += "%1";
    env_reader r = env_reader_start();
    // 200 uses of a ten-byte macro would make 2000 bytes. The cut leaves 511, and since position
    // 500 starts a new round of digits, the tail is 0 to 9 followed by one more 0.
    env_read_text(r, "#define%1 0123456789\nA " + many + "\n#define%2 \x82\xA0\nB x" + many.substr(0, 2) + "%2\n");
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].value.size(), 511u);
    EXPECT_EQ(r.entries[0].value.substr(500), "01234567890");

    // 1 + 10 bytes, then double-byte characters: 1 + 10 + 2 * 250 = 511, the next one would not fit.
    std::string wide;
    for (int i = 0; i < 300; ++i) wide += "\x82\xA0";
    env_reader w = env_reader_start();
    // Two macros of 400 bytes are needed because one line holds at most 511 bytes, so a single
    // macro could not push the value past the limit.
    env_read_text(w, "#define%1 " + wide.substr(0, 400) + "\n#define%2 " + wide.substr(0, 400) + "\nA x0123456789%1%2\n");
    ASSERT_EQ(w.entries.size(), 1u);
    EXPECT_EQ(w.entries[0].value.size(), 511u);
    w = env_reader_start();
    // Without the leading x the count is even: 10 + 250 * 2 = 510. One byte is left over, and the
    // next character needs two.
    env_read_text(w, "#define%1 " + wide.substr(0, 400) + "\n#define%2 " + wide.substr(0, 400) + "\nA 0123456789%1%2\n");
    EXPECT_EQ(w.entries[0].value.size(), 510u) << "a double-byte character is never cut in half";
}

TEST(settings_file, chain_returns_the_next_file_and_skips_the_rest) {
    env_reader r = env_reader_start();
    std::optional<std::string> next = env_read_text(r, "A 1\n#chain other.env\nB 2\n");
    EXPECT_EQ(next, "other.env");
    EXPECT_EQ(listing(r), "A=1\n");
    // The chain line itself is charged, but the line after it is never read: two lines are used,
    // not three.
    EXPECT_EQ(r.lines_left, env_lines_max - 2);

    env_reader t = env_reader_start();
    EXPECT_EQ(env_read_text(t, "#chain next.env  \n"), "next.env") << "a file name never ends in blanks";
    env_reader n = env_reader_start();
    // The line is passed over and reading goes on, so the entry after it is still found.
    EXPECT_FALSE(env_read_text(n, "#chain\nA 1\n")) << "a chain without a file name leads nowhere";
    EXPECT_EQ(listing(n), "A=1\n");
}

TEST(settings_file, macros_carry_across_chained_files) {
    env_reader r = env_reader_start();
    // The same reader takes both texts, as happens when a chain is followed. A new reader for the
    // second text would leave %7 unexpanded.
    env_read_text(r, "#define%7 seven\n#chain b\n");
    env_read_text(r, "A %7\n");
    EXPECT_EQ(listing(r), "A=seven\n");
}

TEST(settings_file, at_most_400_lines_are_read_over_all_files) {
    // Builds count lines with keys numbered from "from", so the last stored key shows where
    // reading stopped. A comment_every text goes before each of them and uses up a line without
    // giving an entry.
    auto numbered = [](int from, int count, const char* comment_every) {
        std::string text;
        for (int i = from; i < from + count; ++i) {
            if (comment_every) text += comment_every;
            text += "K" + std::to_string(i) + " v\n";
        }
        return text;
    };
    {
        SCOPED_TRACE("a file of 500 lines");
        env_reader r = env_reader_start();
        env_read_text(r, numbered(0, 500, nullptr));
        ASSERT_EQ(r.entries.size(), 400u);
        EXPECT_EQ(r.entries.back().key, "K399");
        EXPECT_EQ(r.lines_left, 0);
    }
    {
        SCOPED_TRACE("comments count");
        env_reader r = env_reader_start();
        env_read_text(r, numbered(0, 500, "// note\n"));
        EXPECT_EQ(r.entries.size(), 200u);
    }
    {
        SCOPED_TRACE("300 lines, a chain, then a file of 200");
        env_reader r = env_reader_start();
        // The first text uses 300 lines and the chain line one more, which leaves 99 for the
        // second: 300 + 99 = 399 entries, the last being K1000 + 98.
        EXPECT_EQ(env_read_text(r, numbered(0, 300, nullptr) + "#chain b\n"), "b");
        env_read_text(r, numbered(1000, 200, nullptr));
        ASSERT_EQ(r.entries.size(), 399u);
        EXPECT_EQ(r.entries.back().key, "K1098");
    }
}

TEST(settings_file, long_lines_go_on_as_the_next_line) {
    {
        SCOPED_TRACE("511 bytes are one line; the rest starts the next");
        env_reader r = env_reader_start();
        // The key, the blank and 509 bytes fill the line to 511. What follows is parsed as a line
        // of its own, so B becomes a key although no line feed stands before it.
        env_read_text(r, "A " + std::string(509, 'x') + "B 1\n");
        EXPECT_EQ(listing(r), "A=" + std::string(509, 'x') + "\nB=1\n");
        EXPECT_EQ(r.lines_left, env_lines_max - 2);
    }
    {
        SCOPED_TRACE("the line feed counts: 510 bytes and a line feed are one line");
        env_reader r = env_reader_start();
        env_read_text(r, "A " + std::string(508, 'x') + "\nB 1\n");
        EXPECT_EQ(r.lines_left, env_lines_max - 2);
    }
    {
        SCOPED_TRACE("CR LF is one byte");
        env_reader r = env_reader_start();
        // Counted as two bytes, CR LF would make 512 and push the line feed into a third line.
        env_read_text(r, "A " + std::string(508, 'x') + "\r\nB 1\n");
        EXPECT_EQ(r.lines_left, env_lines_max - 2);
    }
    {
        SCOPED_TRACE("511 bytes and a line feed take two lines");
        env_reader r = env_reader_start();
        // The line feed no longer fits and is read alone as an empty line: it gives no entry but
        // costs one of the lines left.
        env_read_text(r, "A " + std::string(509, 'x') + "\nB 1\n");
        EXPECT_EQ(listing(r), "A=" + std::string(509, 'x') + "\nB=1\n");
        EXPECT_EQ(r.lines_left, env_lines_max - 3);
    }
    {
        SCOPED_TRACE("a double-byte character that does not fit starts the next line");
        env_reader r = env_reader_start();
        // 510 bytes are taken, so there is room for the lead byte only. The whole character moves
        // on and becomes the key of the next line.
        env_read_text(r, "A " + std::string(508, 'x') + "\x82\xA0 1\n");
        EXPECT_EQ(listing(r), "A=" + std::string(508, 'x') + "\n\x82\xA0=1\n");
    }
    {
        SCOPED_TRACE("one that fits stays");
        env_reader r = env_reader_start();
        // 2 + 507 + 2 = 511 just fits. The literal is split before B, which would otherwise be
        // read as part of the hex escape.
        env_read_text(r, "A " + std::string(507, 'x') + "\x82\xA0" + "B 1\n");
        EXPECT_EQ(listing(r), "A=" + std::string(507, 'x') + "\x82\xA0\nB=1\n");
    }
}

TEST(settings_file, decimal_reading) {
    // Leading blanks, one sign and then digits are read; the first other character ends the
    // number, so "- 3" is 0. Numbers out of range stop at INT_MAX or INT_MIN instead of wrapping,
    // however many digits follow.
    const std::pair<const char*, int> cases[] = {
        {"12", 12},          {"  -7", -7},          {"+5", 5},         {"12ab", 12},
        {"abc", 0},          {"0x10", 0},           {"", 0},           {" \t\r\n3", 3},
        {"- 3", 0},          {"007", 7},            {"1 2", 1},        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"123456789012345678901234567890", INT_MAX},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(env_decimal(text), value) << text;
}
