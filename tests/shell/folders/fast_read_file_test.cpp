// The fast-read file's lines: comments, blanks, empty lines, long lines and what is taken from it.
#include "shell/folders/fast_read_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/folders/save_folders.h"
#include "tests/support/temp_folder.h"

namespace {

// The length is passed along with the pointer, so a NUL inside the text does not shorten it before
// fast_read_lines sees it.
std::vector<std::string> lines_of(std::string_view text, std::size_t wanted = 3) {
    return fast_read_lines({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, wanted);
}

// The text is a std::string and not a plain pointer because one row has a NUL in the middle and
// needs its explicit length of 8.
struct lines_case {
    const char* why;
    std::string text;
    std::vector<std::string> expected;
};

// Skipped lines do not count towards the limit: in the fourth row three unusable lines come first,
// and both "one" and "two" are still returned. After a NUL the rest of that line is lost, so "cd"
// vanishes, but reading goes on with "ef".
TEST(fast_read_file, lines_keep_what_is_left_of_comments_and_blanks) {
    const lines_case cases[] = {
        {"leading blanks and a ; comment", "   D:\\cache ; the HDD copy\n", {"D:\\cache"}},
        {"a // comment and tabs", "\t/srv/cache\t// fast\r\n", {"/srv/cache"}},
        {"the earlier of ; and // wins", "a//b;c\nx;y//z\n", {"a", "x"}},
        {"empty and comment-only lines are skipped", "\n ; nothing\r\n//\n one \n two\n", {"one", "two"}},
        {"at most three lines", "1\n2\n3\n4\n", {"1", "2", "3"}},
        {"a last line without newline", "1\n2", {"1", "2"}},
        {"a NUL ends its line", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
        {"bytes below 0x20 are blanks", "\x01\x1f x \x7f\n", {"x \x7f"}},
        {"a Shift-JIS name keeps its trail bytes", "\x83\x5c\x83\x74\x83\x67\n", {"\x83\x5c\x83\x74\x83\x67"}},
        {"nothing usable", " \r\n;\n//x\n", {}},
        {"a long folder is taken whole", std::string(2000, 'd') + "\n", {std::string(2000, 'd')}},
    };
    for (const lines_case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(lines_of(c.text), c.expected);
    }
    EXPECT_EQ(lines_of("1\n2\n3\n", 1), std::vector<std::string>{"1"});
}

TEST(fast_read_file, the_inf_file_comes_before_the_txt_file) {
    // This relies on the folder the tests are started from having no fast-read file of its own.
    EXPECT_FALSE(fast_read_file_read());
    temp_folder here;
    scoped_current_folder in(here.path());
    here.write("fastread.txt", "from txt\n");
    EXPECT_EQ(fast_read_file_read(), std::vector<std::string>{"from txt"});
    // Both files exist now, and only the INF file's line is returned: the two are not merged.
    here.write("FASTREAD.INF", "from inf\n");
    EXPECT_EQ(fast_read_file_read(), std::vector<std::string>{"from inf"});
}

}  // namespace
