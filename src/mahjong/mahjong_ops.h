// Game operations and computer decisions: deal, sort, chi, pon and kan on a hand, seat winds, the
// human's kan, reach and furiten tests, and the computers' calls, target pulls and discards.
//
// Computers play towards their planned target (mahjong_planner.h), not from the tiles they hold: a
// call takes the partner tiles out of the wall, and a computer that is ready holds its ready copy.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_state.h"

// Deals the human's 13 tiles from the wall (slot 13 empty) and sorts them.
void mahjong_deal_human(mahjong_state& st);
// Sorts the slots after the leading meld groups ascending by tile code.
void mahjong_sort_concealed(int32_t* tiles, const int32_t* melds);
// Melds on one player's arrays. The claimed tile's position is computed for the human as claimer. A
// hand whose melds leave no room for three more slots is left as it is.
void mahjong_meld_chi(mahjong_state& st, const hand_ref& h, int32_t tile, int32_t first_kind);
void mahjong_meld_pon(mahjong_state& st, const hand_ref& h, int32_t tile);
// 1 for a closed kan, else 0 (an open kan on a discard or a kan added to a pon).
int32_t mahjong_meld_kan(mahjong_state& st, const hand_ref& h, int32_t tile);
// Seat winds of every player from the first dealer and the rotations (2, 3 or 4 players).
void mahjong_assign_winds(mahjong_state& st);

// Tests for the human; they leave the hand as it was.
int32_t mahjong_human_can_kan(mahjong_state& st, int32_t mode);
int32_t mahjong_human_can_reach(mahjong_state& st);
int32_t mahjong_reach_kan_keeps_waits(mahjong_state& st);
// 1 when a discard of the player is one of its waits.
int32_t mahjong_player_furiten(mahjong_state& st, int32_t player);

// Computer decisions (computer 0 to 2).
int32_t mahjong_com_chi_decide(mahjong_state& st, int32_t computer);
int32_t mahjong_com_pon_decide(mahjong_state& st, int32_t computer);
int32_t mahjong_com_pull_target(mahjong_state& st, int32_t computer);
int32_t mahjong_com_pull_target_swap(mahjong_state& st, int32_t computer, int32_t tile);
void mahjong_com_rebuild_hand(mahjong_state& st, int32_t computer);
int32_t mahjong_com_pick_discard(mahjong_state& st, int32_t computer);
