// The entry point of the shaper module: the one name the program looks up after loading it.
#include "platform/os_font_internal.h"

extern "C" __attribute__((visibility("default"))) const void* brivel_shaper_ops() { return &hb_shaper::ops; }
