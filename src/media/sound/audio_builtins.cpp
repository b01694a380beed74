// The audio built-ins: thin steps over the slots (audio_slots.h) and the streams (sound_stream.h).
//
// A wait polls: while its slot's stream still plays its first pass it sets the frame's deadline 10 ms
// ahead and asks to be called again; it ends (deadline 0, result 0) when the stream is gone or has
// passed its end once, when its thread is asked to end, and at once while skipping, which also stops
// the stream.
#include "media/sound/audio_builtins.h"

#include <array>
#include <cstdio>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/system_builtins.h"
#include "core/diag/report_error.h"
#include "core/vm/main_loop.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "core/vm/value.h"
#include "graphics/text/control_escape.h"
#include "media/sound/audio_slots.h"
#include "media/sound/sound_stream.h"
#include "platform/sjis.h"

using namespace builtins;

namespace {

constexpr int32_t wait_poll_ms = 10;
// Defaults for a call that leaves out the loop argument: music repeats without end, sound slots
// and sound channels play once. The _pair built-ins take no loop argument and always pass
// loop_endless.
constexpr int32_t loop_once = 0;
constexpr int32_t loop_endless = 1;

audio_slot_state_record& slots() { return audio_slot_state; }

// Tries to open the device on each call and takes 0 as success. Built-ins that ask this first do
// nothing on failure, so they leave their records unchanged and still return 0 to the script.
bool device_ready() { return sound_device_open() == 0; }

// Length 0 while skipping keeps fades from holding up the skip; in b_music_fadeout_wait it also
// leads to the branch that stops the stream without waiting.
int32_t fadeout_ms(int32_t ms) { return is_skipping() ? 0 : ms; }

// Only the copy kept in a record is cut to audio_name_max. The channel starts resolve the full
// name, so a long name can still play while the get_fn built-in gives back the shortened one.
std::string kept_name(std::string_view name) { return std::string(sjis_cut(name, audio_name_max)); }

// --- Waiting.

int wait_end() {
    // Deadline 0 means that no wait is under way. It has to be cleared here because
    // b_music_fadeout_wait tells its first call from its later polls by a deadline other than 0.
    current_frame->wait_deadline = 0;
    return result(0);
}

// One poll of a wait on the stream held in id.
int wait_on(int32_t& id) {
    // The id comes by reference so that a skip clears it in the slot or channel record itself;
    // with a copy the record would go on naming a stopped stream. Skipping is tested before the
    // status, so it ends the wait even in the first pass.
    if (is_skipping()) {
        sound_stream_stop(id);
        id = 0;
        return wait_end();
    }
    // Status 1 is narrower than "not 0", which the volume built-ins use for a stream that is still
    // there. Testing for 1 lets a wait on an endless stream finish after one pass instead of
    // never.
    if (current_thread->state == thread_running && sound_stream_status(id) == 1) {
        // Added as unsigned because the frame time may wrap and signed overflow is undefined. For
        // example 2147483640 + 10 becomes -2147483646, which still lies 10 ms ahead when the
        // difference is also taken as unsigned.
        current_frame->wait_deadline = int32_t(uint32_t(get_frame_time()) + uint32_t(wait_poll_ms));
        return 1;
    }
    return wait_end();
}

// --- Music.

int b_music(const builtin_call& call) {
    music_slot_play(arg_text(call, 1), "", call.argc >= 2 ? arg_int(call, 2) : loop_endless);
    return result(0);
}

int b_music_pair(const builtin_call& call) {
    music_slot_play(arg_text(call, 1), arg_text(call, 2), loop_endless);
    return result(0);
}

int b_music_replace(const builtin_call& call) {
    music_slot_replace(arg_text(call, 1), "", call.argc >= 2 ? arg_int(call, 2) : loop_endless);
    return result(0);
}

int b_music_replace_pair(const builtin_call& call) {
    music_slot_replace(arg_text(call, 1), arg_text(call, 2), loop_endless);
    return result(0);
}

// The record keeps the volume as the script gave it; the master volume is worked in only for the
// value sent to the stream. Storing the scaled value would apply the master twice if it were
// scaled again.
int b_music_fade(const builtin_call& call) {
    music_slot_record& m = slots().music;
    int32_t vol = arg_int(call, 1);
    m.current_volume = vol;
    sound_stream_fade(m.id, audio_scaled_volume(music_volume_get(), vol), arg_int(call, 2));
    return result(0);
}

// The slot lets go of the stream at once while the stream fades by itself, so later calls on the
// slot no longer reach it. Clearing the names matters to music_pop: with the old name still there,
// a pop of the same piece would count as already playing and start nothing.
void music_fadeout(int32_t ms) {
    music_slot_record& m = slots().music;
    sound_stream_fadeout(m.id, 0, ms);
    m.id = 0;
    m.current_volume = 0;
    m.next_volume = 1000;
    m.name.clear();
    m.second_name.clear();
}

int b_music_fadeout(const builtin_call& call) {
    music_fadeout(fadeout_ms(arg_int(call, 1)));
    return result(0);
}

// The first call starts the fade and sets the deadline; each later call finds the deadline set and
// only compares it with the clock, so the fade is started once.
int b_music_fadeout_wait(const builtin_call& call) {
    call_frame* f = current_frame;
    int32_t ms = fadeout_ms(arg_int(call, 1));
    if (f->wait_deadline != 0) {
        // The unsigned difference stays right across a wrap of the clock. With a deadline of 5000,
        // a poll at 4200 gives 800 and waits on, and a poll at 5000 gives 0 and ends. A deadline
        // more than wait_cap_ms ahead ends the wait too, so a stray value cannot hold the thread.
        int32_t ahead = int32_t(uint32_t(f->wait_deadline) - uint32_t(get_frame_time()));
        if (current_thread->state == thread_running && ahead > 0 && ahead <= wait_cap_ms) return 1;
        return wait_end();
    }
    // A length of zero or less, which is also what skipping gives, stops the stream outright and
    // leaves nothing to wait for.
    if (ms <= 0) {
        music_slot_record& m = slots().music;
        sound_stream_stop(m.id);
        m.id = 0;
        return wait_end();
    }
    music_fadeout(ms);
    // The wait goes by the clock and not by the stream's status, because music_fadeout has already
    // set the slot's id to 0.
    f->wait_deadline = int32_t(uint32_t(get_frame_time()) + uint32_t(ms));
    return 1;
}

// The call's value is the argument itself, as it stood.
int b_music_frequency(const builtin_call& call) {
    sound_stream_set_frequency(slots().music.id, arg_int(call, 1));
    const value_slot* hz = arg_slot(call, 1);
    // Without an argument there is no value to hand back, so the call gives 0.
    if (!hz) return result(0);
    value_slot copy;
    value_copy_ref(&copy, hz);
    // The copy goes back with whatever type the script passed, where result() would give a number.
    // The plain 0 returned next means finished, as after push_text; 1 would ask for another call.
    vm_push_value(copy);
    return 0;
}

int b_music_pause(const builtin_call&) {
    sound_stream_pause(slots().music.id);
    return result(0);
}

int b_music_resume(const builtin_call&) {
    sound_stream_resume(slots().music.id);
    return result(0);
}

// There is one place to push to, so a second push overwrites the first. It holds the names and the
// loop flag but neither position nor volume, and the music plays on.
int b_music_push(const builtin_call&) {
    const music_slot_record& m = slots().music;
    slots().pushed_music = {m.name, m.second_name, m.loop};
    return result(0);
}

int b_music_pop(const builtin_call&) {
    const music_slot_record& m = slots().music;
    // Taken as a copy so that the names passed on do not hang on shared state while the music slot
    // is restarted. The pushed record is not cleared, so a further pop works from the same entry.
    pushed_music_record p = slots().pushed_music;
    // When the pushed piece is already in the slot with the same loop flag it is left running;
    // starting it again would jump back to its beginning.
    if (sjis_iequal(p.name, m.name) && sjis_iequal(p.second_name, m.second_name) && p.loop == m.loop)
        return result(0);
    // An empty name means that nothing was pushed, or that the push came after a fade-out had
    // cleared the names. Popping that brings back silence.
    if (!p.name.empty())
        music_slot_play(p.name, p.second_name, p.loop);
    else
        music_slot_stop();
    return result(0);
}

int b_music_stat(const builtin_call&) { return result(sound_stream_status(slots().music.id)); }

int b_music_stat_reset(const builtin_call&) {
    sound_stream_clear_passed(slots().music.id);
    return result(0);
}

int b_music_stop(const builtin_call&) {
    music_slot_stop();
    return result(0);
}

int b_music_vol(const builtin_call& call) {
    music_slot_record& m = slots().music;
    int32_t vol = arg_int(call, 1);
    // Asks for the status and not just for an id, since an id can outlast its stream. With a live
    // stream the volume works at once; otherwise it is kept for the next start.
    if (sound_stream_status(m.id) != 0) {
        sound_stream_set_volume(m.id, audio_scaled_volume(music_volume_get(), vol));
        m.current_volume = vol;
    } else {
        m.next_volume = vol;
    }
    return result(0);
}

int b_music_wait(const builtin_call&) { return wait_on(slots().music.id); }

// --- Sound slots 1 ... 4 (K = 0 ... 3). Slot 1 keeps its volumes its own way: its fade and its
// volume set the next start's volume, and its fade-out keeps the current volume.

template <int K>
sound_slot_record& slot() {
    return slots().sound[K];
}

// The old stream is stopped and its id cleared before the new start, so the slot falls silent even
// if no new stream comes of it. If the device cannot be opened, the slot is left as it was.
template <int K>
void sound_start(std::string_view file, std::string_view file2, int32_t loop) {
    if (!device_ready()) return;
    sound_stream_stop(slot<K>().id);
    slot<K>().id = 0;
    sound_slot_play(K, file, file2, loop);
}

template <int K>
int b_sound(const builtin_call& call) {
    sound_start<K>(arg_text(call, 1), "", call.argc >= 2 ? arg_int(call, 2) : loop_once);
    return result(0);
}

template <int K>
int b_sound_pair(const builtin_call& call) {
    sound_start<K>(arg_text(call, 1), arg_text(call, 2), loop_endless);
    return result(0);
}

// K is fixed at compile time, so each slot gets a plain handler of its own for the table. The
// conditional below picks the field to write: a fade to 300 sets next_volume to 300 for slot 1,
// but current_volume for slots 2 to 4.
template <int K>
int b_sound_fade(const builtin_call& call) {
    sound_slot_record& s = slot<K>();
    int32_t vol = arg_int(call, 1);
    (K == 0 ? s.next_volume : s.current_volume) = vol;
    sound_stream_fade(s.id, audio_scaled_volume(sound_volume_get(), vol), arg_int(call, 2));
    return result(0);
}

// As with music, the slot gives up the id while the stream fades on its own. The name may stay in
// the record, because b_sound_get_fn looks at the id first.
template <int K>
int b_sound_fadeout(const builtin_call& call) {
    sound_slot_record& s = slot<K>();
    sound_stream_fadeout(s.id, 0, fadeout_ms(arg_int(call, 1)));
    s.id = 0;
    if (K != 0) s.current_volume = 0;
    s.next_volume = 1000;
    return result(0);
}

// Gives the name only during the first pass (status 1). A repeating sound that has passed its end
// once gives empty text although it is still heard.
template <int K>
int b_sound_get_fn(const builtin_call&) {
    const sound_slot_record& s = slot<K>();
    push_text(s.id != 0 && sound_stream_status(s.id) == 1 ? s.name : std::string());
    return 0;
}

template <int K>
int b_sound_is_loop(const builtin_call&) {
    const sound_slot_record& s = slot<K>();
    // The loop flag stays in the record after a stop, so it counts only while the slot holds an
    // id.
    return result(s.id != 0 ? s.loop : 0);
}

template <int K>
int b_sound_pan(const builtin_call& call) {
    sound_slot_record& s = slot<K>();
    // Recorded even when a stream is there to take the pan at once; the voice built-ins keep a pan
    // only when they hold no stream.
    s.pending_pan = arg_int(call, 1);
    sound_stream_set_pan(s.id, s.pending_pan);
    return result(0);
}

template <int K>
int b_sound_stat(const builtin_call&) {
    return result(sound_stream_status(slot<K>().id));
}

template <int K>
int b_sound_stop(const builtin_call&) {
    sound_slot_record& s = slot<K>();
    sound_stream_stop(s.id);
    s.id = 0;
    s.next_volume = 1000;
    return result(0);
}

template <int K>
int b_sound_vol(const builtin_call& call) {
    sound_slot_record& s = slot<K>();
    int32_t vol = arg_int(call, 1);
    int32_t target = audio_scaled_volume(sound_volume_get(), vol);
    // Example: a volume of 400 set during play gives slot 1 next_volume 400, while slots 2 to 4
    // get current_volume 400 and their next_volume stays as it was.
    if (K == 0) {
        s.next_volume = vol;
        sound_stream_set_volume(s.id, target);
    } else if (sound_stream_status(s.id) != 0) {
        s.current_volume = vol;
        sound_stream_set_volume(s.id, target);
    } else {
        s.next_volume = vol;
    }
    return result(0);
}

template <int K>
int b_sound_wait(const builtin_call&) {
    return wait_on(slot<K>().id);
}

// Serves both sound_is_exist and voice_is_exist, as sounds and voices are resolved the same way.
// It needs no open device.
int b_sound_is_exist(const builtin_call& call) { return result(sound_file_resolve(arg_text(call, 1)).empty() ? 0 : 1); }

// --- Channels. Argument 1 is the channel; a bad one is reported with the built-in's own format.

constexpr const char* sound_ch_missing = "sound_ch : ファイル[%s]が存在しません";
constexpr const char* voice_ch_missing = "voice_ch : ファイル[%s]が存在しません";

// The channel of argument 1, or null after the report.
audio_channel_record* channel(std::array<audio_channel_record, audio_channel_count>& list, const builtin_call& call,
                              const char* format) {
    int32_t ch = arg_int(call, 1);
    // The range must be checked before the cast, which would turn -1 into a huge index. Each
    // format holds one %d, filled with the highest valid channel, hence the count less one.
    // Callers have to cope with null.
    if (ch < 0 || ch >= audio_channel_count) {
        report_error(format, audio_channel_count - 1);
        return nullptr;
    }
    return &list[std::size_t(ch)];
}

audio_channel_record* sound_channel(const builtin_call& call, const char* format) {
    return channel(slots().sound_channels, call, format);
}
audio_channel_record* voice_channel(const builtin_call& call, const char* format) {
    return channel(slots().voice_channels, call, format);
}

int b_sound_ch(const builtin_call& call) {
    if (!device_ready()) return result(0);
    audio_channel_record* c = sound_channel(call, "sound_ch : chは0～%dです");
    if (!c) return result(0);
    audio_slot_state_record& a = slots();
    std::string file = arg_text(call, 2);
    // The old stream ends and the new name is kept before the file is looked up, so a missing file
    // still silences the channel and sound_ch_get_fn still gives the name that was asked for.
    sound_stream_stop(c->id);
    c->id = 0;
    c->name = kept_name(file);
    std::string resolved = sound_file_resolve(file);
    if (resolved.empty()) {
        audio_missing_file_report(sound_ch_missing, file);
    } else if (sound_enabled()) {
        // During a fast skip no stream is made and the id stays 0, but the volume and pan below
        // are still used up as by a normal start.
        if (!is_fast_skip())
            c->id = sound_stream_create(resolved.c_str(), audio_scaled_volume(sound_volume_get(), a.sound_channel_next_volume),
                                        call.argc >= 3 ? arg_int(call, 3) : loop_once);
        if (a.sound_channel_pan != 0) sound_stream_set_pan(c->id, a.sound_channel_pan);
    }
    // Volume and pan for the next start are shared by all sound channels and last for one start.
    // After sound_ch_vol gives channel 2 the volume 500, a start on channel 5 plays at 500 and the
    // one after it at 1000. The early returns above leave both values waiting.
    a.sound_channel_next_volume = 1000;
    a.sound_channel_pan = 0;
    return result(0);
}

int b_voice_ch(const builtin_call& call) {
    if (!device_ready()) return result(0);
    audio_channel_record* c = voice_channel(call, "voice_ch : chは0～%dです");
    if (!c) return result(0);
    audio_slot_state_record& a = slots();
    std::string file = arg_text(call, 2);
    int32_t force = call.argc >= 3 ? arg_int(call, 3) : 0;
    sound_stream_stop(c->id);
    c->id = 0;
    c->name = kept_name(file);
    std::string resolved = sound_file_resolve(file);
    if (resolved.empty()) {
        // A force argument other than 0 lets the voice start while skipping, but it does not get
        // past voice_female_enabled.
        audio_missing_file_report(voice_ch_missing, file);
    } else if (voice_female_enabled() && (!is_skipping() || force != 0)) {
        // The pan is given once before the stream is made and again on its id afterwards. Pan 0
        // needs neither call.
        if (c->pending_pan != 0) sound_stream_next_pan(c->pending_pan);
        c->id = sound_stream_create(resolved.c_str(), audio_scaled_volume(voice_volume_get(), a.voice_channel_next_volume),
                                    force);
        if (c->pending_pan != 0) sound_stream_set_pan(c->id, c->pending_pan);
    }
    // A voice pan belongs to its own channel, unlike the pan of the sound channels, while the
    // volume reset below is shared by the whole voice family. Both are used up even if no voice
    // was started.
    c->pending_pan = 0;
    a.voice_channel_next_volume = 1000;
    return result(0);
}

// The channel built-ins other than the starts, for one family.
struct channel_family {
    // Functions instead of plain values: the lists and volumes live in run-time state, but a
    // family must be a compile-time constant to serve as a template argument. next_volume returns
    // a reference so that handlers can write through it.
    std::array<audio_channel_record, audio_channel_count>& (*list)();
    int32_t (*master)();
    int32_t& (*next_volume)();
    const char* fade_format;
    const char* fadeout_format;
    const char* get_fn_format;
    const char* stat_format;
    const char* stop_format;
    const char* vol_format;
    const char* wait_format;
};

// Bound by reference as a template argument, so it must stay an object with static storage. The
// lambdas capture nothing, which is what lets them turn into function pointers.
constexpr channel_family sound_family = {
    []() -> std::array<audio_channel_record, audio_channel_count>& { return slots().sound_channels; },
    sound_volume_get,
    []() -> int32_t& { return slots().sound_channel_next_volume; },
    "sound_ch_fade : chは0～%dです",
    "sound_ch_fadeout : chは0～%dです",
    "sound_ch_get_fn : chは0～%dです",
    "sound_ch_stat : chは0～%dです",
    "sound_ch_stop : chは0～%dです",
    "sound_ch_vol : chは0～%dです",
    "sound_ch_wait : chは0～%dです",
};

constexpr channel_family voice_family = {
    []() -> std::array<audio_channel_record, audio_channel_count>& { return slots().voice_channels; },
    voice_volume_get,
    []() -> int32_t& { return slots().voice_channel_next_volume; },
    "voice_ch_fade : chは0～%dです",
    "voice_ch_fadeout : chは0～%dです",
    "voice_ch_get_fn : chは0～%dです",
    "voice_ch_stat : chは0～%dです",
    "voice_ch_stop : chは0～%dです",
    "voice_ch_vol : chは0～%dです",
    "voice_ch_wait : chは0～%dです",
};

// Changes the running stream only; the family's volume for the next start stays as it is.
template <const channel_family& F>
int b_ch_fade(const builtin_call& call) {
    audio_channel_record* c = channel(F.list(), call, F.fade_format);
    if (c) sound_stream_fade(c->id, audio_scaled_volume(F.master(), arg_int(call, 2)), arg_int(call, 3));
    return result(0);
}

// Drops the id so that the stream fades out on its own. The reset to 1000 is for the whole family,
// so it also replaces a volume set through another channel.
template <const channel_family& F>
int b_ch_fadeout(const builtin_call& call) {
    audio_channel_record* c = channel(F.list(), call, F.fadeout_format);
    if (c) {
        sound_stream_fadeout(c->id, 0, fadeout_ms(arg_int(call, 2)));
        c->id = 0;
        F.next_volume() = 1000;
    }
    return result(0);
}

// Gives the last name asked for on this channel, whether or not it is playing or was ever found,
// unlike the sound slots. A bad channel gives empty text after the report.
template <const channel_family& F>
int b_ch_get_fn(const builtin_call& call) {
    audio_channel_record* c = channel(F.list(), call, F.get_fn_format);
    push_text(c ? c->name : std::string());
    return 0;
}

template <const channel_family& F>
int b_ch_stat(const builtin_call& call) {
    audio_channel_record* c = channel(F.list(), call, F.stat_format);
    // The channel is checked first, so a bad number is reported even when the device cannot be
    // opened. b_ch_vol asks the device first and then stays silent about it.
    if (!c || !device_ready()) return result(0);
    return result(sound_stream_status(c->id));
}

template <const channel_family& F>
int b_ch_stop(const builtin_call& call) {
    audio_channel_record* c = channel(F.list(), call, F.stop_format);
    if (c) {
        sound_stream_stop(c->id);
        c->id = 0;
        F.next_volume() = 1000;
    }
    return result(0);
}

template <const channel_family& F>
int b_ch_vol(const builtin_call& call) {
    if (!device_ready()) return result(0);
    audio_channel_record* c = channel(F.list(), call, F.vol_format);
    if (c) {
        int32_t vol = arg_int(call, 2);
        // Written even while the channel is sounding, so the volume acts on this stream now and on
        // the family's next start, whichever channel that uses.
        F.next_volume() = vol;
        sound_stream_set_volume(c->id, audio_scaled_volume(F.master(), vol));
    }
    return result(0);
}

template <const channel_family& F>
int b_ch_wait(const builtin_call& call) {
    audio_channel_record* c = channel(F.list(), call, F.wait_format);
    // Ends through wait_end so that no deadline is left on the frame after a bad channel.
    if (!c) return wait_end();
    return wait_on(c->id);
}

int b_sound_ch_pan(const builtin_call& call) {
    audio_channel_record* c = sound_channel(call, "sound_ch_pan : chは0～%dです");
    if (c) {
        // Kept for the next start on any sound channel, besides acting on the stream this channel
        // holds now.
        slots().sound_channel_pan = arg_int(call, 2);
        sound_stream_set_pan(c->id, slots().sound_channel_pan);
    }
    return result(0);
}

int b_voice_ch_pan(const builtin_call& call) {
    audio_channel_record* c = voice_channel(call, "voice_ch_pan : chは0～%dです");
    if (c) {
        int32_t pan = arg_int(call, 2);
        // Either the held stream takes the pan or it waits for this channel's next start, never
        // both, so a pan made during one voice does not carry over to the next.
        if (c->id != 0)
            sound_stream_set_pan(c->id, pan);
        else
            c->pending_pan = pan;
    }
    return result(0);
}

// --- The voice.

int b_voice(const builtin_call& call) {
    if (!device_ready()) return result(0);
    std::string file = arg_text(call, 1);
    int32_t n = call.argc >= 2 ? arg_int(call, 2) : 0;
    slots().voice.last_name = kept_name(file);
    char digits[16];
    // At least one digit, with a minus sign if negative; the longest int needs 11 characters and
    // the closing zero, which fits. With n = 2 and file a01 the escape becomes v2a01.
    std::snprintf(digits, sizeof digits, "%01d", int(n));
    std::string escape = "v";
    escape += digits;
    escape += file;
    // The voice is started by the text escape and not by this function; b_voice_raw is the direct
    // way, through voice_slot_play.
    run_text_escape(escape, 1);
    return result(0);
}

int b_voice_raw(const builtin_call& call) {
    if (!device_ready()) return result(0);
    std::string file = arg_text(call, 1);
    slots().voice.last_name = kept_name(file);
    voice_slot_play(file.c_str(), call.argc >= 2 ? arg_int(call, 2) : 0, 1, 0, 0);
    return result(0);
}

int b_voice_fade(const builtin_call& call) {
    sound_stream_fade(slots().voice.id, audio_scaled_volume(voice_volume_get(), arg_int(call, 1)), arg_int(call, 2));
    return result(0);
}

int b_voice_fadeout(const builtin_call& call) {
    voice_slot_record& v = slots().voice;
    sound_stream_fadeout(v.id, 0, fadeout_ms(arg_int(call, 1)));
    // The slot is free at once while the old voice fades. last_name is left alone, so
    // voice_get_fn$ still gives the last voice asked for.
    v.id = 0;
    v.current_volume = 0;
    v.next_volume = 1000;
    return result(0);
}

int b_voice_get_fn(const builtin_call&) {
    push_text(slots().voice.last_name);
    return 0;
}

int b_voice_pan(const builtin_call& call) {
    if (!device_ready()) return result(0);
    voice_slot_record& v = slots().voice;
    int32_t pan = arg_int(call, 1);
    // As on the voice channels, the pan goes to the held stream or waits for the next one.
    if (v.id != 0)
        sound_stream_set_pan(v.id, pan);
    else
        v.pending_pan = pan;
    return result(0);
}

int b_voice_stat(const builtin_call&) {
    if (!device_ready()) return result(0);
    return result(sound_stream_status(slots().voice.id));
}

int b_voice_stop(const builtin_call&) {
    voice_slot_record& v = slots().voice;
    sound_stream_stop(v.id);
    v.id = 0;
    v.next_volume = 1000;
    return result(0);
}

int b_voice_vol(const builtin_call& call) {
    if (!device_ready()) return result(0);
    voice_slot_record& v = slots().voice;
    int32_t vol = arg_int(call, 1);
    // The same split as for music: a live stream changes now, otherwise the volume is kept for the
    // next start.
    if (sound_stream_status(v.id) != 0) {
        v.current_volume = vol;
        sound_stream_set_volume(v.id, audio_scaled_volume(voice_volume_get(), vol));
    } else {
        v.next_volume = vol;
    }
    return result(0);
}

int b_voice_wait(const builtin_call&) { return wait_on(slots().voice.id); }

// The names are built by joining string literals, so prefix must be a literal: "sound2" gives
// sound2_fade and so on. Names that end in $ belong to the built-ins that push text.
#define BRIVEL_SOUND_SLOT(prefix, K)                                                                  \
    builtin(prefix, b_sound<K>), builtin(prefix "_pair", b_sound_pair<K>),                            \
        builtin(prefix "_fade", b_sound_fade<K>), builtin(prefix "_fadeout", b_sound_fadeout<K>),     \
        builtin(prefix "_get_fn$", b_sound_get_fn<K>), builtin(prefix "_is_loop", b_sound_is_loop<K>), \
        builtin(prefix "_pan", b_sound_pan<K>), builtin(prefix "_stat", b_sound_stat<K>),             \
        builtin(prefix "_stop", b_sound_stop<K>), builtin(prefix "_vol", b_sound_vol<K>),             \
        builtin(prefix "_wait", b_sound_wait<K>)

// The start and pan handlers are passed in because the two families differ there; the rest comes
// from the templates over the family.
#define BRIVEL_CHANNELS(prefix, family, start, pan)                                                      \
    builtin(prefix, start), builtin(prefix "_fade", b_ch_fade<family>),                                  \
        builtin(prefix "_fadeout", b_ch_fadeout<family>), builtin(prefix "_get_fn$", b_ch_get_fn<family>), \
        builtin(prefix "_pan", pan), builtin(prefix "_stat", b_ch_stat<family>),                         \
        builtin(prefix "_stop", b_ch_stop<family>), builtin(prefix "_vol", b_ch_vol<family>),            \
        builtin(prefix "_wait", b_ch_wait<family>)

// The array takes its size from this list, so a new built-in needs an entry here and a new count
// in the check below.
constexpr std::array table = {
    builtin("music", b_music),
    builtin("music_pair", b_music_pair),
    builtin("music_replace", b_music_replace),
    builtin("music_replace_pair", b_music_replace_pair),
    builtin("music_fade", b_music_fade),
    builtin("music_fadeout", b_music_fadeout),
    builtin("music_fadeout_wait", b_music_fadeout_wait),
    builtin("music_frequency", b_music_frequency),
    builtin("music_pause", b_music_pause),
    builtin("music_resume", b_music_resume),
    builtin("music_push", b_music_push),
    builtin("music_pop", b_music_pop),
    builtin("music_stat", b_music_stat),
    builtin("music_stat_reset", b_music_stat_reset),
    builtin("music_stop", b_music_stop),
    builtin("music_vol", b_music_vol),
    builtin("music_wait", b_music_wait),
    BRIVEL_SOUND_SLOT("sound", 0),
    BRIVEL_SOUND_SLOT("sound2", 1),
    BRIVEL_SOUND_SLOT("sound3", 2),
    BRIVEL_SOUND_SLOT("sound4", 3),
    builtin("sound_is_exist", b_sound_is_exist),
    builtin("voice_is_exist", b_sound_is_exist),
    BRIVEL_CHANNELS("sound_ch", sound_family, b_sound_ch, b_sound_ch_pan),
    BRIVEL_CHANNELS("voice_ch", voice_family, b_voice_ch, b_voice_ch_pan),
    builtin("voice", b_voice),
    builtin("voice_raw", b_voice_raw),
    builtin("voice_fade", b_voice_fade),
    builtin("voice_fadeout", b_voice_fadeout),
    builtin("voice_get_fn$", b_voice_get_fn),
    builtin("voice_pan", b_voice_pan),
    builtin("voice_stat", b_voice_stat),
    builtin("voice_stop", b_voice_stop),
    builtin("voice_vol", b_voice_vol),
    builtin("voice_wait", b_voice_wait),
};
// 17 for music, 4 x 11 for the sound slots, 2 for existence, 2 x 9 for the channels and 10 for the
// voice make 91. An entry lost or added by accident stops the build.
static_assert(table.size() == 91);
static_assert(names_unique(table));

#undef BRIVEL_SOUND_SLOT
#undef BRIVEL_CHANNELS

}  // namespace

// The span points into the constant table, which lives as long as the program, so callers may keep
// it.
std::span<const builtin_entry> audio_builtins() { return table; }
