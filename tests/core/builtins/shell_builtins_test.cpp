/*
 * Checks the built-ins that open links and help documents, show dialogs, save pages or mount data
 * sets. Nothing is really opened: the headless platform lists what it was given, and hooks record
 * saved pages and count the calls made before a dialog. Settings come from a file that each test
 * writes into its own temporary game folder.
 */
#include "core/config/settings.h"
#include "core/diag/message_box.h"
#include "tests/core/builtins/builtin_fixture.h"

namespace {

std::vector<std::string> saved_pages;
int before_dialogs = 0;

class shell_builtins : public builtin_test {
protected:
    void SetUp() override {
        builtin_test::SetUp();
        // The settings outlive a test, so they are cleared both here and in TearDown.
        env_clear();
        saved_pages.clear();
        before_dialogs = 0;
        message_box_hooks.before_dialog = [] { ++before_dialogs; };
        general_builtin_hooks.page_save_kwt = [](int32_t page, const std::string& name) {
            saved_pages.push_back(std::to_string(page) + " " + name);
        };
    }
    void TearDown() override {
        message_box_hooks_reset();
        env_clear();
        builtin_test::TearDown();
    }
    // Reads a settings file of the given text from a game folder.
    void settings(const char* text) {
        // The order matters: the file must exist and the base folder be set before env_load()
        // looks the name up.
        game.write("brivel.env", text);
        vfs_set_base_folder(game.path());
        env_load("brivel.env");
    }
    temp_folder game;
};

TEST_F(shell_builtins, web_open_hands_an_http_link_to_the_opener) {
    EXPECT_EQ(call_int("web_open", {"example.com/page"}), 0);
    EXPECT_EQ(headless_opened(), (std::vector<std::string>{"http://example.com/page"}));
    EXPECT_EQ(before_dialogs, 1);
}

TEST_F(shell_builtins, web_open_passes_no_link_of_more_than_one_word) {
    // A blank would make two arguments of one; the opener refuses it before starting anything.
    call_int("web_open", {"example.com/a b"});
    EXPECT_TRUE(headless_opened().empty());
}

TEST_F(shell_builtins, help_open_opens_the_games_own_document) {
    // The help file is named relative to the game folder, so that folder is made the current one.
    scoped_current_folder here(game.path());
    settings("HELP_FILE manual\\index.html\n");
    call_int("help_open");  // no such file yet
    EXPECT_TRUE(headless_opened().empty());
    game.write("manual/index.html", "<html>");
    EXPECT_EQ(call_int("help_open"), 0);
    // The backslash of the setting has become a slash by the time the opener gets the path.
    EXPECT_EQ(headless_opened(), (std::vector<std::string>{"manual/index.html"}));
    // Both calls count: the hook runs even when the file turns out to be missing.
    EXPECT_EQ(before_dialogs, 2);
}

TEST_F(shell_builtins, help_open_without_a_help_file_or_outside_the_game) {
    call_int("help_open");  // the default "none"
    // Cleared before each new settings file, so that no HELP_FILE of an earlier step is left over.
    env_clear();
    settings("HELP_FILE NONE\n");
    call_int("help_open");
    // Compared before the two paths outside the game are tried; of those the test asks only that
    // nothing is opened.
    EXPECT_EQ(before_dialogs, 0);
    env_clear();
    settings("HELP_FILE ..\\other\\help.html\n");
    call_int("help_open");
    env_clear();
    settings("HELP_FILE /etc/passwd\n");
    call_int("help_open");
    EXPECT_TRUE(headless_opened().empty());
}

TEST_F(shell_builtins, page_save_kwt_takes_a_bare_name_only) {
    EXPECT_EQ(call_int("page_save_kwt", {7, "shot"}), 0);
    // Two Retry answers, one for the error box of each refused name.
    development(2);
    call_int("page_save_kwt", {7, "..\\shot"});
    call_int("page_save_kwt", {7, "cache/shot"});
    EXPECT_TRUE(boxed("page_save_kwt : ファイル名[..\\shot]が不正です"));
    EXPECT_EQ(saved_pages, (std::vector<std::string>{"7 shot"}));
}

TEST_F(shell_builtins, dialogs_and_data_sets) {
    static int dialogs = 0;
    // Adding 1 here and 10 below tells the dialogs apart: 11 means one call of each, while the
    // same one twice would give 2 or 20.
    general_builtin_hooks.speed_dialog = [] { dialogs += 1; };
    general_builtin_hooks.volume_dialog = [] { dialogs += 10; };
    EXPECT_EQ(call_int("speed_dialog"), 0);
    EXPECT_EQ(call_int("volume_dialog"), 0);
    EXPECT_EQ(dialogs, 11);

    game.write("extra/a.txt", "x");
    // The folder name given to dataset_mount is found under this base folder, so it is set first.
    vfs_set_base_folder(game.path());
    EXPECT_EQ(call_int("dataset_mount", {"extra"}), 0);
    EXPECT_TRUE(source_set_describe("extra").has_value());
    EXPECT_EQ(call_int("dataset_unmount", {"extra"}), 0);
}

}  // namespace
