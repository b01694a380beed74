// The 28 mahjong built-ins. Each reads its integer arguments, imports the mahjong variables, runs one
// operation on the game state, exports the variables and pushes one integer; none waits. The kan test
// imports and does not export.
//
// Arguments are checked before anything else: a player outside 0 to 3, a computer outside 0 to 2, a
// tile or kind that no tile has, or a missing argument is reported ("<name> : ...") and the built-in
// pushes its fallback (0, or -1 for the draws) without touching the state. State that the scripts hold
// and a table would be indexed by (the number of players for the planner, the settlement and the seat
// winds, the planned computers' character codes and strengths) is checked after the import in the same
// way; the variables are then exported unchanged.
#pragma once
#include <span>

#include "core/vm/builtin.h"

std::span<const builtin_entry> mahjong_builtins();
