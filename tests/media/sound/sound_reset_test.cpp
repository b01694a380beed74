// The streaming thread itself, in lockstep with the headless clock, and InitDDS waiting for it.
#include <gtest/gtest.h>

#include "platform/os_clock.h"
#include "tests/media/sound/sound_fixture.h"

namespace {

class sound_reset : public sound_test {
protected:
    // A stream the running thread has started.
    int32_t started_stream() {
        add_sound("a.wav", stereo_44k, 100 * chunk_44k);
        InitDDS();
        int32_t id = sound_stream_create("a.wav", 1000, 1);
        os_sleep_ms(300);
        EXPECT_NE(sound_stream_find(id)->buffer, nullptr);
        return id;
    }
};

TEST_F(sound_reset, an_empty_list_returns_at_once) {
    InitDDS();  // the first call starts the streaming thread
    uint32_t before = os_time_ms();
    InitDDS();
    EXPECT_EQ(os_time_ms(), before);
}

// Every stream ends, started or not; the call returns only when the thread has freed them all.
TEST_F(sound_reset, waits_until_every_stream_is_gone) {
    int32_t started = started_stream();
    int32_t waiting = sound_stream_create("a.wav", 1000, 1);
    sound_stream_next_pan(500);
    InitDDS();
    EXPECT_EQ(sound_stream_list_head(), nullptr);
    EXPECT_EQ(sound_stream_status(started), 0);
    EXPECT_EQ(sound_stream_status(waiting), 0);
    int32_t next = sound_stream_create("a.wav", 1000, 1);
    EXPECT_EQ(next, waiting + 1) << "ids keep growing";
    EXPECT_EQ(sound_stream_find(next)->pan_request, 0) << "the one-shot options are cleared";
}

// With the device closed (a movie took it) the thread still frees ended streams.
TEST_F(sound_reset, ends_while_the_device_is_closed) {
    started_stream();
    sound_stream_create("a.wav", 1000, 1);
    sound_device_close();
    InitDDS();
    EXPECT_EQ(sound_stream_list_head(), nullptr);
    EXPECT_EQ(sound_device_is_open(), 0);
}

// The running thread drops a stream it cannot start without a box; the main thread shows it.
TEST_F(sound_reset, a_start_failure_is_boxed_on_the_main_thread) {
    started_stream();
    int32_t id = sound_stream_create("missing.wav", 1000, 0);
    os_sleep_ms(300);
    EXPECT_EQ(sound_stream_find(id), nullptr);
    EXPECT_TRUE(headless_boxes().empty());
    EXPECT_EQ(sound_stream_status(id), 0);
    EXPECT_EQ(box_texts(), std::vector<std::string>{"ファイル[missing.wav]が発見できませんでした。"});
}

}  // namespace
