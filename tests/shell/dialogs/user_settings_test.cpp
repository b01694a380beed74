// The user settings: their defaults from the settings file, the registry values that override them,
// the accessors, and the settings built-ins that read and change them.
#include <gtest/gtest.h>

#include "graphics/text/console.h"
#include "tests/shell/dialogs/dialogs_fixture.h"

namespace {

using user_settings_tests = dialogs_test;

// The settings text fills the record first and the registry is laid over it by user_settings_load,
// so a value found in both comes from the registry: moji_speed goes from 800 to 1200.
TEST_F(user_settings_tests, defaults_come_from_the_settings_file_and_the_registry_overrides_them) {
    settings("MOJISPEED\t800\nMUSICVOL\t300\nISTALKMALE\t0\n");
    EXPECT_EQ(user_settings.moji_speed, 800);
    EXPECT_EQ(user_settings.music_volume, 300);
    EXPECT_EQ(user_settings.talk_male, 0);
    // The last three fields have no line in the settings text, so they show the built-in defaults.
    // Index 29 is the highest voice slot that config_get_voice_level reaches.
    EXPECT_EQ(user_settings.effect_speed, 1000);
    EXPECT_EQ(user_settings.voice_musicdown_volume, 500);
    EXPECT_EQ(user_settings.voice_levels[29], 1000);
    reg_write_text(reg_global_name(), reg_local_name(), "MojiSpeed", "1200");
    reg_write_text(reg_global_name(), reg_local_name(), "MusicVolume", "loud");  // not a number: 0
    reg_write_text(reg_global_name(), reg_local_name(), "VoiceSetupLvl3", "0");
    user_settings_load();
    EXPECT_EQ(user_settings.moji_speed, 1200);
    // A registry value that is present but unreadable still wins: it counts as 0 and does not fall
    // back to the file's 300.
    EXPECT_EQ(user_settings.music_volume, 0);
    // The number in the value name is the array index itself, and a stored 0 is a real level, not
    // a missing one.
    EXPECT_EQ(user_settings.voice_levels[3], 0);
}

TEST_F(user_settings_tests, accessors_follow_their_switches) {
    settings("");
    // The first seven numbers of a row are written into the record and the last four are what the
    // accessors must return, in the order the fields are declared here.
    struct {
        const char* why;
        int32_t play_music, music, play_sound, sound, voice, male, female;
        int32_t music_get, sound_on, male_on, female_on;
    } cases[] = {
        {"all on", 1, 650, 1, 650, 1000, 1, 1, 650, 1, 1, 1},
        {"music off reads as volume 0", 0, 650, 1, 650, 1000, 1, 1, 0, 1, 1, 1},
        {"sound volume 0 switches sounds off", 1, 650, 1, 0, 1000, 1, 1, 650, 0, 1, 1},
        {"voice volume 0 switches both voices off", 1, 650, 1, 650, 0, 1, 1, 650, 1, 0, 0},
        {"the voice switches themselves", 1, 650, 0, 650, 1000, 0, 1, 650, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // All seven fields are assigned on each pass, so no row depends on what the one before it
        // left behind.
        user_settings.play_music = c.play_music;
        user_settings.music_volume = c.music;
        user_settings.play_sound = c.play_sound;
        user_settings.sound_volume = c.sound;
        user_settings.voice_volume = c.voice;
        user_settings.talk_male = c.male;
        user_settings.talk_female = c.female;
        // With play_music at 0 this gives 0 although the record still holds 650; the stored volume
        // is not lost by switching music off.
        EXPECT_EQ(music_volume_get(), c.music_get);
        // Both the switch and a volume above 0 are needed: 1 with volume 0 gives 0, and so does 0
        // with volume 650.
        EXPECT_EQ(sound_enabled(), c.sound_on);
        EXPECT_EQ(voice_male_enabled(), c.male_on);
        EXPECT_EQ(voice_female_enabled(), c.female_on);
    }
}

// Every getter reads what its setter wrote, and the setters that persist write the registry at once.
TEST_F(user_settings_tests, every_setter_writes_and_its_getter_reads) {
    // The file starts this switch at 1, so the 0 written by its setter below is a visible change.
    settings("QUICKLOAD_FAILSAFE\t1\n");
    struct {
        const char* setter;
        const char* getter;  // null: no getter of its own
        const char* value_name;
        int32_t value;
    } cases[] = {
        {"config_set_effect_speed", "config_get_effect_speed", "EffectSpeed", 1500},
        {"config_set_moji_speed", "config_get_moji_speed", "MojiSpeed", 300},
        {"config_set_auto_speed", "config_get_auto_speed", "AutoSpeed", 4000},
        {"config_set_music_volume", nullptr, "MusicVolume", 120},
        {"config_set_sound_volume", nullptr, "SoundVolume", 130},
        {"config_set_voice_volume", nullptr, "VoiceVolume", 140},
        {"config_set_quickload_failsafe", "config_get_quickload_failsafe", "QuickloadFailsafe", 0},
        {"config_set_quicksave_failsafe", "config_get_quicksave_failsafe", "QuicksaveFailsafe", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setter);
        EXPECT_EQ(call_int(c.setter, {c.value}), 0);
        // No row uses -1, so a setter that left the registry alone could not pass by matching the
        // fallback.
        EXPECT_EQ(reg_read_int(reg_global_name(), reg_local_name(), c.value_name, -1), c.value);
        if (c.getter) {
            EXPECT_EQ(call_int(c.getter), c.value);
        }
    }
    // Three volume setters ran, yet the list holds one entry: only the music setter passes its
    // volume on to the music.
    EXPECT_EQ(music_applied(), std::vector<int32_t>{120}) << "the playing music takes the new volume";
    EXPECT_EQ(sound_volume_get(), 130);
    EXPECT_EQ(voice_volume_get(), 140);
    // The getters of the record's other fields and of the font switches.
    EXPECT_EQ(call_int("config_get_voice_continue"), 0);
    EXPECT_EQ(call_int("config_get_voice_musicdown_vol"), 500);
    EXPECT_EQ(call_int("config_get_talk_female"), 1);
    EXPECT_EQ(call_int("config_get_font_anti"), 1);
    EXPECT_EQ(call_int("config_get_font_bold"), 0);
    // The switch is changed behind the getter's back, and the getter must show it without another
    // user_settings_load.
    reg_value_set(reg_value::FontBold, 1);
    EXPECT_EQ(call_int("config_get_font_bold"), 1);
}

TEST_F(user_settings_tests, the_text_speed_of_the_window_comes_before_the_setting) {
    settings("MOJISPEED\t800\n");
    EXPECT_EQ(call_int("config_get_moji_speed"), 800);
    // A window speed of 300 hides the setting's 800 without replacing it. Once the speed is -1 the
    // window has none of its own, and 800 is seen again.
    console.style.speed = 300;
    EXPECT_EQ(call_int("config_get_moji_speed"), 300);
    console.style.speed = -1;
    EXPECT_EQ(call_int("config_get_moji_speed"), 800);
}

TEST_F(user_settings_tests, voice_levels_are_clamped_and_silent_while_female_voices_are_off) {
    settings("");
    // The two end slots get different levels so that the result tells which one was read: 45 is
    // clamped to 29 and gives 7, -3 is clamped to 0 and gives 9.
    user_settings.voice_levels[29] = 7;
    user_settings.voice_levels[0] = 9;
    EXPECT_EQ(call_int("config_get_voice_level", {45}), 7);
    EXPECT_EQ(call_int("config_get_voice_level", {-3}), 9);
    // The silence comes from the getter: slot 0 still holds 9 while the call returns 0.
    user_settings.talk_female = 0;
    EXPECT_EQ(call_int("config_get_voice_level", {0}), 0);
}

TEST_F(user_settings_tests, font_names_and_voice_texts_keep_their_limits) {
    settings("");
    // The names run from face0 to face16, so face15 is the 16th and last one kept. The temporary
    // string lives until the call has returned, which keeps its c_str() valid.
    for (int i = 0; i < 17; ++i) call_int("select_font_add", {("face" + std::to_string(i)).c_str()});
    EXPECT_EQ(user_settings.added_font_count, 16) << "the 17th name is ignored";
    EXPECT_TRUE(font_is_listed("face15"));
    EXPECT_FALSE(font_is_listed("FACE15")) << "listed is an exact match";
    EXPECT_TRUE(font_is_added("FACE15")) << "added ignores case";
    EXPECT_FALSE(font_is_listed("face16"));
    // A face of 40 bytes is cut to 31; a two-byte character across the limit goes whole.
    std::string long_face = std::string(30, 'a') + "表" + "bbbbbbb";
    call_int("config_set_font_face", {long_face.c_str(), 1});
    // The 30 letters fill bytes 0 to 29. Only the first half of the next character would fit in
    // byte 30, so the face ends at 30 bytes, not 31.
    EXPECT_EQ(call_text("config_get_font_face$"), std::string(30, 'a'));
    EXPECT_EQ(font_is_proportional(), 1);
    // voice_setup sets the given names in order and clears the rest.
    user_settings.voice_names[5] = "old";
    call_int("voice_setup", {"a", "b"});
    EXPECT_EQ(user_settings.voice_names[1], "b");
    EXPECT_EQ(user_settings.voice_names[5], "");
    std::string long_name(200, 'n');
    call_int("voice_setup_set_labels", {long_name.c_str()});
    EXPECT_EQ(user_settings.voice_labels[0].size(), 127u);
}

TEST_F(user_settings_tests, a_cancelled_font_dialog_gives_the_face_passed_in) {
    settings("");
    // The actions are queued before the call because the dialog opens and closes inside it.
    headless_push_dialog_actions({act("cancel")});
    EXPECT_EQ(call_text("font_select_dialog$", {"ＭＳ ゴシック", 0}), "ＭＳ ゴシック");
    EXPECT_EQ(last_dialog().name, "SELFONT");
    EXPECT_EQ(last_dialog().result, 2);
    // OK on another row takes that face.
    call_int("select_font_add", {"added face"});
    // The selection has to come before the ok, since ok returns the face chosen at that moment.
    headless_push_dialog_actions({act("select", 1009, 0), act("ok")});
    EXPECT_EQ(call_text("font_select_dialog$", {"ＭＳ ゴシック", 1}), "added face");
}

}  // namespace
