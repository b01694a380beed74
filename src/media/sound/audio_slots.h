// Audio slots: what scripts play, by name. One music slot (a first file and a loop file), one voice,
// four sound-effect slots, 20 sound channels and 20 voice channels, each holding the stream it
// started (sound_stream.h), the names it plays and its volumes.
//
// Volumes are volume_permille. A slot plays at master x per-call volume / 1000 (truncating): the
// per-call volume is the slot's next_volume, which after each start becomes its current_volume and
// returns to 1000. Slot names are the resolved names (bare file name plus the extension found);
// channel names and the last voice name are kept as the script passed them, cut to 259 bytes.
//
// Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/config/user_settings.h"

constexpr int sound_slot_count = 4;
constexpr int audio_channel_count = 20;
// The longest name a slot keeps, in bytes, without its terminator.
constexpr std::size_t audio_name_max = 259;

struct music_slot_record {
    int32_t id = 0;
    std::string name, second_name;
    int32_t loop = 0;
    int32_t next_volume = 1000;
    int32_t current_volume = 0;
};

struct pushed_music_record {
    std::string name, second_name;
    int32_t loop = 0;
};

struct voice_slot_record {
    int32_t id = 0;
    int32_t next_volume = 1000;
    int32_t current_volume = 0;
    int32_t pending_pan = 0;
    std::string last_name;
};

struct sound_slot_record {
    int32_t id = 0;
    std::string name, second_name;
    int32_t loop = 0;
    int32_t pending_pan = 0;
    int32_t next_volume = 1000;
    int32_t current_volume = 0;
};

struct audio_channel_record {
    int32_t id = 0;
    std::string name;
    int32_t pending_pan = 0;  // voice channels only; the sound channels share one
};

struct audio_slot_state_record {
    music_slot_record music;
    pushed_music_record pushed_music;
    voice_slot_record voice;
    std::array<sound_slot_record, sound_slot_count> sound;  // slots 1 ... 4 at 0 ... 3
    std::array<audio_channel_record, audio_channel_count> sound_channels;
    int32_t sound_channel_pan = 0;
    int32_t sound_channel_next_volume = 1000;
    std::array<audio_channel_record, audio_channel_count> voice_channels;
    int32_t voice_channel_next_volume = 1000;
    int32_t keep_audio_once = 0;
};
extern audio_slot_state_record audio_slot_state;

// master x volume / 1000 in 64 bits, truncating toward zero.
int32_t audio_scaled_volume(int32_t master, int32_t volume);

// The bare file name of name (folder and extension dropped) with ".wav" when the data sources hold
// it, else with ".ogg"; empty when neither is there or the result would be longer than
// audio_name_max.
std::string sound_file_resolve(std::string_view name);

// The missing-file report: format (one of the "... : ファイル[%s]が存在しません" texts) with name, as
// a script error when ReprotNoVoice is on and into the debug log when LogNoVoice is on.
void audio_missing_file_report(const char* format, std::string_view name);

// Starts music: file empty stops it. The same two names already playing (any case) change nothing.
void music_slot_play(std::string_view file, std::string_view file2, int32_t loop);
// Queues new music on the running stream, which switches at the end of its current data.
void music_slot_replace(std::string_view file, std::string_view file2, int32_t loop);
// Stops the music and forgets its names; the next start uses volume 1000.
void music_slot_stop();
// Starts sound slot k (0 ... 3); the caller has stopped the slot's old stream.
void sound_slot_play(int k, std::string_view file, std::string_view file2, int32_t loop);
// Starts the voice: n is its loop value. from_script 0 (a backlog replay) honours the male and
// female switches; voice_skip set plays nothing. "##nw##" leaves the playing voice alone.
void voice_slot_play(const char* file, int32_t n, int32_t from_script, int32_t male, int32_t voice_skip);

// After the player changed a master volume or a switch.
void music_master_volume_apply(int32_t master);
void sound_master_volume_apply(int32_t master);
void voice_master_volume_apply(int32_t master);
void audio_switches_apply();

// Stops every stream and forgets the slots, unless audio_keep_once asked to keep them this once.
void audio_reset();
void audio_keep_once();

// Back to the start of the run (tests).
void audio_slot_state_clear();
