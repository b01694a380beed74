// The settings dialogs driven as the player drives them: what they show, what OK stores, what Cancel
// leaves alone.
#include "shell/dialogs/settings_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/vm/skip_state.h"
#include "shell/dialogs/enter_string.h"
#include "tests/shell/dialogs/dialogs_fixture.h"

namespace {

using settings_dialogs = dialogs_test;

// Two kinds of test stand here. The plain ones feed tables to the pure functions behind the
// dialogs: speed scaling, the font filter and the screen mode list. The fixture ones write a
// settings file, queue player actions or load a timed script, run the dialog, and then compare its
// opening controls, the registry, the user settings and the recorded audio calls. settings()
// clears the registry and reloads the user settings, so a test that wants its own starting values
// sets them after that call.
TEST(speed_scaling, the_page_puts_the_settings_default_at_1000) {
    struct {
        // The position is value * 1000 / def with the fraction dropped: 1600 over 800 gives 2000,
        // and 5000 over 3 gives 5000000 / 3 = 1666666. The result is not limited to the range of a
        // slider.
        int32_t value, def, position;
    } cases[] = {
        {800, 800, 1000},   {1600, 800, 2000}, {0, 800, 0},
        {1000, 1000, 1000}, {700, 0, 700},  // a default of 0 shows the value as it is
        {5000, 3, 1666666},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(speed_to_position(c.value, c.def), c.position);
    }
    // The way back is position * def / 1000, so 500 * 800 / 1000 = 400. A default of 0 again
    // passes the number through, which also avoids a division by zero on the way out.
    EXPECT_EQ(speed_from_position(500, 800), 400);
    EXPECT_EQ(speed_from_position(500, 0), 500);
}

TEST_F(settings_dialogs, the_speed_dialog_stores_what_the_player_moved) {
    settings("CTRLKEYDEF\t1\n");
    headless_push_dialog_actions({act("slider", 1002, 2000), act("check", 1004, 1), act("ok")});
    speedconfig_dialog();
    EXPECT_EQ(last_dialog().name, "SPEEDCONFIG");
    EXPECT_EQ(reg("MojiSpeed"), 2000);
    // OK writes both speeds, including the one the player never moved.
    EXPECT_EQ(reg("EffectSpeed"), 1000);
    EXPECT_EQ(get_fast_mode_already_read(), 1);
    // Without CTRLKEYDEF the skip check is removed.
    settings("");
    headless_push_dialog_actions({act("cancel")});
    speedconfig_dialog();
    // shown() returns null when the dialog has no such control, so null here means removed, not
    // merely hidden or unticked.
    EXPECT_EQ(shown(1004), nullptr);
    EXPECT_EQ(shown(1001)->high, 5000);
}

// A value goes back through the scaling only if its slider moved. With a default of 3, a speed of
// 5 stands at 5 * 1000 / 3 = 1666, and 1666 * 3 / 1000 is 4, so converting untouched sliders would
// change settings a little on every OK.
TEST_F(settings_dialogs, the_speed_page_scales_and_keeps_untouched_values_exact) {
    settings("MOJISPEED\t800\nEFFECTSPEED\t3\nQUICKLOAD_FAILSAFE\t2\n");
    user_settings.effect_speed = 5;  // position 1666: stored back it would drift to 4
    // The tab is chosen by an index from 0, but the controls of this first tab are recorded under
    // page 1, hence the second argument of shown() below.
    headless_push_dialog_actions({act("tab", 0, 0), act("slider", 1003, 500), act("ok")});
    config_dialog();
    EXPECT_EQ(last_dialog().name, "CONFIG_ALL");
    EXPECT_EQ(shown(1002, 1)->value, 1000) << "MOJISPEED 800 stands at 1000";
    EXPECT_EQ(shown(1006, 1), nullptr) << "no quick-load confirmation with QUICKLOAD_FAILSAFE 2";
    EXPECT_EQ(shown(1008, 1), nullptr);
    EXPECT_EQ(user_settings.effect_speed, 5);
    EXPECT_EQ(user_settings.moji_speed, 800);
    EXPECT_EQ(user_settings.auto_speed, 500);
    EXPECT_EQ(reg("AutoSpeed"), 500);
    EXPECT_EQ(reg("MusicVolume"), 650) << "OK of the configuration writes the audio values too";
    EXPECT_EQ(switches_applied(), 1);
    EXPECT_EQ(reg("CONFIG_LASTPAGE"), 0);
}

TEST_F(settings_dialogs, a_volume_preview_is_undone_by_cancel) {
    settings("");
    headless_push_dialog_actions({act("slider", 1001, 100), act("slider", 1001, 200), act("cancel")});
    volumeconfig_dialog();
    // Each slider move is applied at once so the player hears it; the last entry, 650, is Cancel
    // putting back the volume held before the dialog opened.
    EXPECT_EQ(music_applied(), (std::vector<int32_t>{100, 200, 650}));
    EXPECT_EQ(user_settings.music_volume, 650);
    EXPECT_EQ(reg("MusicVolume"), -1) << "nothing written";
    // A right click is Cancel too.
    music_applied().clear();
    // A right click is given as a script line, whose first number is the time in milliseconds; the
    // events are loaded instead of pushed.
    headless_input_script s = headless_input_parse("0 dialog slider 1001 10\n0 dialog rightclick\n");
    ASSERT_EQ(s.error_line, 0) << s.error;
    headless_input_load(s.events);
    volumeconfig_dialog();
    // Result 2 is the dialog's Cancel, as 1 is its OK.
    EXPECT_EQ(last_dialog().result, 2);
    EXPECT_EQ(music_applied(), (std::vector<int32_t>{10, 650}));
    EXPECT_EQ(reg("MusicVolume"), -1);
    headless_push_dialog_actions({act("slider", 1001, 10), act("ok")});
    volumeconfig_dialog();
    EXPECT_EQ(reg("MusicVolume"), 10);
}

// The checks are worded as "off", so a tick is stored as 0: 1006 turns PlayMusic off and 1005
// TalkFemale. TalkMale was left unticked and is stored as 1.
TEST_F(settings_dialogs, volume_ok_stores_the_switches_ticked_as_off) {
    settings("");
    headless_push_dialog_actions({act("slider", 1003, 300), act("check", 1006, 1), act("check", 1005, 1), act("ok")});
    volumeconfig_dialog();
    EXPECT_EQ(reg("SoundVolume"), 300);
    EXPECT_EQ(reg("PlayMusic"), 0);
    EXPECT_EQ(reg("TalkFemale"), 0);
    EXPECT_EQ(reg("TalkMale"), 1);
    EXPECT_EQ(switches_applied(), 1);
    // While music is switched off the effective volume reads 0, whatever level is stored.
    EXPECT_EQ(music_volume_get(), 0);
}

// ALTGENDER replaces the text of the male check and makes the female one neutral. GENDERFREE
// removes the male check altogether and leaves one neutral check for voices.
TEST_F(settings_dialogs, the_gender_settings_rename_or_remove_the_voice_checks) {
    struct {
        const char* settings;
        const char* male_text;  // null: removed
        const char* female_text;
    } cases[] = {
        {"", "男性の音声をＯＦＦ", "女性の音声をＯＦＦ"},
        {"ALTGENDER\t主人公の音声をＯＦＦ\n", "主人公の音声をＯＦＦ", "音声をＯＦＦ"},
        {"GENDERFREE\t1\n", nullptr, "音声をＯＦＦ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        settings(c.settings);
        headless_push_dialog_actions({act("cancel")});
        volumeconfig_dialog();
        if (c.male_text) {
            // The control must exist before its text is read, since shown() gives null for a
            // removed one.
            ASSERT_NE(shown(1004), nullptr);
            EXPECT_EQ(shown(1004)->text, c.male_text);
        } else {
            EXPECT_EQ(shown(1004), nullptr);
        }
        EXPECT_EQ(shown(1005)->text, c.female_text);
    }
}

TEST_F(settings_dialogs, the_volume_page_previews_on_its_timer) {
    settings("");
    // The 250 ms before Cancel leave the preview timer room to fire. With all events at time 0 the
    // dialog could close before the tick that silences the music.
    headless_input_script s = headless_input_parse("0 dialog tab 1\n0 dialog check 1006 1\n250 dialog cancel\n");
    ASSERT_EQ(s.error_line, 0) << s.error;
    headless_input_load(s.events);
    config_dialog();
    // Music off silences the preview within 100 ms; Cancel puts the stored volume back.
    ASSERT_GE(music_applied().size(), 2u);
    EXPECT_EQ(music_applied().front(), 0);
    EXPECT_EQ(music_applied().back(), 650);
    EXPECT_EQ(reg("PlayMusic"), -1);
    EXPECT_EQ(reg("CONFIG_LASTPAGE"), 1) << "the tab on show is remembered after Cancel too";
    // The next opening shows that tab first.
    headless_push_dialog_actions({act("check", 1016, 1), act("slider", 1062, 42), act("ok")});
    // No tab action is queued this time: the volume controls can be reached because the dialog
    // reopens on the remembered tab.
    config_dialog();
    EXPECT_EQ(reg("VoiceMusicdown"), 1);
    EXPECT_EQ(reg("VoiceMusicdownVol"), 42);
    EXPECT_EQ(reg("VoiceContinue"), 0) << "ticked stands for off: ISVOICECONTINUE 0 stays 0";
}

TEST_F(settings_dialogs, the_voice_dialog_shows_the_named_characters_and_writes_both_female_values) {
    settings("");
    // Characters are counted from 0 and their checks start at 1004, so "A" is 1004, the empty name
    // 1005 and "C" 1006.
    call_int("voice_setup", {"A", "", "C"});
    call_int("voice_setup_set_labels", {"", "label"});
    user_settings.voice_levels[2] = 0;
    headless_push_dialog_actions({act("check", 1004, 1), act("check", 1006, 0), act("check", 1039, 1), act("ok")});
    voice_setup_dialog();
    EXPECT_EQ(last_dialog().name, "VOICE_SETUP");
    EXPECT_EQ(shown(1005), nullptr) << "a check without a name is removed";
    EXPECT_EQ(shown(1006)->value, 1) << "a character whose level is 0 is ticked";
    // A label that is empty stays in the dialog but hidden, unlike a nameless check, which is
    // removed.
    EXPECT_FALSE(shown(1049)->visible);
    EXPECT_TRUE(shown(1050)->visible);
    // Ticking a character mutes it, so its level becomes 0; clearing the tick on character 2
    // brings its level from 0 to 1000.
    EXPECT_EQ(reg("VoiceSetupLvl0"), 0);
    EXPECT_EQ(reg("VoiceSetupLvl2"), 1000);
    EXPECT_EQ(reg("IsTalkFemale"), 0);
    EXPECT_EQ(reg("TalkFemale"), 0);
    EXPECT_EQ(switches_applied(), 1);
}

TEST_F(settings_dialogs, the_extra_settings_store_the_index_of_each_ticked_button) {
    settings("");
    // This has to follow settings(), which empties the registry.
    reg_value_set(reg_value::WindowColor, 3);
    headless_push_dialog_actions({act("click", 1089), act("click", 1085), act("check", 1005, 1), act("ok")});
    extrasetup_dialog();
    EXPECT_EQ(shown(1076)->value, 1) << "the stored index is ticked when the dialog opens";
    // What is stored is the button's place in its group, not an offset of its id: index 3 is
    // control 1076, yet 7 is not reached through 1080.
    EXPECT_EQ(reg("WindowColor"), 7);
    EXPECT_EQ(reg("HSceneNormal"), 2);
    EXPECT_EQ(reg("KokkaWait"), 0);
    EXPECT_EQ(reg("HOnseiFemale"), 1);
    EXPECT_EQ(reg("HOnseiMale"), 0);
}

TEST(font_filter, families_the_list_takes) {
    // Stands for the names already in the list; the filter refuses them so that no face appears
    // twice.
    const std::vector<std::string> added = {"added"};
    struct {
        const char* why;
        // The three flags after the name are Japanese, raster and fixed pitch. The last five rows
        // ask for any pitch, so pitch cannot be the reason they are refused.
        font_family_info family;
        int32_t proportional;
        bool taken;
    } cases[] = {
        {"a fixed Japanese face", {"IPAGothic", true, false, true}, 0, true},
        {"a proportional face while fixed pitch is wanted", {"IPAPGothic", true, false, false}, 0, false},
        {"a proportional face when any pitch will do", {"IPAPGothic", true, false, false}, 1, true},
        {"the always-listed face whatever its pitch", {"always", true, false, false}, 0, true},
        {"not Japanese", {"DejaVu Sans", false, false, true}, 1, false},
        {"vertical", {"@IPAGothic", true, false, true}, 1, false},
        {"メイリオ", {"メイリオ", true, false, true}, 1, false},
        {"raster", {"Fixed", true, true, true}, 1, false},
        {"added already", {"added", true, false, true}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(font_enum_filter(c.family, c.proportional, "always", added), c.taken);
    }
}

TEST(screen_modes, the_list_per_screen_and_setting) {
    // Width, height, bits and frequency. The set holds the awkward cases: a mode smaller than the
    // game, an 8-bit one, one with frequency 0 and a pair of equal ones. The first two are left
    // out, the third is listed without "Hz", and the pair gives a single line.
    const std::vector<os_display_mode> modes = {
        {640, 480, 32, 60},  {800, 600, 16, 60},  {800, 600, 32, 0},    {800, 600, 8, 60},
        {1024, 768, 32, 60}, {1280, 720, 32, 60}, {1920, 1080, 32, 60}, {1920, 1080, 32, 60},
    };
    auto texts = [](const screen_mode_list& l) {
        std::vector<std::string> t;
        for (const screen_mode_entry& e : l.entries) t.push_back(e.text);
        return t;
    };
    screen_mode_inputs in;
    in.modes = modes;
    in.client_width = 800;
    in.client_height = 600;
    // Aspect 2 stands for 16:9 and 1 for 16:10, matching the places of those entries in the list.
    in.aspect = 2;
    in.wide = 2;  // FullScWide5's default: the screen's class
    screen_mode_list l = screen_mode_entries(in);
    EXPECT_EQ(texts(l),
              (std::vector<std::string>{"標準(4:3優先)/高速", "標準(16:10優先)/高速", "標準(16:9優先)/高速",
                                        "ワイド対策 - 最適化拡大/やや高速", "800x600 16Bit 60Hz", "800x600 32Bit",
                                        "1024x768 32Bit 60Hz", "1280x720 32Bit 60Hz", "1920x1080 32Bit 60Hz"}));
    EXPECT_EQ(l.selected, 2) << "the entry of the stored class";
    in.wide = 5;  // no entry has it: the screen's aspect class
    EXPECT_EQ(screen_mode_entries(in).selected, 2);
    in.wide = 2;
    EXPECT_EQ(l.entries[3], (screen_mode_entry{"ワイド対策 - 最適化拡大/やや高速", 0, 0, 3, 1024, 768}));
    // Real modes carry an aspect class too: 1280x720 is 16:9 and gets 2, while 1024x768 is 4:3 and
    // gets 0.
    EXPECT_EQ(l.entries[7].wide, 2);
    EXPECT_EQ(l.entries[6].wide, 0);
    // The stored mode is selected.
    in.frequency = 60, in.bits = 32, in.wide = 0, in.width = 1024, in.height = 768;
    // Four general entries and two 800x600 modes come first, so 1024x768 is entry 6. Class, size,
    // bits and frequency are all set to match it.
    EXPECT_EQ(screen_mode_entries(in).selected, 6);
    // A 16:10 screen adds the second wide measure.
    in = {};
    // The reset above empties the mode list as well, so it must be given again.
    in.modes = modes;
    in.client_width = 800;
    in.client_height = 600;
    in.aspect = 1;
    EXPECT_EQ(screen_mode_entries(in).entries[4].text, "ワイド対策 - 最適化拡大２/中速");
    // Without wide detection: the plain entry and the modes of exactly the game's size.
    in.detect_wide_monitor = false;
    EXPECT_EQ(texts(screen_mode_entries(in)),
              (std::vector<std::string>{"標準", "800x600 16Bit 60Hz", "800x600 32Bit"}));
    // The accelerated path offers the start-up resolution first; a 1280 x 1024 game in shrink mode 2
    // needs only 800 x 450.
    in = {};
    in.use_direct3d = true;
    in.modes = modes;
    in.client_width = 1280;
    in.client_height = 1024;
    // At full size, 1280x1024 would rule out the 800x600 mode. The smaller need admits it but
    // still drops 640x480, which is narrower than 800.
    in.shrink_mode = 2;
    l = screen_mode_entries(in);
    EXPECT_EQ(l.entries[0], (screen_mode_entry{"起動時の解像度(推奨)", 0, 0, 1, -1, -1}));
    EXPECT_EQ(texts(l)[1], "800x600 16Bit 60Hz");
    EXPECT_EQ(l.selected, 0);
}

// Cancel in the middle of the queue does not close the dialog; it stays open until the OK behind
// it arrives and returns the text typed before.
TEST_F(settings_dialogs, enter_string_ends_only_on_ok) {
    settings("TITLEBAR\tゲーム\n");
    headless_push_dialog_actions({act("text", 1011, 0, "typed"), act("cancel"), act("ok")});
    EXPECT_EQ(enter_string_dialog("prompt", "default"), "typed");
    EXPECT_EQ(last_dialog().caption, "ゲーム");
    EXPECT_EQ(shown(1049)->text, "prompt");
    // The opening text is what the record holds here, so it is still the default although "typed"
    // was entered.
    EXPECT_EQ(shown(1011)->text, "default");
    // Unattended, it takes OK on its current text.
    EXPECT_EQ(enter_string_dialog("prompt", "default"), "default");
    EXPECT_EQ(last_dialog().result, 1);
    EXPECT_FALSE(headless_input_state().ime_on) << "the input method is off again";
}

}  // namespace

namespace {

bool listed(const std::vector<std::string>& list, const char* face) {
    return std::find(list.begin(), list.end(), face) != list.end();
}

TEST_F(settings_dialogs, the_font_list_puts_added_names_first_and_filters_by_pitch) {
    settings("");
    // Registered before the lists are built, as the names to put first are read at that time.
    call_int("select_font_add", {"my face"});
    std::vector<std::string> fixed = font_list_entries(0), any = font_list_entries(1);
    ASSERT_FALSE(fixed.empty());
    EXPECT_EQ(fixed.front(), "my face");
    EXPECT_TRUE(listed(fixed, "IPAGothic"));
    EXPECT_FALSE(listed(fixed, "IPAPGothic")) << "a proportional face while fixed pitch is wanted";
    EXPECT_TRUE(listed(any, "IPAPGothic"));
    // An always-listed face passes the pitch test, so the proportional one now appears even in the
    // fixed-pitch list.
    call_int("select_font_set_always", {"IPAPGothic"});
    EXPECT_TRUE(listed(font_list_entries(0), "IPAPGothic"));
    for (const std::string& f : any) EXPECT_NE(f.front(), '@');
    // The dialog selects the current face, ignoring case.
    font_face_set("ipagothic", 0);
    headless_push_dialog_actions({act("ok")});
    selfont_dialog();
    // What is stored is the spelling of the list entry, not the lower-case name set before. A
    // failed match would have left another row selected or none.
    EXPECT_EQ(user_settings.font_face, "IPAGothic");
}

TEST_F(settings_dialogs, a_new_full_screen_mode_is_stored) {
    settings("CLIENT_WIDTH\t800\nCLIENT_HEIGHT\t600\n");
    // The first opening is cancelled and serves only to read the list, because the row of a mode
    // depends on which modes the screen offers.
    headless_push_dialog_actions({act("cancel")});
    screen_option_dialog();
    const os_control* list = shown(1009);
    ASSERT_NE(list, nullptr);
    auto row = std::find(list->rows.begin(), list->rows.end(), "1024x768 32Bit 60Hz");
    ASSERT_NE(row, list->rows.end());
    // The row number is worked out before the second opening, while last_dialog() and the list
    // pointer still refer to the same record.
    headless_push_dialog_actions(
        {act("select", 1009, int32_t(row - list->rows.begin())), act("check", 1005, 1), act("ok")});
    screen_option_dialog();
    EXPECT_EQ(reg("RegWidth3"), 1024);
    EXPECT_EQ(reg("RegHeight3"), 768);
    // A real 4:3 mode has class 0, which replaces the aspect class kept for the general entries.
    EXPECT_EQ(reg("FullScWide5"), 0);
    EXPECT_EQ(get_full_screen_freq(), 60);
    EXPECT_EQ(get_full_screen_bits(), 32);
    EXPECT_EQ(get_topmost(), 1) << "the dialog keeps the preference for its next application";
    EXPECT_EQ(shown(1006), nullptr) << "no fit check without FITTOSCREEN";
}

}  // namespace
