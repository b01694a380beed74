/*
 * Calls the music, sound and voice built-ins by name and checks two things: the stream calls they
 * lead to, recorded as text by a stream double, and the slot state they leave behind. Streams are
 * numbered from 1 in the order they are created, so stream(3) is the third start of a test.
 * take_calls hands over the records gathered since it was last called, which is why tests also
 * call it just to discard the setup. A script volume reaches a music or sound stream at 65
 * percent, 500 becoming 325, while voice volumes pass unchanged.
 */
#include "media/sound/audio_builtins.h"

#include <gtest/gtest.h>

#include "core/vm/main_loop.h"
#include "core/vm/skip_state.h"
#include "tests/media/sound/audio_fixture.h"

namespace {

using strings = std::vector<std::string>;
// call gives an empty optional when a built-in has to be run again later, so a test can compare
// with this name.
constexpr std::optional<audio_result> waits = std::nullopt;

class audio_builtins_test : public audio_test {
protected:
    // Waits measure against this frame time, and the tests set it by hand, so a deadline can be
    // hit to the millisecond.
    void at(int32_t frame_time) { script_clock.frame_time = frame_time; }
};

TEST_F(audio_builtins_test, StartsTakeTheirDefaultsAndTheirArguments) {
    struct {
        const char* name;
        std::vector<audio_arg> args;
        const char* created;
    } cases[] = {
        {"music", {std::string("a")}, "a.wav 650 1"},  // loops without end by default
        {"music", {std::string("b"), 0}, "b.wav 650 0"},
        {"music_pair", {std::string("intro"), std::string("loop")}, "intro.wav+loop.ogg 650 1"},
        {"sound", {std::string("a")}, "a.wav 650 0"},  // plays once by default
        {"sound2", {std::string("a"), 3}, "a.wav 650 3"},
        {"sound3_pair", {std::string("a"), std::string("b")}, "a.wav+b.wav 650 1"},
        {"sound4", {std::string("b")}, "b.wav 650 0"},
        {"sound_ch", {19, std::string("a")}, "a.wav 650 0"},
        {"sound_ch", {0, std::string("a"), 2}, "a.wav 650 2"},
        {"voice_ch", {0, std::string("v1")}, "v1.ogg 1000 0"},
        {"voice_ch", {3, std::string("v1"), 1}, "v1.ogg 1000 1"},
        {"voice_raw", {std::string("v1"), 4}, "v1.ogg 1000 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        audio_reset();
        take_calls();
        EXPECT_EQ(call(c.name, c.args), 0);
        strings made = take_calls();
        ASSERT_FALSE(made.empty());
        std::string line = made.back();
        // A record such as "create 6 a.wav 650 1" has its id after the seven characters of "create
        // "; cutting behind the next space leaves "a.wav 650 1", the file, the volume and the loop
        // value, so a case need not know the id.
        EXPECT_EQ(line.substr(line.find(' ', 7) + 1), c.created);
    }
}

TEST_F(audio_builtins_test, StartsDoNothingWithoutADevice) {
    // A non-zero result stands for a device that does not open. The built-ins still return 0 to
    // the script, remember no name and create no stream, which last_id staying 0 proves.
    stream_double::device_result = 1;
    for (const char* name : {"sound", "sound2", "sound3", "sound4", "voice_raw", "voice"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(name, {std::string("a")}), 0);
    }
    EXPECT_EQ(call("sound_ch", {0, std::string("a")}), 0);
    EXPECT_EQ(call("voice_ch", {0, std::string("v1")}), 0);
    EXPECT_EQ(audio_slot_state.voice.last_name, "");
    EXPECT_EQ(audio_slot_state.sound_channels[0].name, "");
    EXPECT_EQ(stream_double::last_id, 0);
}

TEST_F(audio_builtins_test, ChannelNumbersOutsideTheRangeAreReportedWithTheirOwnText) {
    collect_reports();
    // The channels run from 0 to 19, so 20 is the first number above and -1 the first below. Each
    // report opens with the name of the built-in called, less the $ of those that return text.
    struct {
        const char* name;
        std::vector<audio_arg> args;
        const char* report;
    } cases[] = {
        {"sound_ch", {20, std::string("a")}, "sound_ch : chは0～19です"},
        {"sound_ch_fade", {-1, 500, 10}, "sound_ch_fade : chは0～19です"},
        {"sound_ch_fadeout", {20, 10}, "sound_ch_fadeout : chは0～19です"},
        {"sound_ch_pan", {20, 10}, "sound_ch_pan : chは0～19です"},
        {"sound_ch_stat", {20}, "sound_ch_stat : chは0～19です"},
        {"sound_ch_stop", {20}, "sound_ch_stop : chは0～19です"},
        {"sound_ch_vol", {20, 10}, "sound_ch_vol : chは0～19です"},
        {"sound_ch_wait", {20}, "sound_ch_wait : chは0～19です"},
        {"voice_ch", {20, std::string("v1")}, "voice_ch : chは0～19です"},
        {"voice_ch_fade", {20, 500, 10}, "voice_ch_fade : chは0～19です"},
        {"voice_ch_fadeout", {20, 10}, "voice_ch_fadeout : chは0～19です"},
        {"voice_ch_pan", {20, 10}, "voice_ch_pan : chは0～19です"},
        {"voice_ch_stat", {20}, "voice_ch_stat : chは0～19です"},
        {"voice_ch_stop", {20}, "voice_ch_stop : chは0～19です"},
        {"voice_ch_vol", {20, 10}, "voice_ch_vol : chは0～19です"},
        {"voice_ch_wait", {20}, "voice_ch_wait : chは0～19です"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports().clear();
        EXPECT_EQ(call(c.name, c.args), 0);
        EXPECT_EQ(reports(), strings{c.report});
    }
    EXPECT_EQ(call("sound_ch_get_fn$", {20})->text, "");
    EXPECT_EQ(reports().back(), "sound_ch_get_fn : chは0～19です");
    EXPECT_EQ(call("voice_ch_get_fn$", {-5})->text, "");
    EXPECT_EQ(reports().back(), "voice_ch_get_fn : chは0～19です");
    EXPECT_EQ(stream_double::last_id, 0);

    // The volume checks the device first, the status checks the channel first.
    stream_double::device_result = -1;
    // Channel 20 is wrong for both calls, yet just one report appears: with the device failing,
    // sound_ch_vol returns before it looks at the channel.
    reports().clear();
    call("sound_ch_vol", {20, 10});
    call("voice_ch_stat", {20});
    EXPECT_EQ(reports(), strings{"voice_ch_stat : chは0～19です"});
}

TEST_F(audio_builtins_test, SlotOneKeepsItsVolumesItsOwnWay) {
    // sound_vol sets the next start's volume too and needs no playing stream; sound2_vol changes only
    // the playing sound.
    call("sound", {std::string("a")});
    call("sound2", {std::string("a")});
    take_calls();
    call("sound_vol", {500});
    call("sound2_vol", {500});
    EXPECT_EQ(take_calls(), (strings{"volume 1 325", "volume 2 325"}));
    EXPECT_EQ(audio_slot_state.sound[0].next_volume, 500);
    EXPECT_EQ(audio_slot_state.sound[1].next_volume, 1000);
    EXPECT_EQ(audio_slot_state.sound[1].current_volume, 500);
    // The restarts are streams 3 and 4. Slot 1 starts at 500 * 0.65 = 325 because sound_vol also
    // set its next volume; slot 2 is back at 1000 * 0.65 = 650, its change having ended with
    // stream 2.
    call("sound", {std::string("a")});
    call("sound2", {std::string("a")});
    EXPECT_EQ(stream(3)->volume, 325);
    EXPECT_EQ(stream(4)->volume, 650);

    // A slot without a stream keeps the volume for its next start.
    call("sound3_vol", {100});
    EXPECT_EQ(audio_slot_state.sound[2].next_volume, 100);

    // Fade: slot 1 stores the next volume, the others the current one. Fade-out: slot 1 keeps it.
    take_calls();
    call("sound_fade", {200, 50});
    call("sound2_fade", {300, 60});
    EXPECT_EQ(take_calls(), (strings{"fade 3 130 50", "fade 4 195 60"}));
    EXPECT_EQ(audio_slot_state.sound[0].next_volume, 200);
    EXPECT_EQ(audio_slot_state.sound[1].current_volume, 300);
    call("sound_fadeout", {100});
    call("sound2_fadeout", {100});
    EXPECT_EQ(take_calls(), (strings{"fadeout 3 0 100", "fadeout 4 0 100"}));
    // The 500 dates from the start of stream 3: neither the fade to 200 nor the fade-out touched
    // it. Slot 2 drops to 0 and lets go of its stream at once, although the fade-out was given 100
    // ms to run.
    EXPECT_EQ(audio_slot_state.sound[0].current_volume, 500);
    EXPECT_EQ(audio_slot_state.sound[1].current_volume, 0);
    EXPECT_EQ(audio_slot_state.sound[1].id, 0);
    EXPECT_EQ(audio_slot_state.sound[1].name, "a.wav");  // names stay
}

TEST_F(audio_builtins_test, SlotQueriesReadTheStream) {
    call("sound2", {std::string("a"), 1});
    EXPECT_EQ(call("sound2_get_fn$")->text, "a.wav");
    EXPECT_EQ(call("sound2_is_loop"), 1);
    // The status has three answers here: 1 during the first pass, -1 after it and 0 with no stream
    // in the slot.
    EXPECT_EQ(call("sound2_stat"), 1);
    stream(1)->status = -1;  // past its first pass: the name is no longer told
    EXPECT_EQ(call("sound2_get_fn$")->text, "");
    EXPECT_EQ(call("sound2_stat"), -1);
    call("sound2_stop");
    EXPECT_EQ(call("sound2_is_loop"), 0);
    EXPECT_EQ(call("sound2_stat"), 0);

    EXPECT_EQ(call("sound_is_exist", {std::string("loop")}), 1);
    EXPECT_EQ(call("voice_is_exist", {std::string("bgm\\v1.wav")}), 1);
    EXPECT_EQ(call("sound_is_exist", {std::string("gone")}), 0);

    // Channel names are kept as passed, also after the sound ended and for missing files.
    call("sound_ch", {5, std::string("se\\a.wav")});
    call("voice_ch", {6, std::string("gone")});
    // Emptying the double's list stands for all streams having ended, so the names below can come
    // from the channels alone.
    stream_double::streams.clear();
    EXPECT_EQ(call("sound_ch_get_fn$", {5})->text, "se\\a.wav");
    EXPECT_EQ(call("voice_ch_get_fn$", {6})->text, "gone");
    EXPECT_EQ(call("sound_ch_stat", {5}), 0);
}

TEST_F(audio_builtins_test, PansWaitForTheNextStartWhereTheySaySo) {
    // sound_ch_pan is shared by the next start on any channel; voice_ch_pan on a free channel is
    // that channel's own.
    call("sound_ch_pan", {0, -500});
    call("sound_ch", {7, std::string("a")});
    EXPECT_EQ(stream(1)->pan, -500);
    call("sound_ch", {8, std::string("a")});
    EXPECT_EQ(stream(2)->pan, 0);
    call("voice_ch_pan", {3, 700});
    call("voice_ch", {4, std::string("v1")});
    // Channel 4 started first, so a shared pan would have landed on stream 3; it is kept for
    // channel 3, which is stream 4.
    call("voice_ch", {3, std::string("v1")});
    EXPECT_EQ(stream(3)->pan, 0);
    EXPECT_EQ(stream(4)->pan, 700);
    call("voice_ch_pan", {3, 100});  // a playing channel: the stream at once
    EXPECT_EQ(stream(4)->pan, 100);

    call("sound3_pan", {-100});
    call("sound3", {std::string("a")});
    EXPECT_EQ(stream(5)->pan, -100);
    call("voice_pan", {250});
    call("voice_raw", {std::string("v1")});
    EXPECT_EQ(stream(6)->pan, 250);
    call("voice_pan", {-250});
    EXPECT_EQ(stream(6)->pan, -250);
}

TEST_F(audio_builtins_test, MusicBuiltins) {
    call("music", {std::string("a")});
    take_calls();
    // music_frequency's value is its argument.
    EXPECT_EQ(call("music_frequency", {22050}), 22050);
    call("music_pause");
    call("music_resume");
    call("music_stat_reset");
    call("music_fade", {500, 300});
    EXPECT_EQ(take_calls(), (strings{"frequency 1 22050", "pause 1", "resume 1", "clear_passed 1", "fade 1 325 300"}));
    EXPECT_EQ(audio_slot_state.music.current_volume, 500);
    call("music_vol", {200});
    EXPECT_EQ(stream(1)->volume, 130);

    // push and pop: the same music stays; another one comes back; nothing pushed stops it.
    call("music_push");
    call("music_pop");
    // Popping the music that is already playing sets its volume again, 200 * 0.65 = 130, and does
    // not restart it.
    EXPECT_EQ(take_calls(), strings{"volume 1 130"});
    call("music", {std::string("b")});
    call("music_pop");
    EXPECT_EQ(audio_slot_state.music.name, "a.wav");
    // Stream 1 was the first a, 2 was b and 3 is the a brought back by the pop. With the pushed
    // entry emptied, the next pop has nothing to return to and stops stream 3.
    audio_slot_state.pushed_music = {};
    take_calls();
    call("music_pop");
    EXPECT_EQ(take_calls(), strings{"stop 3"});

    // An empty name stops it; music_vol without music keeps the volume for the next.
    call("music", {std::string("a")});
    call("music", {std::string("")});
    EXPECT_EQ(audio_slot_state.music.id, 0);
    call("music_vol", {400});
    call("music", {std::string("b")});
    // 400 * 0.65 = 260: music_vol came while the slot was empty, so the value waited for this
    // start.
    EXPECT_EQ(stream(5)->volume, 260);
    call("music_stop");
    EXPECT_EQ(audio_slot_state.music.name, "");
    EXPECT_EQ(call("music_stat"), 0);
    take_calls();

    call("music", {std::string("a")});
    call("music_replace", {std::string("loop")});
    call("music_replace_pair", {std::string("intro"), std::string("loop")});
    EXPECT_EQ(take_calls(),
              (strings{"create 6 a.wav 650 1", "replace 6 loop.ogg 1", "replace 6 intro.wav+loop.ogg 1"}));
}

TEST_F(audio_builtins_test, FadeOutsEndTheSlotAndAreImmediateWhileSkipping) {
    call("music", {std::string("a")});
    call("voice_raw", {std::string("v1")});
    call("sound_ch", {1, std::string("a")});
    call("voice_ch", {2, std::string("v1")});
    take_calls();
    skip_state.force_skip = 1;
    call("music_fadeout", {1000});
    call("voice_fadeout", {1000});
    call("sound_ch_fadeout", {1, 1000});
    call("voice_ch_fadeout", {2, 1000});
    // The last number is the duration: the 1000 ms asked for became 0 because of the skip. The ids
    // follow the order of the four starts.
    EXPECT_EQ(take_calls(), (strings{"fadeout 1 0 0", "fadeout 2 0 0", "fadeout 3 0 0", "fadeout 4 0 0"}));
    EXPECT_EQ(audio_slot_state.music.name, "");
    EXPECT_EQ(audio_slot_state.music.current_volume, 0);
    EXPECT_EQ(audio_slot_state.voice.id, 0);
    EXPECT_EQ(audio_slot_state.sound_channels[1].id, 0);
}

TEST_F(audio_builtins_test, WaitsPollWhileTheFirstPassPlays) {
    struct {
        const char* start;
        std::vector<audio_arg> start_args;
        const char* wait;
        std::vector<audio_arg> wait_args;
    } cases[] = {
        {"music", {std::string("a")}, "music_wait", {}},
        {"sound", {std::string("a")}, "sound_wait", {}},
        {"sound4", {std::string("a")}, "sound4_wait", {}},
        {"voice_raw", {std::string("v1")}, "voice_wait", {}},
        {"sound_ch", {9, std::string("a")}, "sound_ch_wait", {9}},
        {"voice_ch", {9, std::string("v1")}, "voice_ch_wait", {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        at(5000);
        call(c.start, c.start_args);
        int32_t id = stream_double::last_id;
        EXPECT_EQ(call(c.wait, c.wait_args), waits);
        // A pending wait asks to be polled again 10 ms on: 5000 + 10 = 5010.
        EXPECT_EQ(current_frame->wait_deadline, 5010);
        stream(id)->status = -1;  // a looping sound ends the wait after its first pass
        EXPECT_EQ(call(c.wait, c.wait_args), 0);
        EXPECT_EQ(current_frame->wait_deadline, 0);
        // The wait ended by itself and leaves the sound playing, unlike the skip below, after
        // which the stream is gone.
        EXPECT_NE(stream(id), nullptr);

        // Skipping ends it at once and stops the sound.
        stream(id)->status = 1;
        skip_state.force_skip = 1;
        EXPECT_EQ(call(c.wait, c.wait_args), 0);
        EXPECT_EQ(stream(id), nullptr);
        // Left at 1, the skip would end the next case's wait on its first call.
        skip_state.force_skip = 0;
    }
}

TEST_F(audio_builtins_test, MusicFadeoutWaitWaitsForTheFade) {
    at(1000);
    call("music", {std::string("a")});
    take_calls();
    // The first call starts the fade and fixes its end at 1000 + 200 = 1200. Later calls measure
    // against that, so 1199 still waits and 1200 is done.
    EXPECT_EQ(call("music_fadeout_wait", {200}), waits);
    EXPECT_EQ(take_calls(), strings{"fadeout 1 0 200"});
    EXPECT_EQ(audio_slot_state.music.name, "");
    at(1199);
    EXPECT_EQ(call("music_fadeout_wait", {200}), waits);
    at(1200);
    EXPECT_EQ(call("music_fadeout_wait", {200}), 0);
    EXPECT_EQ(current_frame->wait_deadline, 0);

    // 0 stops at once without waiting, names and volumes kept.
    call("music", {std::string("b")});
    take_calls();
    EXPECT_EQ(call("music_fadeout_wait", {0}), 0);
    EXPECT_EQ(take_calls(), strings{"stop 2"});
    EXPECT_EQ(audio_slot_state.music.name, "b.wav");
    EXPECT_EQ(audio_slot_state.music.current_volume, 1000);
}

TEST_F(audio_builtins_test, VoiceRunsAsATextEscapeAndKeepsItsName) {
    std::vector<std::string> escapes;
    // The hook's lambda captures nothing, so it reaches the local list through this static
    // pointer.
    static std::vector<std::string>* seen = &escapes;
    text_escape_hooks.voice_slot_play = [](const char* file, int32_t n, int32_t from_script, int32_t male,
                                           int32_t voice_skip) {
        seen->push_back(std::string(file) + " " + std::to_string(n) + " " + std::to_string(from_script) + " " +
                        std::to_string(male) + " " + std::to_string(voice_skip));
    };
    EXPECT_EQ(call("voice", {std::string("v1"), 1}), 0);
    EXPECT_EQ(escapes, strings{"v1 1 1 0 0"});
    // The slot remembers the name as the script passed it, v1, not the file v1.ogg that the stream
    // opens further down.
    EXPECT_EQ(call("voice_get_fn$")->text, "v1");

    // From here on the hook leads to a working player, so the same built-in creates a stream
    // instead of adding to the list.
    sound_install();
    call("voice", {std::string("v1")});
    EXPECT_EQ(stream(audio_slot_state.voice.id)->file, "v1.ogg");
    EXPECT_EQ(call("voice_stat"), 1);
    call("voice_vol", {300});
    EXPECT_EQ(stream(audio_slot_state.voice.id)->volume, 300);
    call("voice_fade", {100, 40});
    call("voice_stop");
    EXPECT_EQ(call("voice_stat"), 0);
    // Neither the fade to 100 nor the stop changes the slot's current volume; it keeps the value
    // given to voice_vol.
    EXPECT_EQ(audio_slot_state.voice.current_volume, 300);
}

}  // namespace
