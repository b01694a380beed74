/*
 * Checks that showing and closing the start-up notice each dispatch waiting messages, and that the
 * template name, the platform's notice and the result of closing stay in step. A hidden window
 * whose procedure counts user messages makes the pumping visible; that procedure is a plain
 * function, so the count is a global that SetUp clears.
 */
#include "core/diag/boot_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "core/diag/main_window.h"
#include "platform/os_dialogs.h"

namespace {

int messages_seen = 0;
intptr_t counting_proc(os_window, uint32_t id, uintptr_t, intptr_t) {
    if (id == OS_MSG_USER) ++messages_seen;
    return 0;
}

struct boot_dialog_test : testing::Test {
    void SetUp() override {
        messages_seen = 0;
        window = os_window_create("w", {0, 0, 10, 10}, OS_WINDOW_HIDDEN, counting_proc);
    }
    // Keeps a box left up by a failed test out of the next one; with none shown the call just
    // returns 1.
    void TearDown() override { boot_dialog_close(); }
    os_window window = 0;
};

TEST_F(boot_dialog_test, show_and_close_pump_messages_and_keep_the_state) {
    os_post_message(window, OS_MSG_USER, 0, 0);
    EXPECT_EQ(boot_dialog_show(window, "NAMECACHE"), 0);
    EXPECT_EQ(messages_seen, 1);
    EXPECT_STREQ(boot_dialog_template(), "NAMECACHE");
    // The platform shows it as the start-up notice.
    std::optional<os_notice> notice = os_notice_shown();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->owner, window);
    EXPECT_EQ(notice->caption, "BOOTING BRIVEL...");
    EXPECT_EQ(notice->text, "フォルダ情報の読み込み中…");
    os_post_message(window, OS_MSG_USER, 0, 0);
    EXPECT_EQ(boot_dialog_close(), 0);
    EXPECT_EQ(messages_seen, 2);
    EXPECT_EQ(boot_dialog_template(), nullptr);
    EXPECT_FALSE(os_notice_shown().has_value());
    EXPECT_EQ(boot_dialog_close(), 1);
}

TEST_F(boot_dialog_test, an_unknown_template_fails_after_closing_the_shown_box) {
    EXPECT_EQ(boot_dialog_show(0, "namecache"), 0);
    // The failed show has already closed the first box, so the close below finds none and returns
    // 1.
    EXPECT_EQ(boot_dialog_show(0, "OTHER"), -1);
    EXPECT_EQ(boot_dialog_template(), nullptr);
    EXPECT_EQ(boot_dialog_close(), 1);
}

}  // namespace
