#include <gtest/gtest.h>

#include <vector>

#include "tests/media/sound/sound_fixture.h"

namespace {

using sound_thread = sound_test;

// The first visit starts the ring: two chunks, play, and a third from the refill step.
TEST_F(sound_thread, first_visit_starts_play_three_chunks_ahead) {
    add_sound("a.wav", stereo_44k, 20 * chunk_44k);
    int32_t id = sound_stream_create("a.wav", 500, 1);
    sound_stream_set_pan(id, -1200);
    ASSERT_TRUE(visit_at(id, 0));
    sound_stream* s = sound_stream_find(id);
    ASSERT_NE(s->buffer, nullptr);
    EXPECT_EQ(s->write_pos, 3 * chunk_44k);
    fake_audio_buffer_state b = buffer_of(id);
    EXPECT_TRUE(b.playing);
    EXPECT_TRUE(b.looping);
    EXPECT_EQ(b.pan, -1200);
    EXPECT_EQ(s->pan_request, 0);
    EXPECT_EQ(b.volume, volume_to_db(500, 1000));
    EXPECT_EQ(sound_stream_status(id), 1);
    // The ring stays between about 2.4 s and 2.8 s ahead of the cursor.
    visit_every(id, 110, 5000);
    uint32_t ahead = (s->write_pos + ring_size - s->play_pos) % ring_size;
    EXPECT_GE(ahead, 2 * 176400u);
    EXPECT_LE(ahead, 3 * 176400u);
}

// The streaming thread shows no box: the report waits for the main thread's next operation.
TEST_F(sound_thread, a_missing_file_is_reported_to_the_main_thread) {
    add_sound("loop.wav", stereo_44k, 1000);
    struct {
        const char *file, *loop, *reported;
    } cases[] = {
        {"none.wav", "", "none.wav"},
        {"none.ogg", "", "none.ogg"},
        {"loop.wav", "gone.wav", "gone.wav"},
        {"noext", "", "noext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (std::string(c.file) == "noext") root.write("noext", "x");
        headless_clear_boxes();
        int32_t id = sound_stream_create_pair(c.file, c.loop, 1000, 0);
        EXPECT_FALSE(visit_at(id, 0));
        EXPECT_TRUE(headless_boxes().empty());
        EXPECT_EQ(sound_stream_status(id), 0);
        ASSERT_EQ(box_texts().size(), 1u);
        EXPECT_EQ(box_texts()[0], std::string("ファイル[") + c.reported + "]が発見できませんでした。");
        EXPECT_EQ(headless_boxes()[0].icon, os_box_icon::error);
        EXPECT_EQ(sound_stream_status(id), 0);
        EXPECT_EQ(headless_boxes().size(), 1u) << "once";
    }
}

TEST_F(sound_thread, a_stream_stopped_before_its_visit_never_opens) {
    int32_t id = sound_stream_create("never.wav", 1000, 0);
    sound_stream_stop(id);
    EXPECT_FALSE(visit_at(id, 0));
    EXPECT_EQ(sound_stream_find(id), nullptr);
    EXPECT_EQ(sound_stream_status(id), 0);
    EXPECT_TRUE(box_texts().empty());
}

// A fade of 1000 ms from 1000 to 0: linear, and a fade-out ends the stream at its end.
TEST_F(sound_thread, fades_in_the_middle_and_at_the_end) {
    add_sound("a.wav", stereo_44k, 100 * chunk_44k);
    struct {
        bool out;
        bool set_volume_at_600;
        uint32_t at;
        int32_t volume;
        bool alive;
    } cases[] = {
        {false, false, 250, 750, true}, {false, false, 500, 500, true},  {false, false, 1000, 0, true},
        {false, false, 3000, 0, true},  {true, false, 500, 500, true},   {true, false, 999, 1, true},
        {true, false, 1000, 0, false},  {true, true, 1000, 321, true},   {true, true, 5000, 321, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.out << " " << c.set_volume_at_600 << " " << c.at);
        int32_t id = sound_stream_create("a.wav", 1000, 1);
        visit_at(id, 0);
        headless_set_time(headless_start_ms + 100);
        if (c.out) sound_stream_fadeout(id, 0, 1000);
        else sound_stream_fade(id, 0, 1000);
        visit_at(id, 400);
        if (c.set_volume_at_600) {
            headless_set_time(headless_start_ms + 600);
            sound_stream_set_volume(id, 321);
        }
        bool alive = visit_at(id, 100 + c.at);
        EXPECT_EQ(alive, c.alive);
        EXPECT_EQ(sound_stream_status(id) != 0, c.alive);
        if (alive) {
            EXPECT_EQ(sound_stream_find(id)->volume, c.volume);
            EXPECT_EQ(buffer_of(id).volume, volume_to_db(c.volume, 1000));
            sound_stream_stop(id);
            visit_at(id, 100 + c.at);
        }
    }
}

// A fade far longer than 32-bit products allow stays linear.
TEST_F(sound_thread, long_fades_work_in_64_bits) {
    add_sound("a.wav", stereo_44k, 100 * chunk_44k);
    int32_t id = sound_stream_create("a.wav", 1000000, 1);
    visit_at(id, 0);
    headless_set_time(headless_start_ms + 100);
    sound_stream_fade(id, 0, 20000000);
    visit_at(id, 100 + 10000000);
    EXPECT_EQ(sound_stream_find(id)->volume, 500000);
}

// When a recorded time is reached: once it lies before now, or 80,000 ms or more ahead.
TEST_F(sound_thread, end_times_and_their_horizon) {
    add_sound("a.wav", stereo_44k, 100 * chunk_44k);
    struct {
        int32_t offset;
        bool reached;
    } cases[] = {{-1, true}, {-100000, true}, {0, false}, {1, false}, {79999, false}, {80000, true}, {2000000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        int32_t id = sound_stream_create("a.wav", 1000, 1);
        int32_t passed = sound_stream_create("a.wav", 1000, 1);
        visit_at(id, 0);
        visit_at(passed, 0);
        uint32_t now = headless_start_ms + 1000;
        sound_stream_find(id)->stop_time = static_cast<int32_t>(now + c.offset);
        sound_stream_find(passed)->passed_end_time = static_cast<int32_t>(now + c.offset);
        EXPECT_EQ(visit_at(id, 1000), !c.reached);
        visit_at(passed, 1000);
        EXPECT_EQ(sound_stream_status(passed), c.reached ? -1 : 1);
        sound_stream_stop(passed);
        visit_at(passed, 1000);
        if (!c.reached) {
            sound_stream_stop(id);
            visit_at(id, 1000);
        }
    }
}

// The readers mark the end of a pass; the time is when the cursor reaches that end.
TEST_F(sound_thread, status_follows_the_heard_end_of_the_data) {
    struct {
        int32_t loops;
        uint32_t bytes;
        uint32_t end_ms;       // when the first pass has been heard
        int32_t after;         // status once it has
        uint32_t stop_ms;      // when the stream ends; 0 never
    } cases[] = {
        {0, chunk_44k, 400, 0, 400},               // one-shot: 1 straight to 0
        {0, 5 * chunk_44k, 2000, 0, 2000},
        {1, chunk_44k, 400, -1, 0},                // endless
        {0x40000002, chunk_44k, 400, -1, 800},     // two passes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loops << " " << c.bytes);
        sound_test_reset();
        fake_audio_reset();
        add_sound("a.wav", stereo_44k, c.bytes);
        int32_t id = sound_stream_create("a.wav", 1000, c.loops);
        uint32_t t = 0;
        for (; t <= c.end_ms; t += 10) {
            visit_at(id, t);
            ASSERT_EQ(sound_stream_status(id), 1) << t;
        }
        visit_at(id, t);
        EXPECT_EQ(sound_stream_status(id), c.stop_ms && c.stop_ms <= c.end_ms ? 0 : c.after);
        for (t += 10; t < 3000; t += 10) {
            visit_at(id, t);
            if (!c.stop_ms || t <= c.stop_ms) EXPECT_NE(sound_stream_status(id), 0) << t;
            else EXPECT_EQ(sound_stream_status(id), 0) << t;
        }
    }
}

// After the last pass only silence is written, and the cursor is followed by silence too.
TEST_F(sound_thread, after_the_end_only_silence_is_heard) {
    add_sound("a.wav", stereo_44k, chunk_44k);
    int32_t id = sound_stream_create("a.wav", 1000, 0x40000002);
    visit_at(id, 0);
    os_audio_buffer ring = sound_stream_find(id)->buffer->buffer;
    visit_every(id, 100, 1500, 100);
    EXPECT_EQ(sound_stream_find(id), nullptr);
    std::vector<uint8_t> heard = fake_audio_state(ring).heard;
    ASSERT_GE(heard.size(), 2 * chunk_44k);
    for (uint32_t i = 0; i < 2 * chunk_44k; ++i) ASSERT_EQ(heard[i], 0x11) << i;
    for (uint32_t i = 2 * chunk_44k; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
}

// A hold-up in which the cursor overtook the writer plays silence, not what the ring held before,
// and writing starts again just ahead of the cursor.
TEST_F(sound_thread, a_stall_plays_silence_then_writing_resumes_ahead) {
    add_sound("a.wav", stereo_44k, 1000 * chunk_44k);
    int32_t id = sound_stream_create("a.wav", 1000, 1);
    visit_every(id, 0, 12000);  // the ring has come round once: every byte of it has been heard
    fake_audio_fail_position(true);  // the writer cannot see the cursor for six seconds
    visit_every(id, 12110, 18000);
    fake_audio_fail_position(false);
    visit_at(id, 18110);
    sound_stream* s = sound_stream_find(id);
    EXPECT_EQ(s->write_pos, (s->play_pos + chunk_44k) % ring_size);
    visit_every(id, 18220, 21000);
    std::vector<uint8_t> heard = buffer_of(id).heard;
    // Runs of sound and silence: sound, then silence from the writer's last byte until the stall
    // ended, then sound again.
    std::vector<std::pair<uint8_t, size_t>> runs;
    for (uint8_t b : heard) {
        if (runs.empty() || runs.back().first != b) runs.push_back({b, 0});
        ++runs.back().second;
    }
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].first, 0x11);
    EXPECT_EQ(runs[1].first, 0);
    EXPECT_EQ(runs[2].first, 0x11);
    // The silence lasts from about 14.6 s (12 s + 2.4 ... 2.8 s ahead) to the first visit after the
    // stall.
    EXPECT_NEAR(double(runs[0].second) / 176400, 14.6, 0.3);
    EXPECT_NEAR(double(runs[0].second + runs[1].second) / 176400, 18.11, 0.01);
}

TEST_F(sound_thread, pause_resume_pan_and_frequency_are_applied) {
    add_sound("a.wav", stereo_44k, 100 * chunk_44k);
    int32_t id = sound_stream_create("a.wav", 1000, 1);
    visit_at(id, 0);
    sound_stream_pause(id);
    visit_at(id, 110);
    EXPECT_FALSE(buffer_of(id).playing);
    EXPECT_EQ(sound_stream_find(id)->pause_state, -1);
    uint32_t held = buffer_of(id).play;
    visit_at(id, 1000);
    EXPECT_EQ(buffer_of(id).play, held);
    sound_stream_resume(id);
    visit_at(id, 1110);
    EXPECT_TRUE(buffer_of(id).playing);
    EXPECT_EQ(sound_stream_find(id)->pause_state, 0);

    // A rate outside 100 ... 200,000 Hz leaves the rate as it was; 0 restores the buffer's own.
    struct {
        int32_t hz;
        uint32_t rate;
    } rates[] = {{22050, 22050}, {99, 22050}, {100, 100}, {200001, 100}, {200000, 200000}, {-5, 200000}, {0, 0}};
    uint32_t t = 1200;
    for (const auto& r : rates) {
        SCOPED_TRACE(r.hz);
        sound_stream_set_frequency(id, r.hz);
        sound_stream_set_pan(id, r.hz % 10000);
        visit_at(id, t += 110);
        EXPECT_EQ(buffer_of(id).frequency, r.rate);
        EXPECT_EQ(buffer_of(id).pan, r.hz % 10000);
    }
}

TEST_F(sound_thread, a_failed_write_ends_the_stream) {
    add_sound("a.wav", stereo_44k, 100 * chunk_44k);
    int32_t id = sound_stream_create("a.wav", 1000, 1);
    visit_at(id, 0);
    fake_audio_fail_lock(true);
    visit_every(id, 110, 1000);
    EXPECT_EQ(sound_stream_status(id), 0);
    EXPECT_EQ(sound_stream_find(id), nullptr);
    EXPECT_TRUE(box_texts().empty());
}

std::vector<uint8_t> samples(const std::vector<int16_t>& s) {
    std::vector<uint8_t> bytes;
    for (int16_t v : s) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return bytes;
}

// Segments end at the positive-to-negative crossing with the largest drop among samples 256 ... 511;
// every other segment is kept.
TEST(voice_time_compression, keeps_every_other_segment) {
    struct {
        const char* what;
        uint32_t samples;
        std::vector<std::pair<uint32_t, int16_t>> set;  // sample index, value
        uint32_t kept_from, kept_bytes;                 // the first kept sample, bytes kept
    } cases[] = {
        {"no crossing: segments of 256", 2048, {}, 256, 3 * 256 * 2},
        {"exactly one window", 512, {}, 0, 0},
        {"crossing at 300", 1200, {{300, 1000}, {301, -1000}}, 301, 256 * 2},
        {"largest drop wins", 1200, {{280, 10}, {281, -10}, {400, 500}, {401, -500}}, 401, 256 * 2},
        {"first of equal drops", 1200, {{290, 100}, {291, -100}, {450, 100}, {451, -100}}, 291, 256 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> s(c.samples, 1);
        for (uint32_t i = 0; i < c.samples; ++i) s[i] = static_cast<int16_t>(i % 2 ? 1 : 2);  // no crossings
        for (auto [i, v] : c.set) s[i] = v;
        std::vector<uint8_t> bytes = samples(s);
        std::vector<uint8_t> original = bytes;
        uint32_t kept = voice_time_compression(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(kept, c.kept_bytes);
        if (kept) {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
                      std::vector<uint8_t>(original.begin() + c.kept_from * 2, original.begin() + c.kept_from * 2 + 8));
        }
    }
    std::vector<uint8_t> tiny = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(voice_time_compression(tiny.data(), 16), 16u) << "up to 16 bytes pass";
    std::vector<uint8_t> short_one(18, 1);
    EXPECT_EQ(voice_time_compression(short_one.data(), 18), 0u) << "a short voice is dropped";
}

// With the option on, a mono 16-bit voice is written at about half its length; any other stays.
TEST_F(sound_thread, fast_voices_are_written_shortened) {
    add_sound("mono.wav", mono_44k, 100 * chunk_44k);
    add_sound("stereo.wav", stereo_44k, 100 * chunk_44k);
    add_sound("byte.wav", mono_8k_8bit, 100 * chunk_44k, 0x90);
    struct {
        const char* name;
        bool fast;
        uint32_t written;  // after the first visit
    } cases[] = {
        {"mono.wav", false, 3 * chunk_44k},
        {"mono.wav", true, 3 * (chunk_44k / 2 / 512 * 512 / 2 * 2)},
        {"stereo.wav", true, 3 * chunk_44k},
        {"byte.wav", true, 3 * chunk_44k},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.fast);
        if (c.fast) sound_stream_next_speedup();
        int32_t id = sound_stream_create(c.name, 1000, 1);
        visit_at(id, 0);
        uint32_t written = sound_stream_find(id)->write_pos;
        if (c.fast && std::string(c.name) == "mono.wav") {
            EXPECT_GT(written, 3 * chunk_44k * 4 / 10);
            EXPECT_LT(written, 3 * chunk_44k * 6 / 10);
        } else {
            EXPECT_EQ(written, c.written);
        }
        sound_stream_stop(id);
        visit_at(id, 0);
    }
}

}  // namespace
