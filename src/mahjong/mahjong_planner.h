// The computer hand planner. At the start of a hand every computer gets the complete target it will
// play towards (14 kinds with a role per slot), its reach and call tendencies and its progress counter;
// the first computer of the planning order (the priority computer) gets its target reserved in the wall.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_state.h"

// Character codes are 0 to 169; a strength draws its planning key as random(4 x strength + 4).
constexpr int32_t mahjong_character_codes = 170;
constexpr int32_t mahjong_max_strength = (INT32_MAX - 4) / 4;

// Plans every computer. nanido is the difficulty setting (0 to 4; other values count as the nearest).
// The planned computers' codes (com_lvl) and strengths (com_tuyosa) must be in range; callers check
// them. Out of range, a code counts as one without a pattern and a negative strength as 0.
void mahjong_com_plan_hands(mahjong_state& st, int32_t nanido);

// 1 for the character codes whose own pattern is always used; 0 otherwise (also outside 0 to 169).
int32_t mahjong_character_flag(int32_t code);
