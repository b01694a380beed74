/*
 * Tests how a script's text and a box's text share the clipboard. Setting a script text raises
 * clipboard_append_flag; the next added text is joined to it and lowers the flag, and later ones
 * replace the contents. The remaining tests cover the length limits, cuts beside double-byte
 * characters and a clipboard that refuses a text.
 */
#include "core/diag/clipboard_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless_control.h"
#include "platform/os_clipboard.h"

namespace {

struct clipboard_text_test : testing::Test {
    // The flag is a global: a 1 left by another test would make the first added text append.
    void SetUp() override { clipboard_append_flag = 0; }
    void TearDown() override { clipboard_append_flag = 0; }
};

TEST_F(clipboard_text_test, a_box_text_after_a_script_text_is_appended_once) {
    ASSERT_EQ(clipboard_set_text("ab"), 0);
    EXPECT_EQ(clipboard_append_flag, 1);
    clipboard_add_text("cd");
    EXPECT_EQ(os_clipboard_get(), "abcd");
    EXPECT_EQ(clipboard_append_flag, 0);
    clipboard_add_text("ef");
    EXPECT_EQ(os_clipboard_get(), "ef");
}

TEST_F(clipboard_text_test, without_a_script_text_the_box_text_replaces_the_clipboard) {
    headless_clipboard_from_outside("other program");
    clipboard_add_text("box");
    EXPECT_EQ(os_clipboard_get(), "box");
}

TEST_F(clipboard_text_test, appending_stops_at_4096_bytes) {
    struct limit_case {
        std::size_t old_len, new_len;
        bool appended;
    };
    // The joined length must stay below 4096: 4000 + 95 = 4095 is appended, while 4000 + 96 and
    // 4095 + 1 reach 4096, so the new text replaces the old.
    const limit_case cases[] = {{4000, 95, true}, {4000, 96, false}, {4095, 1, false}, {0, 4095, true}};
    for (const limit_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.old_len) + "+" + std::to_string(c.new_len));
        std::string old_text(c.old_len, 'o'), new_text(c.new_len, 'n');
        ASSERT_EQ(clipboard_set_text(old_text.c_str()), 0);
        clipboard_add_text(new_text.c_str());
        EXPECT_EQ(os_clipboard_get(), c.appended ? old_text + new_text : new_text);
    }
}

TEST_F(clipboard_text_test, a_long_box_text_after_a_script_text_is_cut_to_4095_bytes_on_a_character) {
    clipboard_set_text("x");
    std::string long_text = std::string(4094, 'n') + "表";  // the double-byte character would end at 4096
    clipboard_add_text(long_text.c_str());
    EXPECT_EQ(os_clipboard_get(), std::string(4094, 'n'));
}

TEST_F(clipboard_text_test, get_text_cuts_on_a_character_and_terminates) {
    headless_clipboard_from_outside("a表b");
    // Filled with z so that a missing terminator would show in the comparisons.
    char buf[8] = "zzzzzzz";
    EXPECT_EQ(clipboard_get_text(buf, 3), 1);  // "a" and half of "表" would fit: only "a"
    EXPECT_STREQ(buf, "a");
    EXPECT_EQ(clipboard_get_text(buf, 8), 4);
    EXPECT_STREQ(buf, "a表b");
    headless_clipboard_from_outside(std::nullopt);
    EXPECT_EQ(clipboard_get_text(buf, 8), 0);
    EXPECT_STREQ(buf, "");
}

TEST_F(clipboard_text_test, a_clipboard_that_refuses_the_text_keeps_its_contents_and_the_flag) {
    headless_clipboard_from_outside("before");
    headless_fail_clipboard(true);
    EXPECT_EQ(clipboard_set_text("new"), -1);
    // With the flag still 0, a following box text does not get appended to contents the script
    // never set.
    EXPECT_EQ(clipboard_append_flag, 0);
    EXPECT_EQ(os_clipboard_get(), "before");
    headless_fail_clipboard(false);
}

}  // namespace
