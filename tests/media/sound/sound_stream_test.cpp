/*
 * Checks what the main thread's calls leave in a stream's record before the streaming side acts on
 * it. Tests create streams by name, make requests by id, and read the fields through
 * sound_stream_find. Nothing here calls InitDDS, so a request stays in the record until visit_at
 * carries out one visit by hand. A pointer from sound_stream_find is good only until a visit frees
 * that stream.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "tests/media/sound/sound_fixture.h"

namespace {

using sound_streams = sound_test;

TEST_F(sound_streams, ids_start_at_one_and_keep_growing) {
    add_sound("a.wav", stereo_44k, 1000);
    EXPECT_EQ(sound_stream_create("a.wav", 1000, 0), 1);
    EXPECT_EQ(sound_stream_create_pair("a.wav", "a.wav", 1000, 0), 2);
    sound_stream_stop(1);
    sound_stream_stop(2);
    // Stopping a stream leaves it in the list; the visit that follows takes it out. Both visits
    // are needed before the list is empty, and only then does the third id show that numbering
    // does not restart.
    visit_at(1, 0);
    visit_at(2, 0);
    EXPECT_EQ(sound_stream_list_head(), nullptr);
    EXPECT_EQ(sound_stream_add("a.wav", "", 1000, 0), 3) << "an id is never given twice";
}

TEST_F(sound_streams, a_new_stream_holds_its_request) {
    sound_stream_next_speedup();
    sound_stream_next_pan(-300);
    // Names are stored in lower case. The second byte of the loop name's first character is 0x41,
    // the same value as 'A', so lowering byte by byte would turn it into 0x61 and name another
    // file.
    int32_t id = sound_stream_create_pair("BGM\\Intro.WAV", "\x83\x41Loop.WAV", 700, 0x40000002);
    sound_stream* s = sound_stream_find(id);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "bgm\\intro.wav");
    EXPECT_STREQ(s->loop_name, "\x83\x41loop.wav") << "the trail byte of a double-byte character stays";
    EXPECT_EQ(s->volume, 700);
    EXPECT_EQ(s->loops, 0x40000002);
    EXPECT_EQ(s->active, 1);
    EXPECT_EQ(s->speed_up, 1);
    EXPECT_EQ(s->pan_request, 1);
    EXPECT_EQ(s->pan, -300);
    EXPECT_EQ(s->buffer, nullptr) << "the file is opened by the streaming thread";
    EXPECT_EQ(sound_stream_status(id), 1);

    sound_stream* next = sound_stream_find(sound_stream_create("b.wav", 1000, 0));
    EXPECT_EQ(next->speed_up, 0) << "the options serve one stream";
    EXPECT_EQ(next->pan_request, 0);
}

TEST_F(sound_streams, operations_on_an_absent_id_do_nothing) {
    int32_t kept = sound_stream_create("a.wav", 500, 0);
    int32_t gone = sound_stream_create("a.wav", 500, 0);
    sound_stream_stop(gone);
    visit_at(gone, 0);
    ASSERT_EQ(sound_stream_find(gone), nullptr);
    // The queued name is copied into a std::string; held as a pointer, it would be compared with
    // itself and a change would go unnoticed.
    auto fields = [](const sound_stream* s) {
        return std::tuple(std::string(s->queued_name), s->active, s->passed_end, s->volume, s->volume_dirty,
                          s->fade_start, s->pan_request, s->frequency_request, s->pause_state, s->resume_request);
    };
    auto before = fields(sound_stream_find(kept));
    // In turn: zero, an id whose stream has been freed, one never given, and a negative one.
    for (int32_t id : {0, gone, 99999, -1}) {
        SCOPED_TRACE(id);
        sound_stream_queue_replace(id, "x.wav", "", 0);
        sound_stream_stop(id);
        sound_stream_clear_passed(id);
        sound_stream_set_volume(id, 10);
        sound_stream_fade(id, 10, 100);
        sound_stream_fadeout(id, 0, 100);
        sound_stream_set_pan(id, 100);
        sound_stream_set_frequency(id, 8000);
        sound_stream_pause(id);
        sound_stream_resume(id);
        EXPECT_EQ(sound_stream_status(id), 0);
        EXPECT_EQ(sound_stream_find(id), nullptr);
    }
    EXPECT_EQ(fields(sound_stream_find(kept)), before);
}

TEST_F(sound_streams, requests_wait_in_the_record) {
    int32_t id = sound_stream_create("a.wav", 500, 0);
    sound_stream* s = sound_stream_find(id);
    sound_stream_set_pan(id, 2500);
    sound_stream_set_frequency(id, 11025);
    EXPECT_EQ(s->pan_request, 1);
    EXPECT_EQ(s->pan, 2500);
    EXPECT_EQ(s->frequency_request, 1);
    EXPECT_EQ(s->frequency, 11025);

    sound_stream_resume(id);
    EXPECT_EQ(s->resume_request, 0) << "a stream never paused is not resumed";
    sound_stream_pause(id);
    // With no visit in between, pause_state stays at 1, a pause asked for. The visit that carries
    // it out sets -1, and the one that resumes play sets 0.
    sound_stream_pause(id);
    EXPECT_EQ(s->pause_state, 1);
    sound_stream_resume(id);
    EXPECT_EQ(s->resume_request, 1);
    sound_stream_pause(id);
    EXPECT_EQ(s->resume_request, 1) << "a pause already asked for stays one pause";

    // Set by hand in place of a visit that finds the pass heard to its end; status then gives -1
    // until the mark is cleared.
    s->passed_end = 1;
    EXPECT_EQ(sound_stream_status(id), -1);
    sound_stream_clear_passed(id);
    EXPECT_EQ(sound_stream_status(id), 1);
}

TEST_F(sound_streams, fades_record_their_start_and_span) {
    headless_set_time(headless_start_ms + 5000);
    int32_t id = sound_stream_create("a.wav", 800, 0);
    sound_stream* s = sound_stream_find(id);
    sound_stream_fade(id, 200, 0);
    EXPECT_EQ(s->fade_start, headless_start_ms + 5000);
    EXPECT_EQ(s->fade_duration, 1) << "at least 1 ms";
    EXPECT_EQ(s->fade_from, 800);
    EXPECT_EQ(s->fade_delta, -600);
    EXPECT_EQ(s->stop_at_fade_end, 0);
    EXPECT_EQ(sound_stream_status(id), 1);
    // No visit has run, so the volume is still 800 and the span is -2147483648 - 800 =
    // -2147484448. That is held at INT32_MIN; wrapped to 32 bits it would become 2147482848, a
    // rise instead of a fall.
    sound_stream_fade(id, INT32_MIN, 10);
    EXPECT_EQ(s->fade_delta, INT32_MIN) << "the span is worked out in 64 bits and kept to 32";
    // Setting a volume drops the running fade by zeroing fade_start, so a later visit does not
    // overwrite the 300.
    sound_stream_set_volume(id, 300);
    EXPECT_EQ(s->fade_start, 0u);
    EXPECT_EQ(s->volume, 300);
    EXPECT_EQ(s->volume_dirty, 1);
}

// A fade-out ends a stream at once when it has no buffer yet or no time to fade.
TEST_F(sound_streams, fadeout_ends_at_once_without_buffer_or_time) {
    add_sound("a.wav", stereo_44k, 10 * chunk_44k);
    struct {
        bool started;
        int32_t ms;
        int32_t status;
    } cases[] = {{false, 1000, 0}, {true, 0, 0}, {true, -5, 0}, {true, 1000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.started << " " << c.ms);
        int32_t id = sound_stream_create("a.wav", 1000, 1);
        // The first visit gives the stream its buffer; without it the fade-out has nothing to
        // fade, whatever its length.
        if (c.started) visit_at(id, 0);
        sound_stream_fadeout(id, 0, c.ms);
        EXPECT_EQ(sound_stream_status(id), c.status);
        // Even a stream that ended at once, with status 0, is still found here, because no visit
        // has freed it yet.
        EXPECT_EQ(sound_stream_find(id)->stop_at_fade_end, 1);
    }
}

TEST_F(sound_streams, a_queued_pair_lets_the_current_data_run_out) {
    int32_t id = sound_stream_create("a.wav", 1000, 0);
    sound_stream* s = sound_stream_find(id);
    s->passed_end = 1;
    s->passed_end_time = 1234;
    sound_stream_queue_replace(id, "Next.WAV", "NextLoop.WAV", 0x40000003);
    EXPECT_EQ(s->passed_end, 0);
    // The one-pass value 0 becomes 1, the endless one, so reaching the end of the current data
    // does not end the stream. The count for the new pair waits in queued_loops.
    EXPECT_EQ(s->loops, 1);
    EXPECT_EQ(s->queued_loops, 0x40000003);
    EXPECT_EQ(s->passed_end_time, 0);
    EXPECT_STREQ(s->queued_name, "next.wav");
    EXPECT_STREQ(s->queued_loop_name, "nextloop.wav");

    int32_t stopped = sound_stream_create("a.wav", 1000, 0);
    sound_stream* t = sound_stream_find(stopped);
    sound_stream_stop(stopped);
    // The stopped stream has not been visited, so its record is still there and takes the queued
    // name.
    sound_stream_queue_replace(stopped, "n.wav", "", 5);
    EXPECT_EQ(t->loops, 0) << "an inactive stream keeps its pass rules";
    EXPECT_STREQ(t->queued_name, "n.wav");
}

// A name too long for its field would be cut into another name: the stream never opens and the
// missing-file box names it, on the main thread's next stream operation.
TEST_F(sound_streams, an_overlong_name_is_a_missing_file) {
    std::string name(300, 'a');
    name += ".wav";
    add_sound("a.wav", stereo_44k, 1000);
    int32_t id = sound_stream_create(name.c_str(), 1000, 0);
    EXPECT_NE(id, 0);
    EXPECT_EQ(sound_stream_status(id), 0);
    ASSERT_EQ(box_texts().size(), 1u);
    EXPECT_EQ(box_texts()[0], "ファイル[" + name + "]が発見できませんでした。");
    int32_t other = sound_stream_create("a.wav", 1000, 0);
    // Only the loop name is too long, yet neither name is queued, and the current stream stays
    // active.
    sound_stream_queue_replace(other, "a.wav", name.c_str(), 0);
    EXPECT_EQ(sound_stream_find(other)->queued_name[0], '\0');
    EXPECT_EQ(sound_stream_status(other), 1);
    EXPECT_EQ(box_texts().size(), 2u);
}

}  // namespace
