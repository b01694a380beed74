// Audio slots: the start rules of music, sound slots and the voice, the master volumes, the reset.
#include "media/sound/audio_slots.h"

#include "core/config/registry.h"
#include "core/diag/debug_log.h"
#include "core/diag/report_error.h"
#include "core/files/vfs.h"
#include "core/vm/skip_state.h"
#include "graphics/image/image_name.h"
#include "media/sound/sound_stream.h"
#include "platform/sjis.h"

// Starts, replaces and stops streams by file name, with the id, names and volumes of each slot
// kept in the one shared audio_slot_state. A start resolves its names through sound_file_resolve,
// creates the stream at the scaled volume, then moves next_volume into current_volume, from which
// the master volume functions later rescale it. A volume or pan meant for a start must therefore
// be set before that start. During a fast skip, music and sound starts record their names but
// create no stream; audio_switches_apply can create the music's afterwards.
audio_slot_state_record audio_slot_state;

namespace {

constexpr const char* music_missing = "music : ファイル[%s]が存在しません";
constexpr const char* music_replace_missing = "music_replace : ファイル[%s]が存在しません";
constexpr const char* voice_missing = "voice : ファイル[%s]が存在しません";
// Indexed by the slot number k, 0 ... 3, so the order must follow the slots. Each text needs
// exactly one %s, which takes the name.
constexpr std::array<const char*, sound_slot_count> sound_missing = {
    "sound : ファイル[%s]が存在しません",
    "sound2 : ファイル[%s]が存在しません",
    "sound3 : ファイル[%s]が存在しません",
    "sound4 : ファイル[%s]が存在しません",
};

// Both names resolved, or nothing when either is missing (reported with format). An empty second
// name stays empty.
bool resolve_pair(const char* format, std::string_view file, std::string_view file2, std::string& name,
                  std::string& second) {
    // The outputs are written even when the pair fails, so callers pass locals and copy them into
    // the slot only after success.
    name = sound_file_resolve(file);
    if (name.empty()) {
        audio_missing_file_report(format, file);
        return false;
    }
    second.clear();
    if (!file2.empty()) {
        second = sound_file_resolve(file2);
        if (second.empty()) {
            audio_missing_file_report(format, file2);
            return false;
        }
    }
    return true;
}

}  // namespace

int32_t audio_scaled_volume(int32_t master, int32_t volume) {
    // The product is made in 64 bits because a large volume would overflow 32. Master 333 with
    // volume 500 gives 166500 / 1000 = 166.
    return int32_t(int64_t(master) * int64_t(volume) / 1000);
}

std::string sound_file_resolve(std::string_view name) {
    // Only the bare name goes to the data sources: a folder in a script's or a save file's name
    // never chooses where the file comes from.
    std::string base = image_base_name(name);
    for (const char* extension : {".wav", ".ogg"}) {
        std::string candidate = base + extension;
        // Both extensions are four bytes, so a base name of 255 bytes just fits and a longer one
        // fails at the first try.
        if (candidate.size() > audio_name_max) return {};
        if (vfs_exists(candidate)) return candidate;
    }
    return {};
}

void audio_missing_file_report(const char* format, std::string_view name) {
    // The view need not end in a NUL, and %s needs one, hence the copy.
    std::string text(name);
    if (get_reprot_no_voice()) report_error(format, text.c_str());
    if (get_log_no_voice()) {
        char line[1024];
        // A text longer than the buffer is cut to 1023 bytes in the log; the error report above
        // gets the whole name.
        std::snprintf(line, sizeof line, format, text.c_str());
        debug_log_write(line);
    }
}

void music_slot_stop() {
    music_slot_record& m = audio_slot_state.music;
    sound_stream_stop(m.id);
    m.id = 0;
    m.name.clear();
    m.second_name.clear();
    m.next_volume = 1000;
}

void music_slot_play(std::string_view file, std::string_view file2, int32_t loop) {
    music_slot_record& m = audio_slot_state.music;
    if (file.empty()) {
        music_slot_stop();
        return;
    }
    std::string name, second;
    // A missing file leaves the slot, its running music and its next_volume as they were.
    if (!resolve_pair(music_missing, file, file2, name, second)) return;
    // The names alone are not enough: music whose stream has ended starts again under the same
    // names.
    if (sound_stream_status(m.id) != 0 && sjis_iequal(m.name, name) && sjis_iequal(m.second_name, second)) return;
    m.name = name;
    m.second_name = second;
    m.loop = loop;
    sound_stream_stop(m.id);
    // With the id at 0 and the name kept, music passed over by a fast skip is still known to
    // audio_switches_apply and to the save.
    m.id = 0;
    if (!is_fast_skip())
        m.id = sound_stream_create_pair(m.name.c_str(), m.second_name.c_str(),
                                        audio_scaled_volume(music_volume_get(), m.next_volume), loop);
    m.current_volume = m.next_volume;
    m.next_volume = 1000;
}

void music_slot_replace(std::string_view file, std::string_view file2, int32_t loop) {
    music_slot_record& m = audio_slot_state.music;
    std::string name, second;
    if (!resolve_pair(music_replace_missing, file, file2, name, second)) return;
    // The volumes stay untouched, since the new music continues on the same stream instead of
    // starting one.
    m.name = name;
    m.second_name = second;
    m.loop = loop;
    if (!is_fast_skip()) sound_stream_queue_replace(m.id, m.name.c_str(), m.second_name.c_str(), loop);
}

void sound_slot_play(int k, std::string_view file, std::string_view file2, int32_t loop) {
    sound_slot_record& s = audio_slot_state.sound[std::size_t(k)];
    s.loop = loop;
    // Cleared before the lookup, so a missing file leaves the slot nameless rather than with its
    // former names. next_volume and pending_pan then wait for the next start.
    s.name.clear();
    s.second_name.clear();
    std::string name, second;
    if (!resolve_pair(sound_missing[std::size_t(k)], file, file2, name, second)) return;
    s.name = name;
    s.second_name = second;
    // With sounds off the names and volume are still recorded, but the id is not written, so the
    // caller must have set it to 0 after stopping the old stream.
    if (sound_enabled()) {
        if (!is_fast_skip())
            s.id = sound_stream_create_pair(s.name.c_str(), s.second_name.c_str(),
                                            audio_scaled_volume(sound_volume_get(), s.next_volume), loop);
        if (s.pending_pan != 0) sound_stream_set_pan(s.id, s.pending_pan);
    }
    s.current_volume = s.next_volume;
    s.next_volume = 1000;
    s.pending_pan = 0;
}

void voice_slot_play(const char* file, int32_t n, int32_t from_script, int32_t male, int32_t voice_skip) {
    voice_slot_record& v = audio_slot_state.voice;
    bool allowed = voice_skip == 0;
    // Only a replay is checked against the voice volume and the male or female switch; a voice
    // from a script starts whatever they say.
    if (from_script == 0 && voice_skip == 0)
        allowed = voice_volume_get() != 0 && (male ? voice_male_enabled() : voice_female_enabled());
    // Returns before the volume and pan are used up, so they remain for the next voice.
    if (sjis_iequal(file, "##nw##")) return;
    sound_stream_stop(v.id);
    v.id = 0;
    std::string name = sound_file_resolve(file);
    if (name.empty()) {
        audio_missing_file_report(voice_missing, file);
    } else if (allowed && !(n == 0 && is_skipping())) {
        if (fast_voice_play_enabled()) sound_stream_next_speedup();
        if (v.pending_pan != 0) sound_stream_next_pan(v.pending_pan);
        v.id = sound_stream_create(name.c_str(), audio_scaled_volume(voice_volume_get(), v.next_volume), n);
        if (v.pending_pan != 0) sound_stream_set_pan(v.id, v.pending_pan);
    }
    // Pan and volume count for one call, even when the file was missing or the voice was not
    // allowed.
    v.pending_pan = 0;
    v.current_volume = v.next_volume;
    v.next_volume = 1000;
}

void music_master_volume_apply(int32_t master) {
    const music_slot_record& m = audio_slot_state.music;
    // Uses the volume the music was started with, not next_volume, which belongs to the coming
    // start. Master 500 with a current volume of 800 gives 400.
    sound_stream_set_volume(m.id, audio_scaled_volume(master, m.current_volume));
}

void sound_master_volume_apply(int32_t master) {
    for (const sound_slot_record& s : audio_slot_state.sound)
        sound_stream_set_volume(s.id, audio_scaled_volume(master, s.current_volume));
}

void voice_master_volume_apply(int32_t master) {
    const voice_slot_record& v = audio_slot_state.voice;
    sound_stream_set_volume(v.id, audio_scaled_volume(master, v.current_volume));
}

void audio_switches_apply() {
    music_slot_record& m = audio_slot_state.music;
    // A name without a stream means music was asked for but has none running, as after a fast
    // skip. It starts at current_volume because its start already used up next_volume.
    if (m.id == 0 && !m.name.empty()) {
        // With PlayMusic off the music comes back at volume 0, so switching it on later is heard.
        int32_t volume = audio_scaled_volume(music_volume_get(), m.current_volume);
        m.id = m.second_name.empty() ? sound_stream_create(m.name.c_str(), volume, m.loop)
                                     : sound_stream_create_pair(m.name.c_str(), m.second_name.c_str(), volume, m.loop);
    }
    if (!sound_enabled()) {
        for (sound_slot_record& s : audio_slot_state.sound) {
            sound_stream_stop(s.id);
            // The names stay, but nothing here starts these sounds again when the switch returns.
            s.id = 0;
        }
    }
}

void audio_reset() {
    audio_slot_state_record& a = audio_slot_state;
    if (a.keep_audio_once) {
        // The request covers one reset only; the next one clears the slots again.
        a.keep_audio_once = 0;
        return;
    }
    InitDDS();
    a.music.id = 0;
    a.music.next_volume = 1000;
    a.music.name.clear();
    a.music.second_name.clear();
    a.pushed_music = {};
    a.voice.id = 0;
    a.voice.next_volume = 1000;
    a.voice.pending_pan = 0;
    a.voice.last_name.clear();
    for (sound_slot_record& s : a.sound) {
        s.id = 0;
        s.next_volume = 1000;
        s.pending_pan = 0;
        s.name.clear();
        s.second_name.clear();
    }
    for (audio_channel_record& c : a.sound_channels) c = {};
    for (audio_channel_record& c : a.voice_channels) c = {};
    a.sound_channel_pan = 0;
    a.sound_channel_next_volume = 1000;
    a.voice_channel_next_volume = 1000;
}

void audio_keep_once() { audio_slot_state.keep_audio_once = 1; }

void audio_slot_state_clear() { audio_slot_state = {}; }
