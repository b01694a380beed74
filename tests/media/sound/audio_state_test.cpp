/*
 * Checks how the audio slots are written into a save header and brought back from it. Storing puts
 * names and volumes at fixed byte offsets; restoring reads them and starts the streams again, with
 * the master volumes applied anew. A sound slot is kept when it is playing endlessly and both its
 * names fit their fields. Headers are filled with 0xEE or damaged by hand, so that stray writes
 * and reads show.
 */
#include "media/sound/audio_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/files/byte_reader.h"
#include "tests/media/sound/audio_fixture.h"

namespace {

using strings = std::vector<std::string>;
using header_bytes = std::vector<uint8_t>;

class audio_state_test : public audio_test {
protected:
    // A header the save code filled with 0xEE everywhere.
    static header_bytes header() { return header_bytes(audio_state_header_size + 16, 0xEE); }
    static std::string text_at(const header_bytes& h, std::size_t at) {
        return std::string(reinterpret_cast<const char*>(h.data() + at));
    }
    static int32_t int_at(const header_bytes& h, std::size_t at) { return int32_t(load_u32le(h.data() + at)); }
    // Adds the closing NUL but does not check the field's size, so the text must be shorter than
    // the field.
    static void put_text(header_bytes& h, std::size_t at, std::string_view text) {
        std::memcpy(h.data() + at, text.data(), text.size());
        h[at + text.size()] = 0;
    }
    static void put_int(header_bytes& h, std::size_t at, int32_t v) {
        for (int k = 0; k < 4; ++k) h[at + std::size_t(k)] = uint8_t(uint32_t(v) >> (8 * k));
    }
};

TEST_F(audio_state_test, StoreWritesItsFieldsAtTheirOffsetsAndNothingElse) {
    audio_slot_state.music.next_volume = 700;
    music_slot_play("intro", "loop", 1);
    audio_slot_state.voice.current_volume = 321;
    sound_slot_play(0, "a", "", 1);           // endless and playing: kept
    sound_slot_play(1, "b", "", 0);           // once: left out
    sound_slot_play(2, "a", "b", 0x40000003);  // three passes: left out
    audio_slot_state.sound[3].next_volume = 40;
    sound_slot_play(3, "b", "a", 1);
    stream(audio_slot_state.sound[3].id)->status = -1;  // past its first pass, still looping: kept
    header_bytes h = header();
    ASSERT_TRUE(audio_state_store(h));

    // The music has two fields of 256 bytes from 556. Each of the four sound slots then has two of
    // 128 bytes, so slot 3 starts at 1068 + 3 x 256 = 1836. Slots left out have empty names.
    struct {
        std::size_t at;
        const char* name;
    } names[] = {{556, "intro.wav"}, {812, "loop.ogg"}, {1068, "a.wav"}, {1196, ""}, {1324, ""}, {1452, ""},
                 {1580, ""},          {1708, ""},         {1836, "b.wav"}, {1964, "a.wav"}};
    for (const auto& n : names) EXPECT_EQ(text_at(h, n.at), n.name) << n.at;
    // 2092, 2100 and 2124 hold the music volume, the music loop value and the voice volume; the
    // sound volumes start at 2228, four bytes a slot. Slots 1 and 2 store a volume even though
    // their names are left out.
    struct {
        std::size_t at;
        int32_t value;
    } ints[] = {{2092, 700}, {2100, 1}, {2124, 321}, {2228, 1000}, {2232, 1000}, {2236, 1000}, {2240, 40}};
    for (const auto& i : ints) EXPECT_EQ(int_at(h, i.at), i.value) << i.at;

    // Every byte outside the fields is the save code's.
    std::vector<bool> ours(h.size(), false);
    for (std::size_t i = 556; i < 2092; ++i) ours[i] = true;
    for (std::size_t at : {2092, 2100, 2124, 2228, 2232, 2236, 2240})
        for (std::size_t k = 0; k < 4; ++k) ours[at + k] = true;
    // The 16 bytes after audio_state_header_size are checked as well, so a write just past the end
    // is caught.
    for (std::size_t i = 0; i < h.size(); ++i) {
        if (!ours[i]) {
            ASSERT_EQ(h[i], 0xEE) << i;
        }
    }
    // The fields themselves are padded with NULs.
    EXPECT_EQ(h[556 + 255], 0);
    // This is the last byte of slot 1's first name: a slot left out is still cleared to the end of
    // its field.
    EXPECT_EQ(h[1324 + 127], 0);
}

TEST_F(audio_state_test, StoreThenRestoreBringsBackMusicAndLoopingSounds) {
    audio_slot_state.music.next_volume = 700;
    music_slot_play("intro", "loop", 1);
    audio_slot_state.sound[2].next_volume = 250;
    sound_slot_play(2, "a", "", 1);
    sound_slot_play(1, "b", "", 0);
    header_bytes h = header();
    ASSERT_TRUE(audio_state_store(h));

    audio_reset();
    take_calls();
    ASSERT_TRUE(audio_state_restore(h));
    // Volumes come from the saved ones: 650 x 700 / 1000 = 455, and 650 x 250 / 1000 = 162.5, cut
    // to 162. Numbers 1 to 3 went to the streams made before the reset.
    EXPECT_EQ(take_calls(), (strings{"create 4 intro.wav+loop.ogg 455 1", "create 5 a.wav 162 1"}));
    EXPECT_EQ(audio_slot_state.music.current_volume, 700);
    EXPECT_EQ(audio_slot_state.sound[2].current_volume, 250);
    EXPECT_EQ(audio_slot_state.sound[2].loop, 1);
    EXPECT_EQ(audio_slot_state.sound[1].id, 0);
}

TEST_F(audio_state_test, AfterKeepOnceTheRestoreLeavesTheRunningMusicAndReplacesKeptSounds) {
    music_slot_play("a", "", 1);
    sound_slot_play(0, "b", "", 1);
    header_bytes h = header();
    ASSERT_TRUE(audio_state_store(h));
    // The keep makes audio_reset leave streams 1 and 2 running, so the restore meets slots that
    // are still in use.
    audio_keep_once();
    audio_reset();
    take_calls();
    ASSERT_TRUE(audio_state_restore(h));
    // The music plays on; the kept sound slot's stream is replaced, never left playing beside it.
    EXPECT_EQ(take_calls(), (strings{"stop 2", "create 3 b.wav 650 1"}));
    EXPECT_EQ(stream_double::streams.size(), 2u);
}

TEST_F(audio_state_test, NamesTooLongForTheirFieldLeaveTheirSlotOut) {
    // With the closing NUL these fill the fields of 256 and 128 bytes exactly; the "x" added in
    // the second case makes them one byte too long.
    std::string music_name(250, 'm'), sound_name(122, 's');  // 255 and 127 bytes with "n.wav"
    keyed_sound_file(music_name, "n.wav");
    keyed_sound_file(music_name, "nx.wav");
    keyed_sound_file(sound_name, "n.wav");
    keyed_sound_file(sound_name, "nx.wav");
    music_name += "n";
    sound_name += "n";
    struct {
        const char* why;
        std::string music, sound;
        bool music_kept, sound_kept;
    } cases[] = {
        {"both fit", music_name, sound_name, true, true},
        {"one byte too long", music_name + "x", sound_name + "x", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        audio_reset();
        music_slot_play(c.music, "", 1);
        sound_slot_play(0, "a", c.sound, 1);
        ASSERT_EQ(audio_slot_state.music.name, c.music + ".wav");  // found, so only the field decides
        ASSERT_EQ(audio_slot_state.sound[0].second_name, c.sound + ".wav");
        header_bytes h = header();
        ASSERT_TRUE(audio_state_store(h));
        EXPECT_EQ(text_at(h, 556), c.music_kept ? c.music + ".wav" : "");
        // The first name "a.wav" would fit, but a second name that does not fit takes the whole
        // slot with it.
        EXPECT_EQ(text_at(h, 1068), c.sound_kept ? "a.wav" : "");
        EXPECT_EQ(text_at(h, 1196), c.sound_kept ? c.sound + ".wav" : "");
    }
}

TEST_F(audio_state_test, DamagedFieldsAreReadWithinThemselves) {
    // A name field without its NUL is empty; the bytes after it are never taken for the name.
    header_bytes h(audio_state_header_size, 0);
    // All 256 bytes are filled, so a read up to the next NUL would run on into "loop" at 812.
    std::memset(h.data() + 556, 'a', 256);
    put_text(h, 812, "loop");
    std::memset(h.data() + 1068, 'b', 128);
    put_text(h, 1196, "b");
    put_text(h, 1324, "b");
    put_int(h, 2232, 500);
    put_int(h, 2092, INT32_MIN);
    ASSERT_TRUE(audio_state_restore(h));
    EXPECT_EQ(audio_slot_state.music.id, 0);   // no first name: no music
    EXPECT_EQ(audio_slot_state.sound[0].id, 0);
    // Slot 1 is intact and starts despite the damage beside it, at 650 x 500 / 1000 = 325.
    EXPECT_EQ(take_calls(), strings{"create 1 b.wav 325 1"});

    // Folders and extensions in saved names never reach past the data sources' bare names.
    header_bytes g(audio_state_header_size, 0);
    put_text(g, 556, "..\\..\\secret\\a.ogg");
    put_int(g, 2100, 1);
    put_int(g, 2092, 1000);
    ASSERT_TRUE(audio_state_restore(g));
    EXPECT_EQ(take_calls(), strings{"create 2 a.wav 650 1"});

    // A header too short for the fields is neither read nor written.
    header_bytes shorter(audio_state_header_size - 1, 0xEE);
    EXPECT_FALSE(audio_state_store(shorter));
    EXPECT_FALSE(audio_state_restore(shorter));
    EXPECT_EQ(shorter, header_bytes(audio_state_header_size - 1, 0xEE));
}

}  // namespace
