#include "media/movie/movie_install.h"

#include "core/vm/builtin.h"
#include "core/vm/main_loop.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "media/movie/movie_builtins.h"
#include "media/movie/movie_player.h"

void movie_install() {
    // Painting leaves the movie's rectangle to the overlay; the accelerated path draws only the bars
    // under a playing window movie.
    presentation_hooks.movie_window_validate = movie_window_validate;
    presentation_hooks.movie_playing = [] { return window_movie_is_playing() != 0; };
    window_geometry_hooks.movie_window_reposition = movie_window_reposition;
    main_loop_hooks.movie_close = movie_close;
    builtin_register_table(movie_builtins());
}
