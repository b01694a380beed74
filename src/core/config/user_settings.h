// The player's preferences: read once at start-up from the program's registry key (their defaults
// from the settings file), changed by the settings dialogs and the settings built-ins, read by the
// audio, the text rendering and the scripts.
//
// Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/hook_table.h"

struct user_settings_record {
    int32_t voice_continue = 0;
    int32_t voice_panning = 0;
    int32_t voice_musicdown = 0;
    int32_t effect_speed = 1000;
    int32_t moji_speed = 1000;
    int32_t auto_speed = 1000;
    int32_t music_volume = 650;  // 0 ... 1000
    int32_t voice_volume = 1000;
    int32_t sound_volume = 650;
    int32_t talk_male = 1;
    int32_t talk_female = 1;
    int32_t play_music = 1;
    int32_t play_sound = 1;
    int32_t voice_musicdown_volume = 500;
    std::array<int32_t, 30> voice_levels{};  // 0 off, 1000 on

    std::string font_face;  // at most 31 bytes
    int32_t font_proportional = 0;
    std::array<std::string, 16> added_fonts;  // select_font_add, at most 31 bytes each
    int32_t added_font_count = 0;
    std::string always_listed_font;           // at most 31 bytes
    std::array<std::string, 30> voice_names;  // VOICE_SETUP's characters, at most 127 bytes each
    std::array<std::string, 15> voice_labels;
};
extern user_settings_record user_settings;

// The field sizes: texts are cut to one byte less at a character boundary.
constexpr std::size_t font_face_size = 32;
constexpr std::size_t voice_text_size = 128;

// Reads every field from the registry (start-up reads the skip's FastModeFlg_AR beside it).
void user_settings_load();
// Back to the defaults of the record (tests).
void user_settings_clear();

// The accessors the audio, the text rendering and the shell read.
int32_t music_volume_get();  // 0 while music is off
int32_t sound_volume_get();
int32_t voice_volume_get();
int32_t sound_enabled();         // PlaySound, 0 while the sound volume is 0
int32_t voice_female_enabled();  // TalkFemale, 0 while the voice volume is 0
int32_t voice_male_enabled();    // TalkMale, 0 while the voice volume is 0
int32_t font_bold_get();
int32_t font_fuchidori_get();
int32_t font_shadow_get();
int font_is_proportional();
int font_is_listed(const char* face);      // exact match with an added name
int font_is_added(std::string_view face);  // match ignoring case
int32_t save_screenpos_get();
void save_screenpos_set(int32_t on);
int32_t quickload_failsafe_get();
int32_t quicksave_failsafe_get();
void quickload_failsafe_set(int32_t v);
void quicksave_failsafe_set(int32_t v);

// The settings' writers: each keeps the value and writes its registry value.
void effect_speed_set(int32_t v);
void moji_speed_set(int32_t v);
void auto_speed_set(int32_t v);
void music_volume_set(int32_t v);  // also applied to the playing music
void sound_volume_set(int32_t v);  // also applied to the sound slots
void voice_volume_set(int32_t v);  // also applied to the voice slot
// Writes the volumes and the four switches of the record; user_settings_write_audio those and the
// voice options.
void user_settings_write_volumes();
void user_settings_write_audio();
void user_settings_write_speeds();
// The text font face (cut to 31 bytes) and its proportional flag; kept in memory only.
void font_face_set(std::string_view face, int32_t proportional);

// What the settings reach of the sound subsystem (the shape: core/hook_table.h). Each fallback does
// nothing.
struct settings_audio_hook_table {
    // The music volume (0 ... 1000) applied to the playing music, as a preview or for good.
    void (*music_volume_apply)(int32_t volume);
    // The sound volume applied to the four sound slots, the voice volume to the voice slot.
    void (*sound_volume_apply)(int32_t volume);
    void (*voice_volume_apply)(int32_t volume);
    // The switches and volumes of the record applied again to what plays (after a dialog's OK).
    void (*audio_switches_apply)();
};
inline constexpr settings_audio_hook_table settings_audio_hooks_fallbacks = {
    .music_volume_apply = hook_nothing<void, int32_t>,
    .sound_volume_apply = hook_nothing<void, int32_t>,
    .voice_volume_apply = hook_nothing<void, int32_t>,
    .audio_switches_apply = hook_nothing<void>,
};
inline constexpr std::array settings_audio_hooks_members = {"music_volume_apply", "sound_volume_apply",
                                                            "voice_volume_apply", "audio_switches_apply"};
static_assert(hook_members_match<settings_audio_hook_table>(settings_audio_hooks_members));
extern settings_audio_hook_table settings_audio_hooks;
void settings_audio_hooks_reset();
