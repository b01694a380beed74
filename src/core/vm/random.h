// The runtime's pseudo-random generator: one linear congruential state for the whole program,
// seeded once at start-up from the clock. Every draw of the engine (thread ids, the script's rand,
// the mahjong wall) takes the next value of this one sequence, so the order of the draws is behaviour.
//
//   state := state * 214013 + 2531011 (mod 2^32)
//   value := (state >> 16) & 32767
#pragma once
#include <cstdint>

void random_seed(uint32_t seed);
// Seeds from the wall clock and the millisecond clock; called once by the program at start-up.
void random_seed_from_clock();
uint32_t random_state();

// The next value, 0 ... 32767.
int32_t random_next();
// The next value modulo n (a negative n counts as its magnitude). n = 0 draws nothing and gives 0;
// callers that must report that case test n first.
int32_t random_below(int32_t n);
