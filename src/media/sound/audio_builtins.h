// The audio built-ins: music, the voice, the four sound-effect slots, the 20 sound channels and the
// 20 voice channels. Each pushes one int ("" for the _get_fn$ ones); the waits poll every 10 ms.
#pragma once
#include <span>

#include "core/vm/builtin.h"

std::span<const builtin_entry> audio_builtins();
