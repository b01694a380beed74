#include "media/sound/audio_slots.h"

#include <gtest/gtest.h>

#include "core/config/user_settings.h"

#include "core/vm/skip_state.h"
#include "tests/media/sound/audio_fixture.h"

namespace {

using strings = std::vector<std::string>;

class audio_slots_test : public audio_test {};

TEST_F(audio_slots_test, NamesResolveToTheirBareNameWithTheExtensionFound) {
    struct {
        const char* name;
        // Keeps the case of the requested name, as "A.OGG" gives "A.wav" although the file is
        // a.wav; empty means not found.
        const char* resolved;
    } cases[] = {
        {"a", "a.wav"},
        {"A.OGG", "A.wav"},            // a given extension is dropped, .wav is looked for first
        {"loop", "loop.ogg"},          // else .ogg
        {"bgm\\loop.wav", "loop.ogg"},  // a folder never reaches the data sources
        {"..\\..\\a", "a.wav"},
        {"c:/x/a.mp3", "a.wav"},
        {"missing", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sound_file_resolve(c.name), c.resolved);
    }
    // A name that would not fit a slot's 260 bytes is not found, even when such a file exists.
    std::string longest(audio_name_max - 5, 'x');
    // With "y.wav" the bare name is exactly audio_name_max characters, which is still accepted;
    // with "yz.wav" it is one more. Both files are put in the data set, so the length alone
    // decides.
    keyed_sound_file(longest, "y.wav");
    keyed_sound_file(longest, "yz.wav");
    EXPECT_EQ(sound_file_resolve(longest + "y"), longest + "y.wav");
    EXPECT_EQ(sound_file_resolve(longest + "yz"), "");
}

TEST_F(audio_slots_test, MusicStartsAtMasterTimesNextVolumeAndKeepsPlayingTheSameNames) {
    audio_slot_state.music.next_volume = 500;
    music_slot_play("intro", "loop", 1);
    EXPECT_EQ(take_calls(), strings{"create 1 intro.wav+loop.ogg 325 1"});  // 650 x 500 / 1000
    EXPECT_EQ(audio_slot_state.music.current_volume, 500);
    EXPECT_EQ(audio_slot_state.music.next_volume, 1000);

    // The same names in any case, while it plays: nothing at all changes.
    audio_slot_state.music.next_volume = 300;
    // "INTRO.ogg" counts as the running intro.wav, since case and extension do not matter. The
    // loop value 5 is dropped, and the next volume 300 stays waiting because no start used it.
    music_slot_play("INTRO.ogg", "Loop", 5);
    EXPECT_EQ(take_calls(), strings{});
    EXPECT_EQ(audio_slot_state.music.current_volume, 500);
    EXPECT_EQ(audio_slot_state.music.loop, 1);

    // Once it has ended the same names start again.
    stream(1)->status = 0;
    music_slot_play("intro", "loop", 5);
    // The 300 left over from the ignored call is used now: 650 x 300 / 1000 = 195. The ended
    // stream is still stopped before its successor is made.
    EXPECT_EQ(take_calls(), (strings{"stop 1", "create 2 intro.wav+loop.ogg 195 5"}));

    // An empty name stops it, keeping the current volume for the save.
    music_slot_play("", "", 1);
    EXPECT_EQ(take_calls(), strings{"stop 2"});
    EXPECT_EQ(audio_slot_state.music.id, 0);
    EXPECT_EQ(audio_slot_state.music.name, "");
    EXPECT_EQ(audio_slot_state.music.current_volume, 300);
}

TEST_F(audio_slots_test, MissingFilesAreReportedAndChangeNothingElse) {
    collect_reports();
    music_slot_play("a", "", 1);
    take_calls();
    // One missing name is enough to refuse a call: "a" with "nothing2" fails as a whole, and the
    // music already playing is not touched.
    music_slot_play("nothing", "", 1);
    music_slot_play("a", "nothing2", 1);
    // An empty name stops the music in music_slot_play, but here it counts as a missing file and
    // is reported.
    music_slot_replace("", "", 1);
    sound_slot_play(1, "b", "gone", 0);
    voice_slot_play("novoice", 0, 1, 0, 0);
    EXPECT_EQ(reports(), (strings{"music : ファイル[nothing]が存在しません", "music : ファイル[nothing2]が存在しません",
                                  "music_replace : ファイル[]が存在しません", "sound2 : ファイル[gone]が存在しません",
                                  "voice : ファイル[novoice]が存在しません"}));
    EXPECT_EQ(take_calls(), strings{});
    EXPECT_EQ(audio_slot_state.music.name, "a.wav");
    EXPECT_EQ(audio_slot_state.sound[1].name, "");  // a sound slot's names are cleared first
    EXPECT_EQ(headless_boxes().size(), 5u);
}

TEST_F(audio_slots_test, MusicReplacementQueuesOnTheRunningStream) {
    music_slot_play("a", "", 1);
    music_slot_replace("intro", "loop", 3);
    // The stream keeps its number: there is no stop and no second create, while the slot takes the
    // new name and loop value at once.
    EXPECT_EQ(take_calls(), (strings{"create 1 a.wav 650 1", "replace 1 intro.wav+loop.ogg 3"}));
    EXPECT_EQ(audio_slot_state.music.name, "intro.wav");
    EXPECT_EQ(audio_slot_state.music.loop, 3);
}

TEST_F(audio_slots_test, SoundSlotsFollowTheSwitchesFastSkipAndTheirPendingPan) {
    audio_slot_state.sound[0].pending_pan = -2000;
    audio_slot_state.sound[0].next_volume = 400;
    sound_slot_play(0, "a", "", 0);
    // 650 x 400 / 1000 = 260. The pan needs an existing stream, so it follows the create; it is
    // then cleared so that a later sound does not inherit it.
    EXPECT_EQ(take_calls(), (strings{"create 1 a.wav 260 0", "pan 1 -2000"}));
    EXPECT_EQ(audio_slot_state.sound[0].pending_pan, 0);
    EXPECT_EQ(audio_slot_state.sound[0].current_volume, 400);

    // Fast skip keeps names and volume without a stream; the switches never start it later.
    skip_state.fast_skip = 1;
    audio_slot_state.sound[2].next_volume = 700;
    sound_slot_play(2, "b", "", 1);
    skip_state.fast_skip = 0;
    EXPECT_EQ(audio_slot_state.sound[2].id, 0);
    EXPECT_EQ(audio_slot_state.sound[2].name, "b.wav");
    EXPECT_EQ(audio_slot_state.sound[2].current_volume, 700);
    audio_switches_apply();
    EXPECT_EQ(take_calls(), strings{});

    // PlaySound off: no stream, and the switches stop the ones playing.
    reg_value_set(reg_value::PlaySound, 0);
    user_settings_load();
    sound_slot_play(3, "b", "", 1);
    EXPECT_EQ(audio_slot_state.sound[3].id, 0);
    audio_switches_apply();
    // Slot 0 holds the one live stream; slots 2 and 3 have id 0 and bring no call.
    EXPECT_EQ(take_calls(), strings{"stop 1"});
    EXPECT_EQ(audio_slot_state.sound[0].id, 0);
}

TEST_F(audio_slots_test, SwitchesRestartStoppedMusicAtItsCurrentVolume) {
    reg_value_set(reg_value::PlayMusic, 0);
    user_settings_load();
    audio_slot_state.music.next_volume = 800;
    music_slot_play("intro", "loop", 7);
    // With music off the stream is still created, at volume 0, whereas a sound gets no stream. The
    // slot remembers 800 as its current volume.
    EXPECT_EQ(take_calls(), strings{"create 1 intro.wav+loop.ogg 0 7"});
    InitDDS();
    // Id 0 marks the slot as having no stream, while its names, volume and loop value remain.
    // audio_switches_apply rebuilds the music from these, at 650 x 800 / 1000 = 520.
    audio_slot_state.music.id = 0;
    reg_value_set(reg_value::PlayMusic, 1);
    user_settings_load();
    audio_switches_apply();
    audio_slot_state.music.id = 0;
    audio_slot_state.music.second_name.clear();
    audio_switches_apply();
    EXPECT_EQ(take_calls(), (strings{"create 2 intro.wav+loop.ogg 520 7", "create 3 intro.wav 520 7"}));
}

TEST_F(audio_slots_test, VoiceRules) {
    // from_script 1 plays whatever the male and female switches say; a replay (0) honours them;
    // voice_skip plays nothing. n is the loop value; n = 0 is not started while skipping.
    struct {
        const char* why;
        int32_t n, from_script, male, voice_skip, talk_male, talk_female, skipping;
        bool plays;
    } cases[] = {
        {"script text", 0, 1, 0, 0, 0, 0, 0, true},
        {"script text, male", 0, 1, 1, 0, 0, 0, 0, true},
        {"voice skip", 0, 1, 0, 1, 1, 1, 0, false},
        {"replay, female on", 0, 0, 0, 0, 0, 1, 0, true},
        {"replay, female off", 0, 0, 0, 0, 1, 0, 0, false},
        {"replay, male on", 0, 0, 1, 0, 1, 0, 0, true},
        {"replay, male off", 0, 0, 1, 0, 0, 1, 0, false},
        {"skipping, n = 0", 0, 1, 0, 0, 1, 1, 1, false},
        {"skipping, n = 1", 1, 1, 0, 0, 1, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        reg_value_set(reg_value::TalkMale, c.talk_male);
        reg_value_set(reg_value::TalkFemale, c.talk_female);
        user_settings_load();
        skip_state.force_skip = c.skipping;
        // Set again for each case, as the play resets it to 1000 even when no voice starts.
        audio_slot_state.voice.next_volume = 500;
        voice_slot_play("v1", c.n, c.from_script, c.male, c.voice_skip);
        // A refused voice leaves an id that finds no stream, also right after a case that played
        // one, so the earlier voice does not linger in the slot.
        double_stream* s = stream(audio_slot_state.voice.id);
        EXPECT_EQ(s != nullptr, c.plays);
        if (s) {
            EXPECT_EQ(s->file, "v1.ogg");
            EXPECT_EQ(s->volume, 500);
            EXPECT_EQ(s->loops, c.n);
        }
        EXPECT_EQ(audio_slot_state.voice.current_volume, 500);
        EXPECT_EQ(audio_slot_state.voice.next_volume, 1000);
    }
    // With skipping left on, the n = 0 play below would be refused for that reason and prove
    // nothing about the volume. The last case also left both talk switches on.
    skip_state.force_skip = 0;

    // A voice volume of 0 silences replays whatever the switches.
    reg_value_set(reg_value::VoiceVolume, 0);
    user_settings_load();
    voice_slot_play("v1", 0, 0, 0, 0);
    EXPECT_EQ(audio_slot_state.voice.id, 0);
}

TEST_F(audio_slots_test, NoWaitVoiceNameLeavesThePlayingVoiceAlone) {
    voice_slot_play("v1", 0, 1, 0, 0);
    int32_t id = audio_slot_state.voice.id;
    take_calls();
    voice_slot_play("##NW##", 0, 1, 0, 0);
    EXPECT_EQ(audio_slot_state.voice.id, id);
    EXPECT_EQ(take_calls(), strings{});
    voice_slot_play("a", 0, 1, 0, 0);
    EXPECT_EQ(take_calls(), (strings{"stop 1", "create 2 a.wav 1000 0"}));
}

TEST_F(audio_slots_test, FastVoicePlayCompressesTheNextVoiceAndPendingPanGoesWithIt) {
    // Compression is an aid of development runs.
    run_mode = 0;
    set_fast_voice_play(1);
    audio_slot_state.voice.pending_pan = 3000;
    voice_slot_play("v1", 0, 1, 0, 0);
    double_stream* s = stream(audio_slot_state.voice.id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->speed_up, 1);
    EXPECT_EQ(s->pan, 3000);
    EXPECT_EQ(audio_slot_state.voice.pending_pan, 0);
    set_fast_voice_play(0);
    // The second play shows that neither setting sticks: with the switch off the voice is not sped
    // up, and the pan was used up by the first voice.
    voice_slot_play("v1", 0, 1, 0, 0);
    EXPECT_EQ(stream(audio_slot_state.voice.id)->speed_up, 0);
    EXPECT_EQ(stream(audio_slot_state.voice.id)->pan, 0);
}

TEST_F(audio_slots_test, MasterVolumesApplyToEachSlotsCurrentVolume) {
    audio_slot_state.music.next_volume = 500;
    music_slot_play("a", "", 1);
    audio_slot_state.sound[1].next_volume = 200;
    sound_slot_play(1, "b", "", 0);
    voice_slot_play("v1", 0, 1, 0, 0);
    take_calls();
    // Streams 1, 2 and 3 are music, sound and voice, in order of creation. Each gets master x
    // current / 1000: 1000 x 500, 100 x 200 and 10 x 1000 give 500, 20 and 10.
    music_master_volume_apply(1000);
    sound_master_volume_apply(100);
    voice_master_volume_apply(10);
    EXPECT_EQ(take_calls(), (strings{"volume 1 500", "volume 2 20", "volume 3 10"}));
    // Products beyond 32 bits do not wrap.
    EXPECT_EQ(audio_scaled_volume(INT32_MAX, 1000), INT32_MAX);
    // -6993 / 1000 is cut towards zero, giving -6 rather than -7.
    EXPECT_EQ(audio_scaled_volume(-7, 999), -6);
}

TEST_F(audio_slots_test, ResetForgetsEverySlotUnlessKeptOnce) {
    music_slot_play("a", "", 1);
    sound_slot_play(0, "b", "", 1);
    audio_slot_state.pushed_music = {"x.wav", "", 3};
    audio_slot_state.sound_channels[4] = {7, "se", 0};
    audio_slot_state.voice_channels[2] = {8, "vo", 100};
    audio_slot_state.sound_channel_pan = 50;
    audio_slot_state.voice_channel_next_volume = 10;
    audio_slot_state.voice.last_name = "v1";

    // The keep lasts for one reset: the first audio_reset spends the flag and leaves the slots
    // alone, the second initialises the streams again and clears the slots.
    audio_keep_once();
    audio_reset();
    EXPECT_EQ(stream_double::init_calls, 0);
    EXPECT_EQ(audio_slot_state.music.name, "a.wav");
    EXPECT_EQ(audio_slot_state.keep_audio_once, 0);

    audio_reset();
    const audio_slot_state_record& a = audio_slot_state;
    EXPECT_EQ(stream_double::init_calls, 1);
    EXPECT_EQ(a.music.id, 0);
    EXPECT_EQ(a.music.name, "");
    EXPECT_EQ(a.music.current_volume, 1000);  // current volumes and loop values stay
    EXPECT_EQ(a.music.loop, 1);
    EXPECT_EQ(a.sound[0].name, "");
    EXPECT_EQ(a.sound[0].loop, 1);
    EXPECT_EQ(a.pushed_music.name, "");
    EXPECT_EQ(a.pushed_music.loop, 0);
    EXPECT_EQ(a.sound_channels[4].name, "");
    EXPECT_EQ(a.voice_channels[2].pending_pan, 0);
    EXPECT_EQ(a.sound_channel_pan, 0);
    EXPECT_EQ(a.voice_channel_next_volume, 1000);
    EXPECT_EQ(a.voice.last_name, "");
}

TEST_F(audio_slots_test, InstallFillsTheHooks) {
    // sound_install in SetUp filled these tables. Calling through them shows that they reach the
    // same slot state as the direct calls: the keep sets the flag and the reset spends it.
    system_builtin_hooks.audio_keep_once();
    EXPECT_EQ(audio_slot_state.keep_audio_once, 1);
    main_loop_hooks.audio_reset();
    EXPECT_EQ(audio_slot_state.keep_audio_once, 0);
    text_escape_hooks.voice_slot_play("v1", 0, 1, 0, 0);
    EXPECT_NE(stream(audio_slot_state.voice.id), nullptr);
}

}  // namespace
