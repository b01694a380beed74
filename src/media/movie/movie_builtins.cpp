// The movie built-ins: window movies over the screen (whole, a segment, repeated), texture movies,
// the playing test, stop, wait and the next start's volume.
#include "media/movie/movie_builtins.h"

#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/diag/report_error.h"
#include "core/vm/main_loop.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "media/movie/movie_player.h"
#include "platform/os_files.h"
#include "platform/os_keys.h"

using namespace builtins;

namespace {

// A segment takes two more arguments than the others, and is the one variant that text skipping
// does not suppress.
enum class variant { whole, segment, repeat };

// The calling frame waits on a decide click and text is being skipped: the movie is skipped.
bool skipped_by_text_skip() { return current_frame && current_frame->on_decide != 0 && is_skipping(); }

void pump_twice() {
    pump_messages();
    pump_messages();
}

}  // namespace

std::optional<std::string> movie_find_file(const std::string& name) {
    // Movies are opened by path inside the game folder: a name that climbs out of it is missing.
    if (!name.empty() && os_path_is_contained(name) && os_is_file(name)) return name;
    // The joined path is tested again, since ".." in the name could still lead out of the folder.
    // The test for an empty name keeps the bare folder from being looked up.
    std::string in_folder = "movie\\" + name;
    if (!name.empty() && os_path_is_contained(in_folder) && os_is_file(in_folder)) return in_folder;
    return std::nullopt;
}

namespace {

// movie_play, movie_play_fromto and movie_play_repeat: the name, then (fromto) start and end, then
// stop_bgm and the rectangle.
int play_window_movie(const builtin_call& call, variant kind) {
    const int rest = kind == variant::segment ? 3 : 1;  // arguments before stop_bgm
    std::string name = arg_text(call, 1);
    int32_t start_ms = kind == variant::segment ? arg_int(call, 2) : 0;
    int32_t end_ms = kind == variant::segment ? arg_int(call, 3) : 0;
    // Optional arguments are numbered from stop_bgm, so opt(1) reads argument 2 for movie_play and
    // argument 4 for movie_play_fromto. Left out, they mean: stop the music, top left corner, full
    // client size.
    auto opt = [&](int k, int32_t fallback) { return call.argc >= rest + k ? arg_int(call, rest + k) : fallback; };
    int32_t stop_bgm = opt(1, 1), x = opt(2, 0), y = opt(3, 0);
    int32_t w = opt(4, env_client_width()), h = opt(5, env_client_height());

    movie_play_method();
    // The registry flag is written before playback and cleared after it. If the program dies in
    // between, the flag stays set, and later calls return here without opening a movie.
    if (reg_value_int(reg_value::AbnormalMovieTerminateFlg) != 0) return result(0);
    reg_value_set_flush(reg_value::AbnormalMovieTerminateFlg, 1);
    if (kind == variant::segment || !skipped_by_text_skip()) {
        const char* who = kind == variant::whole     ? "movie_play"
                          : kind == variant::segment ? "movie_play_fromto"
                                                     : "movie_play_repeat";
        std::optional<std::string> path = movie_find_file(name);
        if (!path) {
            report_error("%s : ムービーファイル[%s]が存在しません", who, name.c_str());
        } else {
            // Comes before the player starts, because the player opens the audio device for its
            // own buffer.
            if (stop_bgm != 0) movie_stop_engine_sound();
            pump_twice();
            if (kind == variant::whole)
                movie_player_play(*path, x, y, w, h);
            else if (kind == variant::segment)
                movie_player_play_segment(*path, x, y, w, h, start_ms, end_ms);
            else
                movie_player_play_loop(*path, x, y, w, h);
            pump_twice();
        }
    }
    // Reached by a skipped movie and a missing file as well. A return placed between setting the
    // flag and this line would block the window movies from then on.
    reg_value_set_flush(reg_value::AbnormalMovieTerminateFlg, 0);
    return result(0);
}

int b_movie_play(const builtin_call& call) { return play_window_movie(call, variant::whole); }
int b_movie_play_fromto(const builtin_call& call) { return play_window_movie(call, variant::segment); }
int b_movie_play_repeat(const builtin_call& call) { return play_window_movie(call, variant::repeat); }

int b_movie_stat(const builtin_call&) { return result(movie_is_playing()); }

int b_movie_stop(const builtin_call&) {
    movie_close();
    pump_messages();
    return result(0);
}

// Asking for the page also decodes the movie up to the present moment. The result is 0 when no
// texture movie is open, or when this very call found that it had ended.
int b_movie_texture(const builtin_call&) {
    page* p = movie_texture_frame();
    return result(p ? int32_t(p->id) : 0);
}

// Only the name is required: by default the movie repeats, starts at 0 and has end -1, which the
// player replaces with the movie's duration.
int b_movie_texture_play(const builtin_call& call) {
    std::string name = arg_text(call, 1);
    int32_t loop = call.argc >= 2 ? arg_int(call, 2) : 1;
    int32_t start_ms = call.argc >= 3 ? arg_int(call, 3) : 0;
    int32_t end_ms = call.argc >= 4 ? arg_int(call, 4) : -1;
    movie_play_method();
    // Returns before the player is touched, so a texture movie already open goes on and the volume
    // set for the next start is kept.
    if (skipped_by_text_skip()) return result(0);
    std::optional<std::string> path = movie_find_file(name);
    if (!path) {
        report_error("movie_texture_play : ムービーファイル[%s]が存在しません", name.c_str());
        return result(0);
    }
    movie_texture_start(*path, loop, start_ms, end_ms);
    return result(0);
}

// Ends the DirectShow movie whether it is a texture or in the window; an MCI movie is left alone.
int b_movie_texture_stop(const builtin_call&) {
    ds_movie_stop();
    return result(0);
}

// Stores the volume for the next DirectShow start only; a movie already playing keeps its own.
// b_movie_volume sets it for both players.
int b_movie_texture_volume(const builtin_call& call) {
    movie_play_method();
    ds_movie_set_volume(arg_int(call, 1));
    return result(0);
}

int b_movie_volume(const builtin_call& call) {
    movie_play_method();
    movie_set_volume(arg_int(call, 1));
    return result(0);
}

// A key the input subsystem latched for this frame.
bool held(int key) { return skip_hooks.key_pressed(key); }

// While the movie plays, it sets a deadline 10 ms ahead and returns 1 without a result. Once the
// movie has ended or is dismissed, it clears the input and gives 0. With no movie playing it goes
// straight to the clearing.
int b_movie_wait(const builtin_call& call) {
    int32_t skippable = call.argc >= 1 ? arg_int(call, 1) : 1;
    thread* t = current_thread;
    if (movie_is_playing()) {
        bool clicked = (t->stamp_decide || t->stamp_cancel || t->stamp_skip);
        // Escape works even when the argument forbids skipping by click. In run mode 1 it must be
        // held together with Backspace.
        bool escaped = get_run_mode() == 1 ? held(OS_VK_ESCAPE) && held(OS_VK_BACK) : held(OS_VK_ESCAPE);
        if (!(skippable != 0 && clicked) && !escaped && t->state == thread_running) {
            // The addition is unsigned because the frame time may wrap, and signed overflow would
            // be undefined.
            current_frame->wait_deadline = int32_t(uint32_t(get_frame_time()) + 10u);
            return 1;
        }
    }
    // Input made during the movie is used up here, so the click that dismissed it does not also
    // act on what follows.
    main_loop_hooks.key_take(OS_VK_PRIOR);
    main_loop_hooks.key_take(OS_VK_NEXT);
    t->stamp_decide = t->stamp_cancel = t->stamp_skip = 0;
    current_frame->wait_deadline = 0;
    return result(0);
}

constexpr std::array table = {
    builtin("movie_play", b_movie_play),
    builtin("movie_play_fromto", b_movie_play_fromto),
    builtin("movie_play_repeat", b_movie_play_repeat),
    builtin("movie_stat", b_movie_stat),
    builtin("movie_stop", b_movie_stop),
    builtin("movie_texture", b_movie_texture),
    builtin("movie_texture_play", b_movie_texture_play),
    builtin("movie_texture_stop", b_movie_texture_stop),
    builtin("movie_texture_volume", b_movie_texture_volume),
    builtin("movie_volume", b_movie_volume),
    builtin("movie_wait", b_movie_wait),
};
// A name entered twice stops the build instead of hiding one of the two functions.
static_assert(names_unique(table));

}  // namespace

// The span points into the constant table, which lives as long as the program, so it may be kept.
std::span<const builtin_entry> movie_builtins() { return table; }
