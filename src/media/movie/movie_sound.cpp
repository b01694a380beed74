// The engine's sound around a movie start.
#include "media/movie/movie_builtins.h"
#include "media/sound/audio_slots.h"
#include "media/sound/sound_stream.h"

void movie_stop_engine_sound() {
    audio_reset();
    sound_device_close();
}
