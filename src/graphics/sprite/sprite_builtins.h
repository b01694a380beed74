// The script built-ins of sprites: creation and release, queries, moves, cel, transparency,
// rotation and scale animations, order and visibility, pasting, invalidation, the update lock and the
// screen size. They fill and read the sprite records; the compositor does the per-frame work.
#pragma once
#include <span>

#include "core/vm/builtin.h"

std::span<const builtin_entry> sprite_builtins();
// Adds the table to the dispatcher (start-up).
void sprite_builtins_register();
