/*
 * Moves text between scripts and the headless clipboard, with texts of the program's own and texts
 * put there from outside, and checks the change counter and the two calls aimed at other windows.
 */
#include "platform/os_clipboard.h"
#include "tests/core/builtins/builtin_fixture.h"

namespace {

using clipboard_builtins = builtin_test;

TEST_F(clipboard_builtins, set_and_get_cut_on_a_character_boundary) {
    EXPECT_EQ(call_int("clipboard_set", {"コピー"}), 0);
    EXPECT_EQ(os_clipboard_get(), "コピー");
    EXPECT_EQ(call_text("clipboard_get$"), "コピー");

    std::string outside = "a";
    for (int i = 0; i < 1100; ++i) outside += "あ";
    headless_clipboard_from_outside(outside);
    std::string got = call_text("clipboard_get$");
    EXPECT_EQ(got.size(), 2031u);  // "a" and 1015 characters; the next would end past 2031 bytes
    EXPECT_EQ(got, outside.substr(0, 2031));

    // Without a text on the clipboard the script gets an empty string, not an error.
    headless_clipboard_from_outside(std::nullopt);
    EXPECT_EQ(call_text("clipboard_get$"), "");
}

TEST_F(clipboard_builtins, changes_are_taken_once) {
    clipboard_change_count = 3;
    EXPECT_EQ(call_int("clipboard_changes"), 3);
    EXPECT_EQ(call_int("clipboard_changes"), 0);
}

TEST_F(clipboard_builtins, nothing_is_typed_into_other_programs) {
    os_clipboard_set("x");
    // Read after the test's own write, so that a later difference could only come from the paste
    // call.
    uint32_t sequence = os_clipboard_sequence();
    EXPECT_EQ(call_int("paste_to_other_window"), 0);
    EXPECT_EQ(os_clipboard_sequence(), sequence);
    EXPECT_TRUE(headless_boxes().empty());
    EXPECT_EQ(call_int("activate_other_window"), 0);
}

}  // namespace
