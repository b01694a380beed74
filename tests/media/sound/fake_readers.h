// A stand-in for the file readers in the sound tests: a ".wav" name the test registered yields
// bytes of one value in its format, with the pass rules of a single file.
#pragma once
#include <cstdint>
#include <string>

#include "media/sound/sound_stream.h"

void fake_sound_add(const std::string& name, const pcm_format& format, uint32_t bytes, uint8_t value);
void fake_sounds_clear();
