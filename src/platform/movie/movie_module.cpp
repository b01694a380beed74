// The entry point of the movie module: the one name the program looks up after loading it.
// Everything else the decoder needs of the platform layer (the files) it takes from the program.
#include "platform/os_video_internal.h"

extern "C" __attribute__((visibility("default"))) const void* brivel_movie_ops() { return &ffmpeg_video::ops; }
