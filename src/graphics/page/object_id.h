// Handles of the graphics objects that scripts hold. Pages and sprites share one id space, so a
// built-in that accepts either kind can tell them apart by looking the id up in each list.
#pragma once
#include <cstdint>

// The next id of the run: 1, 2, 3, ... Never 0 and never handed out twice within a run (after
// 2^32 - 1 ids the counter would wrap; it skips 0, which no run reaches in practice).
// Main thread only.
uint32_t graphics_next_id();
// Starts the counter again at 1, for a harness that has freed every page and sprite before (the
// script-run fuzzer, whose scripts then reach its pages by small numbers).
void graphics_ids_reset();
