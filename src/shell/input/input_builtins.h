// The input built-ins: CapsLock, keys, the input lock and switch, the pointer and the joysticks.
#pragma once
#include <span>

#include "core/vm/builtin.h"

std::span<const builtin_entry> input_builtins();
