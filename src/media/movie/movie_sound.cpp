// The engine's sound around a movie start.
#include "media/movie/movie_builtins.h"

void movie_stop_engine_sound() {}
