// The movie players: window movies laid over a rectangle of the screen page (the MCI player, method
// 1, and the DirectShow player, method 2; method 0 plays nothing) and texture movies decoded into a
// 32-bit page that scripts draw themselves.
//
// Both players decode with os_video and keep their own ways: the MCI player reuses its movie for the
// same file, takes linear volumes (per mille), and plays a time segment or repeats without end; the
// DirectShow player starts afresh every time, takes volume_to_db volumes, ends with completion, and
// its segment and repeat variants play nothing. A window movie is the presenter's overlay (os_present.h)
// placed over its rectangle; parking it (system menus) moves it to -8000, -8000 with size 50 x 50.
//
// A movie runs on the multimedia timer: the picture shown is the one due at (now - start) into the
// movie. The main window's timer 65541 advances it every 10 ms through the message pump (so headless
// runs show the same pictures and sound every time); timer 65540 places the windows again every
// 500 ms. Each movie's sound goes into one mixer buffer of its own at the volume of its start; the
// next start plays at full volume (1000) unless a volume was set again.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/page/page.h"
#include "platform/os_window.h"

constexpr uint32_t movie_reposition_timer = 65540;
constexpr uint32_t movie_frame_timer = 65541;
constexpr int32_t movie_park_xy = -8000, movie_park_size = 50;

struct movie_volumes {
    int32_t ds_volume = 1000;
    int32_t mci_volume = 1000;
};
extern movie_volumes movie_next_volume;

void movie_player_play(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h);
void movie_player_play_segment(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h,
                               int32_t start_ms, int32_t end_ms);
void movie_player_play_loop(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h);
// Ends any movie of either method and stops the timers.
void movie_close();
int32_t movie_is_playing();
int32_t ds_window_movie_is_playing();
// A window movie of either method is playing.
int32_t window_movie_is_playing();

// A texture movie: start_ms .. end_ms (-1: to the end), repeating from start_ms when loop is set.
void movie_texture_start(const std::string& path, int32_t loop, int32_t start_ms, int32_t end_ms);
// The page with the picture due now, or nullptr when there is no texture movie or it has just ended.
page* movie_texture_frame();
// Ends the DirectShow movie (window or texture) and frees the movie page.
void ds_movie_stop();

void movie_window_hide();
void movie_window_show();
void movie_window_reposition();
void movie_window_validate();
// The handler in the main window's chain: places the windows on timer 65540, advances the movies on
// timer 65541; never reports a message as handled.
int movie_timer_handler(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

void movie_set_volume(int32_t vol);
void ds_movie_set_volume(int32_t vol);

// What tests look at.
struct movie_facts {
    int32_t hidden;
    bool ds_exists, ds_texture, mci_exists;
    uint32_t movie_page;
    std::string mci_path;
};
movie_facts movie_state_facts();
// Forgets everything without drawing (tests).
void movie_player_reset();
