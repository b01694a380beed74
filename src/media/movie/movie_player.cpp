// The movie players: the two window players, the texture player, placement and parking, the timers,
// the playing test and the next-start volumes.
#include "media/movie/movie_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/config/registry.h"
#include "core/diag/main_window.h"
#include "graphics/display/screen_present.h"
#include "graphics/sprite/sprite.h"
#include "media/sound/sound_stream.h"
#include "platform/os_audio.h"
#include "platform/os_clock.h"
#include "platform/os_present.h"
#include "platform/os_video.h"

// Volumes for the next start, 1000 being full. A start that uses one sets it back to 1000, so a
// setting lasts for one movie.
movie_volumes movie_next_volume;

namespace {

constexpr uint32_t frame_interval_ms = 10;
constexpr uint32_t reposition_interval_ms = 500;
// The sound ring: two seconds; sound is written up to this far ahead of the play position.
constexpr uint32_t ring_frames = os_video_audio_rate * 2;
// A tenth of a second. It is both the least sound kept ahead of the play position and the distance
// the writer keeps from lapping it.
constexpr int64_t silence_lead_frames = os_video_audio_rate / 10;

// In the game's screen coordinates; placed() turns it into window coordinates.
struct movie_rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// One playing movie: the decoder, its sound buffer and its clock.
struct movie_run {
    // Owned by the run, like the sound buffer; run_close releases both.
    os_video* video = nullptr;
    os_audio_buffer audio = 0;
    int64_t audio_written = 0;  // frames written into the ring since the run (or its loop) began
    uint32_t start_tick = 0;    // multimedia time of movie time base_ms
    int64_t base_ms = 0;
    int64_t end_ms = -1;  // stop here (-1: the movie's end)
    bool loop = false;
    int64_t loop_from_ms = 0;  // where a repeat starts again
    int32_t attenuation = 0;   // the sound's volume, kept for the repeats
    bool playing = false;
    int32_t pic_w = 0, pic_h = 0;
    std::vector<uint8_t> picture;  // window movies: the picture at the movie's own size
};

// The two players have separate runs, because a texture movie can play while an MCI movie is open
// in the window. The hidden flag belongs to neither and outlasts the closing of a movie.
struct movie_state_record {
    int32_t hidden = 0;
    // DirectShow: a window movie or a texture movie.
    bool ds_exists = false;
    // Tells the two uses of the DirectShow run apart: non-zero draws into a page, 0 into the
    // overlay.
    int32_t texture = 0;
    movie_rect ds_rect;
    movie_run ds;
    // The page a texture movie is decoded into, or 0. It is kept by id and looked up each time,
    // since it may have been freed elsewhere.
    uint32_t movie_page = 0;
    int32_t start_ms = 0, end_ms = 0;
    // MCI.
    bool mci_exists = false;
    movie_rect mci_rect;
    movie_run mci;
    std::string mci_path;
    bool timers_on = false;
};
movie_state_record movie;

// Turns thousandths of full volume into hundredths of a decibel: 500 gives 2000 * log10(0.5), cut
// to -602, and 100 gives -2000. Zero and below are handled first, as they have no logarithm.
int32_t attenuation_linear(int32_t permille) {
    if (permille <= 0) return -10000;
    if (permille >= 1000) return 0;
    return std::max<int32_t>(-10000, int32_t(std::trunc(2000.0 * std::log10(permille / 1000.0))));
}

int32_t method() { return movie_play_method(); }

// ---- Sound ----

void sound_stop(movie_run& r) {
    if (r.audio) os_audio_buffer_release(r.audio);
    r.audio = 0;
    // The write count goes back with the buffer, since the next ring is filled from its beginning.
    r.audio_written = 0;
}

// Replaces any earlier buffer. With no sound track, no device or no buffer, r.audio stays 0 and
// the movie plays silently.
void sound_start(movie_run& r, int32_t attenuation) {
    sound_stop(r);
    if (!r.video || !os_video_info_of(r.video).has_audio) return;
    if (!os_audio_open()) return;
    // Sets the device format only when none is set yet.
    if (os_audio_format_now().rate == 0) os_audio_set_format({os_video_audio_rate, 2, 16});
    // A frame is two 16-bit samples, hence 4 bytes.
    r.audio = os_audio_buffer_create({os_video_audio_rate, 2, 16}, ring_frames * 4);
    if (!r.audio) return;
    os_audio_buffer_set_volume(r.audio, attenuation);
    // Played in a loop, because the buffer is a ring that is refilled while it sounds.
    os_audio_buffer_play(r.audio, true);
}

// Writes count frames, or silence when frames is null, in pieces that stop at the ring's end. With
// 100 frames left before the end, 250 go in as 100 and then 150 from the start. If the buffer
// cannot be locked, the rest is given up.
void ring_write(movie_run& r, const int16_t* frames, int64_t count) {
    while (count > 0) {
        uint32_t at = uint32_t(r.audio_written % ring_frames);
        uint32_t n = uint32_t(std::min<int64_t>(count, ring_frames - at));
        os_audio_region regions[2];
        if (!os_audio_buffer_lock(r.audio, at * 4, n * 4, regions)) return;
        uint32_t done = 0;
        // A lock may come back as two regions; done carries the source offset from the first to
        // the second.
        for (auto& region : regions) {
            if (!region.size) continue;
            if (frames)
                std::memcpy(region.data, reinterpret_cast<const uint8_t*>(frames) + done, region.size);
            else
                std::memset(region.data, 0, region.size);
            done += region.size;
        }
        os_audio_buffer_unlock(r.audio, regions);
        // The pointer moves by samples, two to a frame, while the counters are in frames.
        if (frames) frames += n * 2;
        r.audio_written += n;
        count -= n;
    }
}

// Moves the decoded sound into the ring after what was written; what lies behind the play position
// is dropped, and silence keeps the ring ahead of it.
void sound_feed(movie_run& r, int64_t movie_ms) {
    std::vector<int16_t> pcm;
    // Taken even for a run without a buffer, so that decoded sound does not pile up in the
    // decoder.
    os_video_take_audio(r.video, pcm);
    if (!r.audio) return;
    // The play position is worked out from the movie's clock, not asked of the device, and counts
    // from base_ms, as audio_written does.
    int64_t played = (movie_ms - r.base_ms) * os_video_audio_rate / 1000;
    int64_t frames = int64_t(pcm.size() / 2), skip = 0;
    if (r.audio_written < played) {
        int64_t gap = played - r.audio_written;
        skip = std::min(gap, frames);
        r.audio_written += gap - skip;  // a gap the sound never filled
    }
    // Room left before the writer would come round to sound not yet played, less the safety
    // distance. It may be negative, so it is held at 0 below.
    int64_t room = played + ring_frames - silence_lead_frames - r.audio_written;
    int64_t n = std::clamp<int64_t>(frames - skip, 0, std::max<int64_t>(room, 0));
    ring_write(r, pcm.data() + skip * 2, n);
    // Tops the ring up with silence; otherwise the loop would play old sound again when the
    // decoder has delivered too little.
    if (r.audio_written < played + silence_lead_frames) ring_write(r, nullptr, played + silence_lead_frames - r.audio_written);
}

// ---- Runs ----

void run_close(movie_run& r) {
    sound_stop(r);
    os_video_close(r.video);
    // Resets the whole run, including loop, end_ms and the picture buffer.
    r = {};
}

// Opens the file for a run; false (nothing open) when it cannot be opened or decoded.
bool run_open(movie_run& r, const std::string& path) {
    run_close(r);
    r.video = os_video_open(path);
    if (!r.video) return false;
    os_video_info info = os_video_info_of(r.video);
    r.pic_w = info.width;
    r.pic_h = info.height;
    return true;
}

// Starts the run at movie time from_ms now.
void run_begin(movie_run& r, int64_t from_ms, int32_t attenuation) {
    r.start_tick = os_time_ms();
    r.base_ms = from_ms;
    r.attenuation = attenuation;
    r.playing = r.video != nullptr;
    if (from_ms > 0 && r.video && !os_video_seek(r.video, from_ms)) r.playing = false;
    sound_start(r, attenuation);
}

// A repeat: back to loop_from_ms now. False when the file cannot seek.
bool run_repeat(movie_run& r) {
    if (!r.video || !os_video_seek(r.video, r.loop_from_ms)) return false;
    r.start_tick = os_time_ms();
    r.base_ms = r.loop_from_ms;
    sound_start(r, r.attenuation);
    return true;
}

// The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
// ms.
int64_t run_time(const movie_run& r) { return r.base_ms + int64_t(uint32_t(os_time_ms() - r.start_tick)); }

// Decodes the run to now into pixels (w x h, pitch). False once it has ended.
bool run_advance(movie_run& r, uint8_t* pixels, std::ptrdiff_t pitch, int32_t w, int32_t h, bool* fresh) {
    if (!r.playing || !r.video) return false;
    int64_t t = run_time(r);
    // The last picture is taken at end_ms, not after it. With end_ms 5000 and the clock at 5010,
    // time 5000 is decoded and the result is false.
    if (r.end_ms >= 0 && t > r.end_ms) t = r.end_ms;
    os_video_result res = os_video_frame(r.video, t, pixels, pitch, w, h);
    sound_feed(r, t);
    // Set but never cleared here, so the caller starts it at false. It can be true on the call
    // that reports the end.
    if (res == os_video_result::picture && fresh) *fresh = true;
    bool past_end = r.end_ms >= 0 && run_time(r) > r.end_ms;
    return res != os_video_result::ended && !past_end;
}

// ---- Window placement ----

os_rect placed(const movie_rect& r) {
    int32_t left = screen_to_window_x(r.x), top = screen_to_window_y(r.y);
    // Both corners go through the mapping, so the size follows the window's scaling.
    return {left, top, screen_to_window_x(r.x + r.w), screen_to_window_y(r.y + r.h)};
}

// Parking moves the overlay here without stopping the movie; its clock and sound go on.
constexpr os_rect parked_rect{movie_park_xy, movie_park_xy, movie_park_xy + movie_park_size,
                              movie_park_xy + movie_park_size};

bool window_movie_exists() { return (movie.ds_exists && !movie.texture) || movie.mci_exists; }

// Meaningful only when window_movie_exists() is true. A DirectShow window movie comes before an
// MCI one.
const movie_rect& window_rect() { return movie.ds_exists && !movie.texture ? movie.ds_rect : movie.mci_rect; }

void show_picture(const movie_run& r) {
    // The buffer is allocated by the first window_advance, so before that there is nothing to
    // show.
    if (r.picture.empty()) return;
    os_overlay_picture({r.picture.data(), std::ptrdiff_t(r.pic_w) * 4, r.pic_w, r.pic_h});
}

void park() {
    if (!window_movie_exists()) return;
    os_overlay_place(main_window(), parked_rect);
    // The area the movie covered has to be painted again by the game.
    os_present_invalidate(main_window(), nullptr);
}

void place_windows() {
    if (!window_movie_exists()) return;
    os_overlay_place(main_window(), placed(window_rect()));
}

// ---- Timers ----

void timers_start() {
    os_set_timer(main_window(), movie_reposition_timer, reposition_interval_ms);
    os_set_timer(main_window(), movie_frame_timer, frame_interval_ms);
    msg_handler_add(movie_timer_handler);
    movie.timers_on = true;
}

void timers_stop() {
    os_kill_timer(main_window(), movie_reposition_timer);
    os_kill_timer(main_window(), movie_frame_timer);
    msg_handler_remove(movie_timer_handler);
    movie.timers_on = false;
}

void overlay_playing() { os_overlay_set_playing(movie_is_playing() != 0); }

// A window movie's next picture into its overlay.
void window_advance(movie_run& r) {
    // Runs on the frame timer. The picture is shown before the end is dealt with, so the last one
    // is not lost.
    if (!r.playing) return;
    if (r.picture.empty()) r.picture.assign(std::size_t(r.pic_w) * std::size_t(r.pic_h) * 4, 0);
    bool fresh = false;
    bool more = run_advance(r, r.picture.data(), std::ptrdiff_t(r.pic_w) * 4, r.pic_w, r.pic_h, &fresh);
    if (fresh) show_picture(r);
    if (!more) {
        // A repeat only resets the run here; its first picture comes with the next tick.
        if (r.loop && run_repeat(r)) return;
        // The finished movie stays open with its last picture, which lets the same file be played
        // again without reopening it.
        r.playing = false;
        sound_stop(r);
        overlay_playing();
    }
}

// ---- The MCI player ----

void mci_open(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h) {
    movie_close();
    movie.mci_rect = {x, y, w, h};
    if (!run_open(movie.mci, path)) return;
    movie.mci_exists = true;
    movie.mci_path = path;
    if (!movie.hidden) place_windows();
}

}  // namespace

// ---- Window movies ----

void movie_player_play(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h) {
    switch (method()) {
    case 1:
        if (movie.mci_exists && movie.mci_path == path) {
            // The open movie plays on; one that has finished plays again from its start.
            if (!movie.mci.playing) {
                // run_begin does not seek for a start of 0, so the decoder at its end is rewound
                // here.
                os_video_seek(movie.mci.video, 0);
                run_begin(movie.mci, 0, movie.mci.attenuation);
            }
            movie_next_volume.mci_volume = 1000;
            break;
        }
        mci_open(path, x, y, w, h);
        if (!movie.mci_exists) break;
        // Set after mci_open, which has just reset the run.
        movie.mci.loop = false;
        run_begin(movie.mci, 0, attenuation_linear(movie_next_volume.mci_volume));
        movie_next_volume.mci_volume = 1000;
        break;
    case 2:
        movie_close();
        movie.ds_rect = {x, y, w, h};
        movie.texture = 0;
        if (run_open(movie.ds, path)) {
            movie.ds_exists = true;
            // The overlay is put in place before the clock starts, unless movies are hidden.
            movie_window_reposition();
            run_begin(movie.ds, 0, volume_to_db(movie_next_volume.ds_volume, 1000));
        }
        movie_next_volume.ds_volume = 1000;
        break;
    default: break;
    }
    timers_start();
    overlay_playing();
}

void movie_player_play_segment(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h,
                               int32_t start_ms, int32_t end_ms) {
    if (method() == 1) {
        int32_t attenuation = movie.mci.attenuation;
        // A movie already open under this path is reused with its own volume; otherwise the file
        // is opened and the volume set for the next start applies.
        if (!movie.mci_exists || movie.mci_path != path) {
            mci_open(path, x, y, w, h);
            attenuation = attenuation_linear(movie_next_volume.mci_volume);
        }
        if (movie.mci_exists) {
            movie.mci.loop = false;
            // A negative value means no early stop. It has to follow mci_open, which resets it.
            movie.mci.end_ms = end_ms;
            run_begin(movie.mci, std::max(start_ms, 0), attenuation);
            // Covers the start run_begin does not seek for, when the reused decoder stands
            // somewhere else.
            if (start_ms <= 0) os_video_seek(movie.mci.video, 0);
            movie_next_volume.mci_volume = 1000;
        }
    } else if (method() == 2) {
        movie_next_volume.ds_volume = 1000;
    }
    timers_start();
    overlay_playing();
}

// Opens the file afresh even if it is already open. That leaves end_ms at -1, so each round runs
// to the movie's own end.
void movie_player_play_loop(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (method() == 1) {
        mci_open(path, x, y, w, h);
        if (movie.mci_exists) {
            movie.mci.loop = true;
            movie.mci.loop_from_ms = 0;
            run_begin(movie.mci, 0, attenuation_linear(movie_next_volume.mci_volume));
            movie_next_volume.mci_volume = 1000;
        }
    } else if (method() == 2) {
        movie_next_volume.ds_volume = 1000;
    }
    timers_start();
    overlay_playing();
}

void ds_movie_stop() {
    if (!movie.ds_exists) return;
    // The overlay is touched only for a window movie, because beside a texture movie it may belong
    // to the MCI player. park() needs ds_exists still set, so the flags are cleared further down.
    if (!movie.texture) {
        park();
        os_overlay_remove();
    }
    run_close(movie.ds);
    // Looked up by id, so a page already freed elsewhere is not freed twice.
    if (page* p = movie.movie_page ? page_find(movie.movie_page) : nullptr) page_free(p, 0);
    movie.ds_exists = false;
    movie.texture = 0;
    movie.movie_page = 0;
    movie.ds_rect = {};
    movie.start_ms = movie.end_ms = 0;
}

// Ends both players. As with the DirectShow movie, parking comes before mci_exists is cleared, or
// it would do nothing.
void movie_close() {
    timers_stop();
    ds_movie_stop();
    if (movie.mci_exists) {
        park();
        os_overlay_remove();
        run_close(movie.mci);
        movie.mci_exists = false;
        movie.mci_path.clear();
    }
}

int32_t movie_is_playing() {
    // While a DirectShow movie exists it alone decides the answer, even if an MCI movie is playing
    // too.
    if (movie.ds_exists) return movie.ds.playing ? 1 : 0;
    return movie.mci_exists && movie.mci.playing ? 1 : 0;
}

// Leaves texture movies out, since they do not cover the window.
int32_t window_movie_is_playing() { return ds_window_movie_is_playing() || (movie.mci_exists && movie.mci.playing) ? 1 : 0; }

int32_t ds_window_movie_is_playing() { return movie.ds_exists && !movie.texture && movie.ds.playing ? 1 : 0; }

// ---- Texture movies ----

void movie_texture_start(const std::string& path, int32_t loop, int32_t start_ms, int32_t end_ms) {
    // Stops only the DirectShow movie; an MCI movie in the window plays on.
    ds_movie_stop();
    movie.texture = 1;
    if (run_open(movie.ds, path)) {
        page* p = page_create32_clear(movie.ds.pic_w, movie.ds.pic_h, 0);
        if (p) {
            movie.ds_exists = true;
            movie.movie_page = p->id;
            int64_t duration = os_video_info_of(movie.ds.video).duration_ms;
            // An end of -1 becomes the movie's duration, held within 32 bits. A duration below 0
            // becomes -1, which means no early stop.
            movie.end_ms = end_ms == -1 ? int32_t(std::clamp<int64_t>(duration, -1, INT32_MAX)) : end_ms;
            movie.start_ms = start_ms;
            movie.ds.end_ms = movie.end_ms;
            movie.ds.loop = loop != 0;
            movie.ds.loop_from_ms = std::max(start_ms, 0);
            run_begin(movie.ds, std::max(start_ms, 0), volume_to_db(movie_next_volume.ds_volume, 1000));
            // An MCI movie may already have the timers running.
            if (!movie.timers_on) timers_start();
        } else {
            run_close(movie.ds);
            movie.texture = 0;
        }
    } else {
        movie.texture = 0;
    }
    // Used up even when the file could not be opened.
    movie_next_volume.ds_volume = 1000;
}

// Called by the frame timer and by the script's request for the page. Both decode to the current
// clock, so an extra call does not speed the movie up.
page* movie_texture_frame() {
    if (!movie.ds_exists || !movie.texture || !movie.movie_page) return nullptr;
    page* p = page_find(movie.movie_page);
    if (!p) {
        movie.movie_page = 0;
        return nullptr;
    }
    bool fresh = false;
    bool more = run_advance(movie.ds, page_row(*p, 0), page_pitch(*p), p->width, p->height, &fresh);
    if (!more) {
        // At the end, a repeat decodes again at once, so the caller gets a page from the new
        // round. Without a repeat the stop frees the page, and p must not be used after it.
        if (!movie.ds.loop || !run_repeat(movie.ds)) {
            ds_movie_stop();
            return nullptr;
        }
        run_advance(movie.ds, page_row(*p, 0), page_pitch(*p), p->width, p->height, &fresh);
    }
    if (fresh) page_invalidate(p, {0, 0, p->width, p->height});
    return p;
}

// ---- Placement, parking, timers ----

void movie_window_hide() {
    movie.hidden = 1;
    park();
}

void movie_window_show() {
    movie.hidden = 0;
    place_windows();
}

void movie_window_reposition() {
    if (!movie.hidden) place_windows();
}

// Takes the movie's rectangle out of the area to be painted, so painting does not draw over the
// overlay. A hidden movie covers nothing and is left out.
void movie_window_validate() {
    if (movie.hidden || !window_movie_exists()) return;
    os_present_validate(main_window(), placed(window_rect()));
}

int movie_timer_handler(os_window, uint32_t msg, uintptr_t wparam, intptr_t) {
    if (msg != OS_MSG_TIMER) return 0;
    if (wparam == movie_reposition_timer) {
        if (!movie.hidden) place_windows();
    } else if (wparam == movie_frame_timer) {
        // Both players are served in one tick, since a texture movie and an MCI movie can be open
        // together.
        if (movie.ds_exists && movie.texture)
            movie_texture_frame();
        else if (movie.ds_exists)
            window_advance(movie.ds);
        if (movie.mci_exists) window_advance(movie.mci);
        overlay_playing();
    }
    return 0;
}

// Read only when a movie starts, so one already playing does not change.
void movie_set_volume(int32_t vol) {
    movie_next_volume.ds_volume = vol;
    movie_next_volume.mci_volume = vol;
}

void ds_movie_set_volume(int32_t vol) { movie_next_volume.ds_volume = vol; }

movie_facts movie_state_facts() {
    return {movie.hidden, movie.ds_exists, movie.texture != 0, movie.mci_exists, movie.movie_page, movie.mci_path};
}

void movie_player_reset() {
    // The runs are closed before the record is overwritten, as that would lose their decoders and
    // sound buffers.
    run_close(movie.ds);
    run_close(movie.mci);
    movie = {};
    movie_next_volume = {};
    os_overlay_remove();
}
