/*
 * Drives the movie built-ins through the dispatcher against a headless window, clock and mixer,
 * then checks what a player would see and hear: the overlay on the main window, the sound buffer
 * and, for texture movies, the pixels of a page. Window tests choose a method before they start a
 * movie, since it decides which built-ins play at all. Time passes through run_for, and the colour
 * at the chosen moment tells how far the picture has got: red_blue.mpg is red for its first second
 * and blue for its second.
 */
#include "media/movie/movie_player.h"

#include "graphics/sprite/sprite.h"
#include "media/sound/sound_stream.h"
#include "platform/os_keys.h"
#include "tests/media/movie/movie_fixture.h"

namespace {

bool same(const os_rect& a, const os_rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

using window_movies = movie_test;
using texture_movies = movie_test;
using movie_waits = movie_test;

}  // namespace

TEST_F(window_movies, play_over_their_rectangle_with_the_screen_around_them) {
    for (int m : {1, 2}) {
        SCOPED_TRACE(m);
        method(m);
        EXPECT_EQ(call("movie_play", {"red_blue.mpg", 0, 100, 50, 200, 150}), 0);
        EXPECT_EQ(stored("AbnormalMovieTerminateFlg"), "0");
        EXPECT_EQ(call("movie_stat"), 1);
        run_for(300);
        headless_overlay_facts o = headless_movie_overlay();
        ASSERT_TRUE(o.exists);
        EXPECT_TRUE(same(o.rect, {100, 50, 300, 200}));
        EXPECT_TRUE(o.playing);
        EXPECT_FALSE(o.parked);
        headless_image img = shown();
        // The last four arguments were left, top, width and height, so the right and bottom edges
        // are 100 + 200 = 300 and 50 + 150 = 200, one past the last movie pixel. Thus 299, 199 is
        // inside and 300 or row 200 is not. The grey is compared exactly because it does not go
        // through the movie's YUV conversion.
        EXPECT_TRUE(near_colour(img.at(101, 51), 0xFF0000));
        EXPECT_TRUE(near_colour(img.at(299, 199), 0xFF0000));
        EXPECT_EQ(img.at(99, 51), screen_grey);
        EXPECT_EQ(img.at(300, 120), screen_grey);
        EXPECT_EQ(img.at(150, 200), screen_grey);
        // 300 + 1200 ms puts the picture at 1500 ms, the middle of the blue second; the 700 ms
        // further down bring it to 2200 ms, past the two-second end.
        run_for(1200);
        EXPECT_TRUE(near_colour(shown().at(200, 120), 0x0000FF)) << "the second second is blue";
        // A repaint of the screen leaves the movie on top.
        invalidate_screen_rect(nullptr);
        pump_messages();
        EXPECT_TRUE(near_colour(shown().at(200, 120), 0x0000FF));
        // The tone reaches the mix.
        std::vector<int16_t> mix = headless_audio_mix();
        int peak = 0;
        for (int16_t s : mix) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 1000);
        run_for(700);
        EXPECT_EQ(call("movie_stat"), 0) << "ended";
        EXPECT_FALSE(headless_movie_overlay().playing);
        EXPECT_EQ(call("movie_stop"), 0);
        EXPECT_FALSE(headless_movie_overlay().exists);
        pump_messages();
        EXPECT_EQ(shown().at(200, 120), screen_grey) << "the screen is painted again where it lay";
    }
}

TEST_F(window_movies, method_0_or_a_file_that_does_not_decode_plays_nothing) {
    method(0);
    EXPECT_EQ(call("movie_play", {"red_blue.mpg"}), 0);
    EXPECT_EQ(call("movie_stat"), 0);
    EXPECT_FALSE(headless_movie_overlay().exists);
    std::filesystem::copy_file("movie/picture.png", "movie/not_a_movie.mpg");
    for (int m : {1, 2}) {
        SCOPED_TRACE(m);
        method(m);
        EXPECT_EQ(call("movie_play", {"not_a_movie.mpg"}), 0);
        EXPECT_EQ(call("movie_stat"), 0) << "not playing at once, so a wait ends";
        EXPECT_EQ(call("movie_wait"), 0);
    }
}

TEST_F(window_movies, follow_the_window_and_park_while_hidden) {
    method(2);
    call("movie_play", {"red_blue.mpg", 0, 100, 50, 200, 150});
    run_for(100);
    // The picture is presented at twice its size, 20 pixels in from the left and 10 down.
    set_screen_layout(0, 0, 1280, 960, 2.0, 2.0);
    set_centre_offset(20, 10);
    run_for(500);
    // The page rectangle {100, 50, 300, 200} is doubled and shifted: 20 + 2 * 100 = 220, 10 + 2 *
    // 50 = 110, 20 + 2 * 300 = 620 and 10 + 2 * 200 = 410.
    EXPECT_TRUE(same(headless_movie_overlay().rect, {220, 110, 620, 410})) << "placed again within 500 ms";

    movie_window_hide();
    headless_overlay_facts o = headless_movie_overlay();
    EXPECT_TRUE(o.parked);
    EXPECT_TRUE(same(o.rect, {-8000, -8000, -7950, -7950}));
    // 600 ms is longer than the 500 ms in which the changed layout was picked up above, so a timer
    // that ignored the parking would have moved the overlay back by now.
    run_for(600);
    EXPECT_TRUE(same(headless_movie_overlay().rect, {-8000, -8000, -7950, -7950})) << "the timer leaves it parked";
    window_geometry_hooks.movie_window_reposition();
    EXPECT_TRUE(headless_movie_overlay().parked);
    movie_window_show();
    EXPECT_TRUE(same(headless_movie_overlay().rect, {220, 110, 620, 410}));
}

TEST_F(window_movies, each_method_plays_its_own_segment_and_repeat_variants) {
    struct row {
        int method;
        const char* builtin;
        std::vector<arg> args;
        bool plays;
        uint32_t colour_at_300;  // 0: nothing shown
        int playing_at_2500;
    };
    // The segment 1200 to 1600 is at 1500, in the blue, after 300 ms, and has ended long before
    // 2500 ms. A repeat of the two-second movie is then 500 ms into its second pass, so red again.
    // Method 2 returns 0 from both built-ins yet plays nothing.
    const row rows[] = {
        {1, "movie_play_fromto", {"red_blue.mpg", 1200, 1600}, true, 0x0000FF, 0},
        {2, "movie_play_fromto", {"red_blue.mpg", 1200, 1600}, false, 0, 0},
        {1, "movie_play_repeat", {"red_blue.mpg"}, true, 0xFF0000, 1},
        {2, "movie_play_repeat", {"red_blue.mpg"}, false, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.builtin) + " method " + std::to_string(r.method));
        method(r.method);
        call("movie_volume", {500});
        EXPECT_EQ(call(r.builtin, r.args), 0);
        EXPECT_EQ(call("movie_stat"), r.plays ? 1 : 0);
        run_for(300);
        if (r.colour_at_300) {
            EXPECT_TRUE(near_colour(shown().at(320, 240), r.colour_at_300));
        }
        if (r.plays) {
            ASSERT_TRUE(movie_sound());
            // Volume 500 of 1000 in hundredths of a decibel: 2000 * log10(0.5) = -602. Full volume
            // is therefore 0, which the plain start below must show; had the 500 outlived its
            // start, it would read -602 again.
            EXPECT_EQ(movie_sound()->volume, -602);
        }
        EXPECT_EQ(call("movie_stat"), r.plays ? 1 : 0);
        run_for(2200);
        EXPECT_EQ(call("movie_stat"), r.playing_at_2500);
        if (r.playing_at_2500) {
            EXPECT_TRUE(near_colour(shown().at(320, 240), 0xFF0000)) << "red again";
        }
        call("movie_stop");
        // The volume served one start only, played or not.
        call("movie_play", {"red_blue.mpg"});
        if (r.method != 0) {
            ASSERT_TRUE(movie_sound());
            EXPECT_EQ(movie_sound()->volume, 0);
        }
        call("movie_stop");
    }
}

TEST_F(window_movies, mci_reuses_its_movie_only_for_the_same_file) {
    method(1);
    call("movie_play", {"red_blue.mpg"});
    run_for(1000);
    call("movie_play", {"red_blue.mpg"});
    run_for(500);
    // 1000 + 500 ms is 1500 ms, blue; had the second start rewound the movie, it would be at 500
    // ms and red, which is what method 2 shows below.
    EXPECT_TRUE(near_colour(shown().at(320, 240), 0x0000FF)) << "the same movie played on";
    call("movie_play", {"yellow.avi"});
    run_for(100);
    EXPECT_EQ(movie_state_facts().mci_path, "movie\\yellow.avi");
    EXPECT_TRUE(near_colour(shown().at(320, 240), 0xFFFF00));
    // DirectShow starts afresh every time.
    method(2);
    call("movie_play", {"red_blue.mpg"});
    run_for(1000);
    call("movie_play", {"red_blue.mpg"});
    run_for(500);
    EXPECT_TRUE(near_colour(shown().at(320, 240), 0xFF0000));
}

TEST_F(window_movies, the_crash_flag_and_missing_files) {
    method(2);
    // A flag left at "1" in this run holds every window movie back, but not texture movies.
    reg_value_set_flush(reg_value::AbnormalMovieTerminateFlg, 1);
    EXPECT_EQ(call("movie_play", {"red_blue.mpg"}), 0);
    EXPECT_EQ(call("movie_stat"), 0);
    call("movie_texture_play", {"red_blue.mpg"});
    EXPECT_EQ(call("movie_stat"), 1);
    call("movie_texture_stop");
    reg_value_set_flush(reg_value::AbnormalMovieTerminateFlg, 0);

    run_mode = 0;
    // Joined to the movie folder, the second name would reach a file that exists, as would the
    // fourth from the game folder; both must still count as missing, because a path that climbs
    // with .. is not accepted.
    const char* missing[] = {"nothing.mpg", "../movie/red_blue.mpg", "/etc/passwd", "movie\\..\\movie\\red_blue.mpg"};
    for (const char* name : missing) {
        SCOPED_TRACE(name);
        headless_clear_boxes();
        // The box opens inside the call, so its answer is queued beforehand; clearing the old
        // boxes makes front() the one for this name.
        headless_push_answers({os_box_answer::retry});
        EXPECT_EQ(call("movie_play", {name}), 0);
        EXPECT_EQ(call("movie_stat"), 0);
        ASSERT_FALSE(headless_boxes().empty());
        EXPECT_NE(headless_boxes().front().text.find("movie_play : ムービーファイル["), std::string::npos);
        EXPECT_EQ(stored("AbnormalMovieTerminateFlg"), "0");
    }
    // The name itself, then in the movie folder.
    std::filesystem::copy_file("movie/yellow.avi", "here.avi");
    call("movie_play", {"here.avi"});
    EXPECT_EQ(call("movie_stat"), 1);
}

TEST_F(texture_movies, give_the_picture_due_upright_at_the_page_size) {
    method(0);  // every method plays texture movies
    call("movie_texture_play", {"halves.mpg", 0});
    int32_t id = call("movie_texture");
    ASSERT_NE(id, 0);
    page* p = page_find(uint32_t(id));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 160);
    EXPECT_EQ(p->height, 120);
    run_for(100);
    EXPECT_EQ(call("movie_texture"), id);
    EXPECT_TRUE(near_colour(page_rgb(*p, 80, 10), 0xFFFFFF)) << "white on top";
    EXPECT_TRUE(near_colour(page_rgb(*p, 80, 110), 0x000000));
    run_for(1000);
    EXPECT_EQ(call("movie_texture"), 0) << "past its end";
    // p no longer points to a page once the movie has ended, so the check looks the id up instead
    // of reading through it.
    EXPECT_EQ(page_find(uint32_t(id)), nullptr) << "and the page is gone";
    EXPECT_EQ(call("movie_stat"), 0);
}

TEST_F(texture_movies, play_ranges_and_loops) {
    struct row {
        int32_t loop, start_ms, end_ms;
        uint32_t at_100, at_700;  // colours; 0 = ended (movie_texture gives 0)
    };
    // An end of -1 plays to the movie's end. With the range 1200 to 1500, 700 ms is two passes of
    // 300 plus 100, so the loop stands at 1300, blue; with 800 to 1400 it is one pass of 600 plus
    // 100, so at 900, red.
    const row rows[] = {
        {0, 0, -1, 0xFF0000, 0xFF0000},
        {0, 1200, -1, 0x0000FF, 0x0000FF},
        {0, 1200, 1500, 0x0000FF, 0},
        {1, 1200, 1500, 0x0000FF, 0x0000FF},
        {1, 800, 1400, 0xFF0000, 0xFF0000},  // at 700 ms it has started again at 800
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.loop) + " " + std::to_string(r.start_ms) + " " + std::to_string(r.end_ms));
        call("movie_texture_play", {"red_blue.mpg", r.loop, r.start_ms, r.end_ms});
        run_for(100);
        int32_t id = call("movie_texture");
        ASSERT_NE(id, 0);
        EXPECT_TRUE(near_colour(page_rgb(*page_find(uint32_t(id)), 80, 60), r.at_100));
        run_for(600);
        id = call("movie_texture");
        if (r.at_700 == 0) {
            EXPECT_EQ(id, 0);
        } else {
            ASSERT_NE(id, 0);
            EXPECT_TRUE(near_colour(page_rgb(*page_find(uint32_t(id)), 80, 60), r.at_700));
        }
        call("movie_texture_stop");
        EXPECT_EQ(call("movie_texture"), 0);
    }
    // A loop over the whole movie starts again after its end.
    call("movie_texture_play", {"red_blue.mpg"});
    // Looping is the default when just the name is given: 2300 ms is 300 ms into the second pass.
    run_for(2300);
    int32_t id = call("movie_texture");
    ASSERT_NE(id, 0);
    EXPECT_TRUE(near_colour(page_rgb(*page_find(uint32_t(id)), 80, 60), 0xFF0000));
}

TEST_F(movie_waits, end_on_clicks_keys_or_the_movie_end) {
    static std::vector<int> held;
    static std::vector<int> taken;
    skip_hooks.key_pressed = [](int key) { return std::find(held.begin(), held.end(), key) != held.end(); };
    main_loop_hooks.key_take = [](int key) -> uint32_t {
        taken.push_back(key);
        return 0;
    };
    struct row {
        int run_mode;
        std::vector<arg> args;
        bool click;
        std::vector<int> keys;
        bool ends;
    };
    // An argument of 0 makes clicks useless. Escape alone then ends the wait in run mode 0, while
    // run mode 1 also wants Backspace held.
    const row rows[] = {
        {1, {}, false, {}, false},
        {1, {}, true, {}, true},
        {1, {0}, true, {}, false},  // not skippable: clicks do nothing
        {1, {0}, false, {OS_VK_ESCAPE}, false},
        {1, {0}, false, {OS_VK_ESCAPE, OS_VK_BACK}, true},
        {0, {0}, false, {OS_VK_ESCAPE}, true},
        {0, {1}, false, {OS_VK_BACK}, false},
    };
    method(2);
    for (const row& r : rows) {
        SCOPED_TRACE(&r - rows);
        call("movie_play", {"red_blue.mpg"});
        run_mode = r.run_mode;
        held = r.keys;
        taken.clear();
        main->stamp_decide = r.click ? 5 : 0;
        EXPECT_EQ(call("movie_wait", r.args), r.ends ? 0 : -1000);
        if (r.ends) {
            EXPECT_EQ(main->stamp_decide, 0u) << "the stamps are cleared";
            // The finished wait takes Page Up and Page Down, each once and in this order, and
            // leaves the held Escape alone.
            EXPECT_EQ(taken, (std::vector<int>{OS_VK_PRIOR, OS_VK_NEXT}));
            EXPECT_EQ(call("movie_stat"), 1) << "the wait does not stop the movie";
        }
        // The frame's deadline is set while the wait is pending and cleared when it ends. It is
        // zeroed by hand afterwards so that a pending row does not leak into the next.
        EXPECT_EQ(main->frames[main->depth].wait_deadline != 0, !r.ends);
        main->frames[main->depth].wait_deadline = 0;
        main->stamp_decide = 0;
    }
    // Without a click the wait ends with the movie.
    held.clear();
    run_mode = 1;
    call("movie_play", {"red_blue.mpg"});
    int passes = 0;
    // Each pass is 10 ms, so two seconds take about 200 passes; the cap of 400 keeps a wait that
    // never ends from hanging the test.
    while (call("movie_wait") != 0 && passes < 400) {
        run_for(10);
        ++passes;
    }
    EXPECT_GT(passes, 180);
    EXPECT_LT(passes, 230);
}

TEST_F(texture_movies, a_page_a_sprite_still_shows_outlives_the_movie_as_a_plain_page) {
    call("movie_texture_play", {"red_blue.mpg", 0});
    int32_t id = call("movie_texture");
    ASSERT_NE(id, 0);
    sprite* s = sprite_new(uint32_t(id), 0, 0, 160, 120, get_screen_page()->id);
    ASSERT_TRUE(s);
    run_for(300);
    call("movie_texture_stop");
    EXPECT_EQ(call("movie_texture"), 0);
    page* p = page_find(uint32_t(id));
    ASSERT_TRUE(p) << "the free guard kept it for the sprite";
    EXPECT_TRUE(near_colour(page_rgb(*p, 80, 60), 0xFF0000)) << "with the last picture";
    // A new movie makes a page of its own and never writes into the old one.
    call("movie_texture_play", {"yellow.avi", 0});
    run_for(100);
    int32_t next = call("movie_texture");
    // A fresh id shows that the old page was not taken over; its red would otherwise have turned
    // yellow by now.
    EXPECT_NE(next, id);
    EXPECT_TRUE(near_colour(page_rgb(*p, 80, 60), 0xFF0000));
    sprite_free(s);
}

TEST_F(window_movies, stop_bgm_closes_the_engines_sound_but_not_the_movies) {
    method(2);
    for (int stop_bgm : {0, 1}) {
        SCOPED_TRACE(stop_bgm);
        ASSERT_EQ(sound_device_open(), 0);
        call("movie_play", {"red_blue.mpg", stop_bgm});
        EXPECT_EQ(sound_device_is_open(), stop_bgm ? 0 : 1);
        run_for(200);
        ASSERT_TRUE(movie_sound());
        EXPECT_TRUE(movie_sound()->playing) << "the movie's own buffer keeps the mixer";
        // With stop_bgm 1 the engine's device is closed, yet the platform's mixer stays open, held
        // by the movie's buffer.
        EXPECT_TRUE(os_audio_is_open());
        call("movie_stop");
    }
    EXPECT_EQ(sound_device_open(), 0) << "the next sound opens the device again";
}
