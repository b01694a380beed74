// The script built-ins that draw on pages: rect copies and blends, fills, single pixels, the colour
// effects (multiply, overlay, reverse, sepia, mosaic), table transparency, the outline blit, scaled and
// rotated copies, and the two colour packers.
#pragma once
#include <span>

#include "core/vm/builtin.h"

std::span<const builtin_entry> draw_builtins();
// Adds the table to the dispatcher (start-up).
void draw_builtins_register();
