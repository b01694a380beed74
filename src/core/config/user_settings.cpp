/*
 * Keeps the player's preferences in one global record, with the registry as the lasting copy.
 * Loading fills the record, and most getters answer from it. A setter for a speed or volume
 * changes the record first, passes a volume on through the audio hooks, then writes the registry.
 * The font style, screen position and failsafe options have no field in the record and go through
 * the registry functions on each call. The write functions store groups of fields as the record
 * holds them, without calling the hooks.
 */
#include "core/config/user_settings.h"

#include <cstdio>

#include "core/config/registry.h"
#include "core/config/settings.h"
#include "platform/sjis.h"

user_settings_record user_settings;
// Starts out with the fallbacks, so the volume setters can call through the table before real
// audio functions are put in.
settings_audio_hook_table settings_audio_hooks = settings_audio_hooks_fallbacks;
void settings_audio_hooks_reset() { settings_audio_hooks = settings_audio_hooks_fallbacks; }

namespace {

// Index 7 reads "VoiceSetupLvl7"; the longest name, for index 29, takes 15 characters and a
// terminator, which fits the 32 bytes.
int voice_level_read(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "VoiceSetupLvl%d", i);
    return reg_read_int(reg_global_name(), reg_local_name(), name, 1000);
}

}  // namespace

// Overwrites the numeric preferences only: the font fields, voice names and voice labels keep what
// they hold, and no audio hook is called here.
void user_settings_load() {
    user_settings_record& u = user_settings;
    u.voice_continue = reg_value_int(reg_value::VoiceContinue);
    u.voice_panning = reg_value_int(reg_value::VoicePanning);
    u.voice_musicdown = reg_value_int(reg_value::VoiceMusicdown);
    u.effect_speed = reg_value_int(reg_value::EffectSpeed);
    u.moji_speed = reg_value_int(reg_value::MojiSpeed);
    u.auto_speed = reg_value_int(reg_value::AutoSpeed);
    u.music_volume = reg_value_int(reg_value::MusicVolume);
    u.voice_volume = reg_value_int(reg_value::VoiceVolume);
    u.sound_volume = reg_value_int(reg_value::SoundVolume);
    u.talk_male = reg_value_int(reg_value::TalkMale);
    u.talk_female = reg_value_int(reg_value::TalkFemale);
    u.play_music = reg_value_int(reg_value::PlayMusic);
    u.play_sound = reg_value_int(reg_value::PlaySound);
    u.voice_musicdown_volume = reg_value_int(reg_value::VoiceMusicdownVol);
    for (int i = 0; i < 30; ++i) u.voice_levels[std::size_t(i)] = voice_level_read(i);
}

void user_settings_clear() { user_settings = user_settings_record{}; }

// Switching music off keeps the stored volume: with 650 stored and play_music 0 this gives 0, and
// 650 again once the switch is back on.
int32_t music_volume_get() { return user_settings.play_music ? user_settings.music_volume : 0; }
int32_t sound_volume_get() { return user_settings.sound_volume; }
int32_t voice_volume_get() { return user_settings.voice_volume; }
int32_t sound_enabled() { return user_settings.sound_volume ? user_settings.play_sound : 0; }
int32_t voice_female_enabled() { return user_settings.voice_volume ? user_settings.talk_female : 0; }
int32_t voice_male_enabled() { return user_settings.voice_volume ? user_settings.talk_male : 0; }
int32_t font_bold_get() { return reg_value_int(reg_value::FontBold); }
int32_t font_fuchidori_get() { return reg_value_int(reg_value::Fuchidori); }
int32_t font_shadow_get() { return reg_value_int(reg_value::FontShadow); }
int font_is_proportional() { return user_settings.font_proportional; }

int font_is_listed(const char* face) {
    // Turned away first because comparing a std::string with a null pointer is undefined.
    if (!face) return 0;
    // The count bounds the search, so it must not exceed the 16 slots of added_fonts.
    for (int i = 0; i < user_settings.added_font_count; ++i)
        if (user_settings.added_fonts[std::size_t(i)] == face) return 1;
    return 0;
}

int font_is_added(std::string_view face) {
    for (int i = 0; i < user_settings.added_font_count; ++i)
        if (sjis_iequal(user_settings.added_fonts[std::size_t(i)], face)) return 1;
    return 0;
}

int32_t save_screenpos_get() { return reg_value_int(reg_value::SaveScreenpos); }
void save_screenpos_set(int32_t on) { reg_value_set(reg_value::SaveScreenpos, on); }
int32_t quickload_failsafe_get() { return reg_value_int(reg_value::QuickloadFailsafe); }
int32_t quicksave_failsafe_get() { return reg_value_int(reg_value::QuicksaveFailsafe); }
void quickload_failsafe_set(int32_t v) { reg_value_set(reg_value::QuickloadFailsafe, v); }
void quicksave_failsafe_set(int32_t v) { reg_value_set(reg_value::QuicksaveFailsafe, v); }

void effect_speed_set(int32_t v) {
    user_settings.effect_speed = v;
    reg_value_set(reg_value::EffectSpeed, v);
}

void moji_speed_set(int32_t v) {
    user_settings.moji_speed = v;
    reg_value_set(reg_value::MojiSpeed, v);
}

void auto_speed_set(int32_t v) {
    user_settings.auto_speed = v;
    reg_value_set(reg_value::AutoSpeed, v);
}

void music_volume_set(int32_t v) {
    user_settings.music_volume = v;
    // Goes through the getter, which needs the new volume already stored: with music off, setting
    // 400 applies 0 yet still writes 400 to the registry.
    settings_audio_hooks.music_volume_apply(music_volume_get());
    reg_value_set(reg_value::MusicVolume, v);
}

void sound_volume_set(int32_t v) {
    user_settings.sound_volume = v;
    // Unlike the music volume, v is applied as given, whatever play_sound holds.
    settings_audio_hooks.sound_volume_apply(v);
    reg_value_set(reg_value::SoundVolume, v);
}

void voice_volume_set(int32_t v) {
    user_settings.voice_volume = v;
    settings_audio_hooks.voice_volume_apply(v);
    reg_value_set(reg_value::VoiceVolume, v);
}

void user_settings_write_volumes() {
    const user_settings_record& u = user_settings;
    reg_value_set(reg_value::MusicVolume, u.music_volume);
    reg_value_set(reg_value::VoiceVolume, u.voice_volume);
    reg_value_set(reg_value::SoundVolume, u.sound_volume);
    reg_value_set(reg_value::TalkMale, u.talk_male);
    reg_value_set(reg_value::TalkFemale, u.talk_female);
    reg_value_set(reg_value::PlayMusic, u.play_music);
    reg_value_set(reg_value::PlaySound, u.play_sound);
}

// Stores the voice options on top of the volumes and switches; voice_levels is not among the
// values written.
void user_settings_write_audio() {
    const user_settings_record& u = user_settings;
    user_settings_write_volumes();
    reg_value_set(reg_value::VoiceContinue, u.voice_continue);
    reg_value_set(reg_value::VoicePanning, u.voice_panning);
    reg_value_set(reg_value::VoiceMusicdown, u.voice_musicdown);
    reg_value_set(reg_value::VoiceMusicdownVol, u.voice_musicdown_volume);
}

void user_settings_write_speeds() {
    reg_value_set(reg_value::EffectSpeed, user_settings.effect_speed);
    reg_value_set(reg_value::MojiSpeed, user_settings.moji_speed);
    reg_value_set(reg_value::AutoSpeed, user_settings.auto_speed);
}

void font_face_set(std::string_view face, int32_t proportional) {
    // The limit is 31 bytes: a double-byte character that would take bytes 31 and 32 is dropped
    // whole, leaving 30.
    user_settings.font_face = std::string(sjis_cut(face, font_face_size - 1));
    user_settings.font_proportional = proportional;
}
