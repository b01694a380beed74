// The version and support dialogs: their texts, the development options OK stores, and the links.
#include "shell/dialogs/about_dialogs.h"

#include <gtest/gtest.h>

#include "core/config/run_mode.h"
#include "platform/os_input.h"
#include "platform/os_keys.h"
#include "shell/window/window_settings.h"
#include "tests/shell/dialogs/dialogs_fixture.h"

namespace {

using about = dialogs_test;

// Each test runs a real dialog to its end through the headless platform and then inspects what it
// left behind. The order is fixed: settings() rewrites the settings file and empties the registry,
// options are preset after that, and player actions are queued before the dialog call because that
// call consumes them. Afterwards shown() gives the controls as they stood at opening, while the
// registry, the option getters and headless_opened() give the effects.
TEST_F(about, the_version_text_or_with_ctrl_the_statistics) {
    settings("APPNAME\tゲーム\nVERSION\t1.0\nCOPYRIGHT\t(C) us\n");
    about_dialog(false);
    EXPECT_EQ(last_dialog().name, "ABOUTDIALOG");
    EXPECT_EQ(shown(1007)->text, "\nゲーム\n1.0\n\n(C) us");
    // Ctrl has to be down when the dialog opens. It is let go before the checks, which read the
    // recorded dialog.
    os_input_note_key(OS_VK_CONTROL, true, false);
    about_dialog(false);
    os_input_note_key(OS_VK_CONTROL, false, false);
    const std::string& stats = shown(1007)->text;
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(stats.rfind("\nＢＲＩＶＥＬ　スクリプトエンジン\nBuild", 0), 0u)
        << "the built-in texts, not the settings'";
    // No cache was ever asked: its hit rate is 0.
    EXPECT_NE(stats.find("M/0%)\nThread("), std::string::npos) << stats;
}

TEST_F(about, ok_of_the_packaged_dialog_keeps_the_authors_options) {
    settings("");
    set_log_no_voice(1);
    watch_list_set("@flag");
    editor_command = "edit %fn%";
    headless_push_dialog_actions({act("ok")});
    about_dialog(false);
    EXPECT_EQ(get_log_no_voice(), 1);
    EXPECT_EQ(reg_options.watch_list, "@flag");
    EXPECT_EQ(editor_command, "edit %fn%");
}

TEST_F(about, the_development_dialog_stores_its_options) {
    settings("");
    run_mode = 0;
    set_fast_voice_play(1);
    set_auto_open_error_line(1);
    // Both checks are moved away from their opposite: 1006 goes from the preset 1 to 0. Since
    // reg() gives -1 for a missing value, the 0 below proves a write.
    headless_push_dialog_actions({act("check", 1004, 1), act("check", 1006, 0), act("text", 1011, 0, "@a #b"),
                                  act("text", 1010, 0, "vi +%line% %fn%"), act("ok")});
    about_dialog(true);
    EXPECT_EQ(last_dialog().name, "ABOUTDIALOG_DEBUG");
    EXPECT_EQ(shown(1008)->value, 1);
    EXPECT_EQ(reg("ReprotNoVoice"), 1);
    EXPECT_EQ(reg("AutoOpenErrorLine"), 0);
    EXPECT_EQ(reg_value_text(reg_value::WatchList), "@a #b");
    EXPECT_EQ(reg_value_text(reg_value::Editor), "vi +%line% %fn%");
    // A packaged run shows fast voice playback off whatever is stored.
    run_mode = 1;
    reg_value_set(reg_value::FastVoicePlay, 1);
    about_dialog(true);
    EXPECT_EQ(shown(1008)->value, 0);
}

TEST_F(about, only_web_links_open) {
    settings("URL\thttps://example.org/\nSUPPORTURL\tfile:///etc/passwd\nSUPPORTSTR\tone▼two▼three\n");
    headless_push_dialog_actions({act("click", 1012), act("ok")});
    about_dialog(false);
    EXPECT_EQ(shown(1012)->text, "https://example.org/");
    ASSERT_EQ(headless_opened().size(), 1u);
    EXPECT_EQ(headless_opened()[0], "https://example.org/");
    // The list of opened links runs on across both dialogs, so a refused second click leaves its
    // size at 1.
    headless_push_dialog_actions({act("click", 1012), act("ok")});
    user_support_dialog();
    EXPECT_EQ(last_dialog().name, "USERSUPPORT");
    EXPECT_EQ(shown(1060)->text, "one\ntwo\nthree");
    EXPECT_EQ(headless_opened().size(), 1u) << "a link that is not http or https opens nothing";
    // Without a URL the link is empty.
    settings("");
    about_dialog(false);
    EXPECT_EQ(shown(1012)->text, "");
}

}  // namespace
