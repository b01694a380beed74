// The entry point of the fonts module: the one name the program looks up after loading it.
// Everything else the fonts need of the platform layer (the files, the shaper module) they take
// from the program.
#include "platform/os_font_internal.h"

extern "C" __attribute__((visibility("default"))) const void* brivel_fonts_ops() { return &ft_fonts::ops; }
