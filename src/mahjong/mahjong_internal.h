// What the files of the mahjong module share and nothing else needs: the split records of an
// evaluation and the yaku checks that run over them.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_eval.h"
#include "mahjong/mahjong_state.h"

// One way of reading a 14-tile hand: 24 int32 in this order.
//   form          0 standard, 1 seven pairs, 2 thirteen orphans, -1 a blank record ending the list
//   pair_kind, pair_fu
//   meld_kind     a triplet's kind or a sequence's lowest kind, in meld order
//   meld_is_seq   1 sequence, 0 triplet or kan
//   meld_marker   0 concealed; 1-4 called (the meld's 1-based position); -2 closed kan; 99 a concealed
//                 triplet completed by a discard
//   meld_fu
//   fu, han, score, pay_1, pay_2
struct hand_decomposition {
    int32_t form;
    int32_t pair_kind;
    int32_t pair_fu;
    int32_t meld_kind[4];
    int32_t meld_is_seq[4];
    int32_t meld_marker[4];
    int32_t meld_fu[4];
    int32_t fu;
    int32_t han;
    int32_t score;
    int32_t pay_1;
    int32_t pay_2;
};
static_assert(sizeof(hand_decomposition) == 24 * 4);

// A called chi, pon or kan; closed kans (-2) and triplets completed by a discard (99) are not open.
constexpr bool marker_is_open(int32_t marker) { return marker > 0 && marker % 99 > 0; }

// The yaku list being built for one record, with its two sums: yaku han (entries added as yaku) and
// total han (every entry, dora included).
struct yaku_list {
    yaku_entry entry[mj_yaku_slots];
    int32_t yaku_han;
    int32_t total_han;
};

// What the checks of one record look at.
struct yaku_scan {
    const mahjong_state& st;
    const hand_eval_context& cx;
    hand_decomposition& rec;  // pinfu sets its fu
    const int32_t* tiles;     // the 14 tiles of the hand
    const int32_t* kinds;     // their kinds
    const int32_t* melds;     // the 14 meld flags
    int32_t w;                // the kind in slot 13, the winning tile
    yaku_list& list;
};

void yaku_list_clear(yaku_list& list);
// Adds an entry; a yaku counts in both sums, dora only in the total. A ninth entry is folded into the
// eighth, which then reads "その他".
void yaku_add(yaku_list& list, int32_t number, int32_t han, bool is_dora = false);
// Frees the entry with that name and takes its han off the total.
void yaku_remove(yaku_list& list, int32_t number);

// The checks for one record, in their fixed order for its form.
void yaku_check_standard(yaku_scan& scan);
void yaku_check_seven_pairs(yaku_scan& scan);
void yaku_check_thirteen_orphans(yaku_scan& scan);

// --- The hand planner's building blocks, shared by the planner and the character patterns.

// One computer's plan being built.
//   stock   tiles per kind still free for this plan (the deal pool at the start)
//   kinds   planned kinds, -1 after the last; roles 0 pair or free, 1-3 position in a sequence, 4 triplet
//   failed  a step found nothing within its bound of draws; the plan is then replaced by the fixed one
struct mahjong_hand_plan {
    int32_t stock[mj_kinds];
    int32_t kinds[mj_hand_slots];
    int32_t roles[mj_hand_slots];
    int32_t count;
    int32_t reach;
    int32_t call;
    bool failed;
};

// What the steps see of the game: the plan, whether three play, computer 0's seat wind, and whether
// this computer is the priority one.
struct plan_builder {
    mahjong_hand_plan& plan;
    bool three_players;
    int32_t seat_wind_0;
    bool priority;
};

// Steps: each appends to the plan and takes its tiles from stock. g is a step group (0 to 8).
void plan_T(plan_builder& b, int32_t g);
void plan_P(plan_builder& b, int32_t g);
void plan_S(plan_builder& b, int32_t g);
void plan_X(plan_builder& b, int32_t g);
void plan_Y(plan_builder& b, int32_t g);
void plan_T_white(plan_builder& b);
void plan_P_white(plan_builder& b);
void plan_T_SN(plan_builder& b);
void plan_P_SN(plan_builder& b);
void plan_T_7(plan_builder& b);
void plan_P_7(plan_builder& b);
void plan_T_11(plan_builder& b);
void plan_P_11(plan_builder& b);
void plan_T_edge(plan_builder& b);
void plan_P_edge(plan_builder& b);
void plan_T_red(plan_builder& b);
void plan_P_red(plan_builder& b);
void plan_T_dragon(plan_builder& b);
void plan_twin(plan_builder& b, bool simples);
void plan_san(plan_builder& b);
void plan_san_free(plan_builder& b);
void plan_san_edge(plan_builder& b);
void plan_ittsu(plan_builder& b);
// The ittsu in one fixed suit (base 0, 10 or 20), without drawing the suit.
void plan_ittsu_in(plan_builder& b, int32_t base);
void plan_chanta_3(plan_builder& b);
void plan_dragons_3(plan_builder& b);
void plan_dragons_2(plan_builder& b);
void plan_table_pair(plan_builder& b);
void plan_table_triplet(plan_builder& b);
void plan_table_sequence(plan_builder& b);
// Every planned tile back to stock, kinds -1, roles 0 (tendencies stay).
void plan_empty(mahjong_hand_plan& plan);
bool plan_holds_kind(const mahjong_hand_plan& plan, int32_t kind);

// Tendency rules.
void plan_rule_h(plan_builder& b);
void plan_rule_k(plan_builder& b);

// Shapes. E and D take a fixed suit group (2 to 4) or 0 to draw one; E can skip its rule h.
void shape_A(plan_builder& b);
void shape_B(plan_builder& b);
void shape_E(plan_builder& b, int32_t suit = 0, bool rule_h = true);
void shape_D(plan_builder& b, int32_t suit = 0);
void shape_F(plan_builder& b);
void shape_G(plan_builder& b);
void shape_H(plan_builder& b);
void shape_I(plan_builder& b);
void shape_J(plan_builder& b);
void shape_K(plan_builder& b);
void shape_L(plan_builder& b);
void shape_M(plan_builder& b);
void shape_Q(plan_builder& b);
void shape_T4(plan_builder& b);
void shape_S4(plan_builder& b);
void shape_Z(plan_builder& b);
void shape_V(plan_builder& b);

// The character's own pattern for codes 1 to 135.
void plan_character_pattern(plan_builder& b, int32_t code);
