#include <gtest/gtest.h>

#include <vector>

#include "tests/media/sound/sound_fixture.h"

namespace {

using sound_device = sound_test;

TEST(volume_scale, attenuation_of_a_volume) {
    struct {
        int32_t v, max, db;
    } cases[] = {
        {1000, 1000, 0},     {500, 1000, -602},   {100, 1000, -2000},     {1, 1000, -6000},
        {0, 1000, -10000},   {-5, 1000, -10000},  {5, 0, 0},              {5, -3, 0},
        {2000, 1000, 0},     {1, 100000000, -10000}, {999, 1000, 0},      {998, 1000, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << "/" << c.max);
        EXPECT_EQ(volume_to_db(c.v, c.max), c.db);
    }
}

// Each row: attenuations asked for one after another on a fresh buffer, and those the mixer got.
TEST_F(sound_device, repeated_attenuation_is_nudged) {
    struct {
        std::vector<int32_t> asked, sent;
    } cases[] = {
        {{-500, -500, -500}, {-500, -501, -500}},
        {{-10000, -10000, -10000}, {-10000, -9999, -10000}},
        {{0}, {-1}},  // a fresh buffer counts as having been sent 0
        {{-300, -200, -200}, {-300, -200, -201}},
    };
    ASSERT_EQ(sound_device_open(), 0);
    for (const auto& c : cases) {
        const uint8_t data[4] = {};
        sound_buffer* b = sound_buffer_create(data, sizeof data, stereo_44k);
        ASSERT_NE(b, nullptr);
        for (int32_t a : c.asked) sound_buffer_set_volume(b, a);
        EXPECT_EQ(fake_audio_state(b->buffer).volumes, c.sent);
        sound_buffer_release(b);
    }
}

// The first format the mixer takes stays; the keep-alive second of silence is always in the first.
TEST_F(sound_device, opens_with_the_first_accepted_format) {
    struct {
        std::vector<std::pair<uint32_t, uint16_t>> refused;
        os_audio_format taken;
    } cases[] = {
        {{}, {44100, 2, 16}},
        {{{44100, 2}}, {22050, 2, 16}},
        {{{44100, 2}, {22050, 2}}, {22050, 1, 16}},
    };
    for (const auto& c : cases) {
        sound_test_reset();
        fake_audio_reset();
        for (auto [rate, channels] : c.refused) fake_audio_refuse_rate(rate, channels);
        ASSERT_EQ(sound_device_open(), 0);
        EXPECT_EQ(sound_device_is_open(), 1);
        os_audio_format f = fake_audio_format();
        EXPECT_EQ(f.rate, c.taken.rate);
        EXPECT_EQ(f.channels, c.taken.channels);
        EXPECT_EQ(f.bits, 16);
        ASSERT_EQ(fake_audio_buffers(), 1) << "the keep-alive buffer";
        EXPECT_EQ(sound_device_open(), 0) << "open already";
        EXPECT_EQ(fake_audio_buffers(), 1);
    }
    EXPECT_TRUE(box_texts().empty());
}

TEST_F(sound_device, keep_alive_plays_a_second_of_silence_looping) {
    ASSERT_EQ(sound_device_open(), 0);
    std::vector<os_audio_buffer> ids = fake_audio_buffer_ids();
    ASSERT_EQ(ids.size(), 1u);
    fake_audio_buffer_state keep = fake_audio_state(ids[0]);
    EXPECT_TRUE(keep.playing);
    EXPECT_TRUE(keep.looping);
}

// A device that fails warns once and stays closed for the rest of the run.
TEST_F(sound_device, failure_warns_once_per_run) {
    for (int refuse_all : {0, 1}) {
        sound_test_reset();
        fake_audio_reset();
        headless_clear_boxes();
        if (refuse_all) {
            fake_audio_refuse_rate(44100, 2);
            fake_audio_refuse_rate(22050, 2);
            fake_audio_refuse_rate(22050, 1);
        } else {
            fake_audio_fail_open(true);
        }
        add_sound("a.wav", stereo_44k, 1000);
        EXPECT_EQ(sound_device_open(), 1);
        EXPECT_EQ(sound_device_open(), -1);
        EXPECT_EQ(sound_stream_create("a.wav", 1000, 0), 0);
        EXPECT_EQ(sound_stream_status(0), 0);
        fake_audio_reset();  // the mixer would work now, but no new attempt is made
        EXPECT_EQ(sound_device_open(), -1);
        EXPECT_EQ(sound_device_is_open(), 0);
        ASSERT_EQ(headless_boxes().size(), 1u);
        EXPECT_EQ(headless_boxes()[0].text, "DirectSoundのイニシャライズに失敗しました");
        EXPECT_EQ(headless_boxes()[0].icon, os_box_icon::warning);
    }
}

// Closing ends every stream that holds a buffer; the thread frees them while the device is closed,
// and the next open starts afresh.
TEST_F(sound_device, close_ends_streams_holding_buffers) {
    add_sound("a.wav", stereo_44k, 10 * chunk_44k);
    int32_t started = sound_stream_create("a.wav", 1000, 1);
    visit_at(started, 0);
    int32_t waiting = sound_stream_create("a.wav", 1000, 1);
    ASSERT_NE(sound_stream_find(started)->buffer, nullptr);
    sound_device_close();
    EXPECT_EQ(sound_device_is_open(), 0);
    EXPECT_EQ(fake_audio_buffers(), 0);
    EXPECT_EQ(sound_stream_find(started)->buffer, nullptr);
    EXPECT_EQ(sound_stream_status(started), 0);
    EXPECT_EQ(sound_stream_status(waiting), 1) << "a stream without a buffer waits for the device";
    headless_set_time(headless_start_ms + 1000);
    sound_stream_thread_pass();
    EXPECT_EQ(sound_stream_find(started), nullptr);
    ASSERT_NE(sound_stream_find(waiting), nullptr);
    sound_stream_stop(waiting);
    sound_stream_thread_pass();
    EXPECT_EQ(sound_stream_list_head(), nullptr);
    EXPECT_EQ(sound_device_open(), 0);
    EXPECT_EQ(fake_audio_buffers(), 1);
}

}  // namespace
