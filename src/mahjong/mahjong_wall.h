// The wall and every way a tile leaves or re-enters it: plain draws, draws of a wanted kind, put-backs
// into a random place, reservations for the priority computer, the luck draws, the steered choice of
// dora indicators and the settlement of an exhaustive draw.
//
// All randomness is the engine's generator (core/vm/random.h); the order of the draws is behaviour, so
// the same seed and the same calls reproduce a game. The wall never reads past its live part: a draw
// from a wall with no live unreserved tile gives -1 and changes nothing.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_state.h"

// Builds and shuffles the wall: 136 tiles for 2 or 4 players, 108 without characters 2 to 8 for 3
// players. Sets pi_tumo_nokori (40, 70 or 55).
void mahjong_wall_fill(mahjong_state& st);
void mahjong_wall_fill_3p(mahjong_state& st);

// The next unreserved live tile, or -1.
int32_t mahjong_wall_draw_next(mahjong_wall& w);
// A live tile of the kind, reserved ones first, searched from the back; -1 when none is live.
int32_t mahjong_wall_take_kind(mahjong_wall& w, int32_t kind);
// An unreserved live tile of the kind from the back; -1 when none.
int32_t mahjong_wall_take_unreserved_kind(mahjong_wall& w, int32_t kind);
// Returns a drawn tile into a random live slot, unreserved. Refuses (false, nothing drawn from the
// generator) a tile of no real kind and a wall with nothing drawn.
bool mahjong_wall_put_back(mahjong_wall& w, int32_t tile);
// Reserves one live unreserved tile of the kind, from the back; its tile, or -1.
int32_t mahjong_wall_reserve_kind(mahjong_wall& w, int32_t kind);
// Live tiles of the kind (0 for a kind that is not real).
int32_t mahjong_wall_count_all(const mahjong_wall& w, int32_t kind);
int32_t mahjong_wall_count_unreserved(const mahjong_wall& w, int32_t kind);

// 1 when every unmelded slot of the computer's planned target can be served from the live wall.
int32_t mahjong_com_target_available(const mahjong_state& st, int32_t computer);

// The human's draw: best of five with luck, worst of five with bad luck, else the next tile.
int32_t mahjong_my_draw_pick(mahjong_state& st);
// The computer's draw: a rated choice of four while it is not ready, a lucky choice once it is.
int32_t mahjong_com_draw_pick(mahjong_state& st, int32_t computer);
// One new dora indicator, steered by some characters' plans.
int32_t mahjong_pick_dora_indicator(mahjong_state& st);
// Pays and receives at an exhaustive draw; 1 when a ready player is the dealer, else 0.
int32_t mahjong_settle_exhaustive_draw(mahjong_state& st);
