// The sdl backend's sound device: SDL's dummy audio driver pulls the mixer on SDL's own thread; an
// audio driver that does not exist makes the open fail cleanly, and a later open can still succeed.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/os_audio.h"

namespace {

TEST(sdl_audio, an_audio_driver_that_does_not_open_fails_the_open) {
    sdl_audio_install();
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "no_such_driver");
    EXPECT_FALSE(os_audio_open());
    EXPECT_FALSE(os_audio_is_open());
    EXPECT_EQ(os_audio_buffer_create({44100, 2, 16}, 40), 0u);
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    EXPECT_TRUE(os_audio_open());
    os_audio_close();
}

TEST(sdl_audio, the_device_callback_moves_the_play_cursor) {
    sdl_audio_install();
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    ASSERT_TRUE(os_audio_open());
    ASSERT_TRUE(os_audio_set_format({44100, 2, 16}));
    // Another rate reopens SDL's device at that rate.
    ASSERT_TRUE(os_audio_set_format({22050, 2, 16}));
    EXPECT_EQ(os_audio_format_now().rate, 22050u);
    os_audio_buffer b = os_audio_buffer_create({22050, 2, 16}, 22050 * 4);
    ASSERT_NE(b, 0u);
    ASSERT_TRUE(os_audio_buffer_play(b, true));
    uint32_t play = 0;
    // The dummy driver pulls in real time; give it up to ten seconds on a loaded machine.
    for (int i = 0; i < 500 && play == 0; ++i) {
        SDL_Delay(20);
        ASSERT_TRUE(os_audio_buffer_position(b, &play, nullptr));
    }
    EXPECT_GT(play, 0u);
    EXPECT_TRUE(os_audio_buffer_playing(b));
    os_audio_close();
    EXPECT_FALSE(os_audio_buffer_playing(b));
    SDL_Quit();
}

}  // namespace
