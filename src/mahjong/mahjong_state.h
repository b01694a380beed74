// The mahjong game state.
//
// The game lives in script variables; every mahjong built-in copies them into a mahjong_state, works on
// it and copies it back (mahjong_exchange.cpp). The module itself keeps only the wall, the last hand
// evaluation and the values of the result variables between calls; none of it is saved.
//
// Tiles (tile_code): kind × 10 + copy (copy 0 to 3). Kinds 1-9 characters, 11-19 circles, 21-29 bamboo,
// 31-34 east, south, west, north, 35-37 white, green, red; 0, 10, 20, 30, 38 and 39 never occur, and every
// per-kind table has 40 entries. Tiles 150 and 151 are the red fives. 600 is an empty hand slot (it sorts
// after every tile); -1 ends a list.
//
// Players: 0, 1, 2 the computers, 3 the human. Hands are 14 slots: melds (three slots each, a kan too)
// in front, the concealed tiles sorted after them, slot 13 the fourteenth tile or 600.
// Meld flags (meld_flag): 0 concealed, 1-3 position in a chi, 4 pon, 5 open or added kan, -1 closed kan.
#pragma once
#include <cstdint>

constexpr int mj_hand_slots = 14;
constexpr int mj_discard_slots = 40;
constexpr int mj_computers = 3;
constexpr int mj_human = 3;
constexpr int mj_kinds = 40;
constexpr int mj_dora_slots = 12;
constexpr int mj_yaku_slots = 8;
constexpr int mj_wall_slots = 150;

constexpr int32_t tile_empty = 600;
constexpr int32_t list_end = -1;

// A kind that a tile can have: 1-9, 11-19, 21-29, 31-37.
constexpr bool kind_is_real(int32_t k) {
    return (k >= 1 && k <= 29 && k % 10 != 0) || (k >= 31 && k <= 37);
}
// A tile code of a real kind with copy 0 to 3.
constexpr bool tile_is_real(int32_t t) { return t >= 0 && kind_is_real(t / 10) && t % 10 <= 3; }
// The kind of a tile as the tables use it: tile / 10 (a negative tile or 600 gives no real kind).
constexpr int32_t tile_kind(int32_t t) { return t / 10; }
// Number tiles: kinds 1-9, 11-19, 21-29.
constexpr bool kind_is_number(int32_t k) { return k >= 1 && k <= 29 && k % 10 != 0; }
constexpr bool kind_is_honour(int32_t k) { return k >= 31 && k <= 37; }
constexpr bool kind_is_terminal_or_honour(int32_t k) {
    return (kind_is_number(k) && (k % 10 == 1 || k % 10 == 9)) || kind_is_honour(k);
}

// The wall: the only game state the scripts never see.
//   tiles            mj_wall_slots tile codes; slots from size up hold -1
//   reserved         1 when the slot's tile is kept for the priority computer
//   size             136 (2 or 4 players) or 108 (3 players); 0 before the first build
//   draw_index       slots below it have been drawn; draw_index .. size - 1 is the live wall
//   count_all        live tiles per kind
//   count_unreserved live tiles per kind that are not reserved
struct mahjong_wall {
    int32_t tiles[mj_wall_slots];
    uint8_t reserved[mj_wall_slots];
    int32_t size;
    int32_t draw_index;
    int32_t count_all[mj_kinds];
    int32_t count_unreserved[mj_kinds];
};

// One line of a yaku list: a Shift-JIS name (empty = free) and its han.
struct yaku_entry {
    char name[64];
    int32_t han;
};

// The last hand evaluation and the inputs it was made with.
struct hand_eval_context {
    yaku_entry yaku[mj_yaku_slots];
    int32_t fu;       // a multiple of ten after scoring, or 25 for seven pairs
    int32_t han;      // yaku and dora together; a yakuman counts 100
    int32_t score;    // total in units of 100 points; 0 = no win
    int32_t pay_1;    // what the dealer pays a self-drawing non-dealer (each player, for a dealer)
    int32_t pay_2;    // what each non-dealer pays a self-drawing non-dealer
    int32_t is_tumo;
    int32_t reach;    // 0, 1, or 2 (double reach)
    int32_t seat_wind;
    int32_t prevailing_wind;
    int32_t after_kan;
    int32_t after_reach;
    int32_t first_turn;
    int32_t last_tile;
    int32_t dora[2 * mj_dora_slots];  // indicator tiles, -1 after the last
    int32_t player;                   // whose hand, meld flags and claimed flags are judged
    int32_t waits[mj_hand_slots];     // kinds of the last tenpai test, -1 after the last
};

// Everything a mahjong built-in works on. The first group mirrors the exchanged variables one to one
// (the name of each field is the variable's name without its "@M_"/"@" prefix and group); per-computer
// arrays are indexed computer × 14 + slot (hands, plans) or computer × 40 + index (discards).
struct mahjong_state {
    // Exchanged both ways.
    int32_t my_score;
    int32_t my_pre_te[mj_hand_slots];
    int32_t my_naki_flag[mj_hand_slots];
    int32_t my_naki_flag2[mj_hand_slots];
    int32_t my_sute[mj_discard_slots];
    int32_t my_is_reach;
    int32_t my_reach_cyokugo;
    int32_t my_kaze;
    int32_t my_luck;
    int32_t my_unluck;
    int32_t tatioya;
    int32_t ba_kaze;
    int32_t ba_mawari;
    int32_t kan_kazu;
    int32_t ba_100ten;
    int32_t ba_1000ten;
    int32_t dora[mj_dora_slots];
    int32_t dora_ura[mj_dora_slots];
    int32_t maj_mode;
    int32_t pi_tumo_nokori;
    int32_t reach_sel_stat[mj_hand_slots];
    int32_t com_end[mj_computers * mj_hand_slots];
    int32_t com_end2[mj_computers * mj_hand_slots];
    int32_t com_endnaki[mj_computers * mj_hand_slots];
    int32_t com_endnaki2[mj_computers * mj_hand_slots];
    int32_t com_do_reach[mj_computers];
    int32_t com_do_naki[mj_computers];
    int32_t com_te_susunda[mj_computers];
    int32_t com_is_tenpai[mj_computers];
    int32_t com_yuusen;
    int32_t com_sute[mj_computers * mj_discard_slots];
    int32_t com_score[mj_computers];
    int32_t com_kaze[mj_computers];
    int32_t com_pre_te[mj_computers * mj_hand_slots];
    int32_t com_naki_flag[mj_computers * mj_hand_slots];
    int32_t com_naki_flag2[mj_computers * mj_hand_slots];
    int32_t com_is_reach[mj_computers];
    int32_t com_reach_cyokugo[mj_computers];
    int32_t com_id[mj_computers];
    int32_t com_lvl[mj_computers];
    int32_t com_tuyosa[mj_computers];
    int32_t com_luck[mj_computers];
    int32_t com_unluck[mj_computers];
    int32_t ply_luck_seed[mj_computers];
    int32_t ply_unluck_seed[mj_computers];
    int32_t o_is_tumo_not_wait;
    int32_t o_is_quit;
    int32_t o_winner;
    int32_t o_is_tenho;
    int32_t o_is_haitei;
    int32_t o_is_tumo;
    int32_t o_is_kan_cyokugo;
    int32_t o_is_kandora_akero;
    int32_t last_sute;
    int32_t last_sute_pl;
    // Imported only: the rule switches and mode flags.
    int32_t kuitan;
    int32_t tumopin;
    int32_t uradora;
    int32_t kandora;
    int32_t akau;
    int32_t dobon;
    int32_t tonnan;
    int32_t syairi;
    int32_t oyanagare;
    int32_t con_en;  // nonzero: the five rule switches above apply
    int32_t in_suv;  // the alternative mode
    // Exported only: the result of the last yaku export.
    int32_t yaku_no[mj_yaku_slots];
    int32_t yaku_han[mj_yaku_slots];
    int32_t yaku_fu_total;
    int32_t yaku_han_total;
    int32_t yaku_man_total;
    int32_t yaku_score;
    int32_t yaku_score_ko;
    int32_t yaku_score_oya;
    int32_t yaku_is_tumo;
    int32_t yaku_is_reach;
    int32_t yaku_my_kaze;
    // Held by the module, never exchanged.
    mahjong_wall wall;
    hand_eval_context eval;
};

// The state the built-ins work on.
extern mahjong_state mahjong_game;

// A fresh state as at program start: everything 0, the dora lists -1 followed by zeros.
void mahjong_state_init(mahjong_state& st);

// The three arrays of one player's hand. The player must be valid (0 to 3).
struct hand_ref {
    int32_t* tiles;
    int32_t* melds;
    int32_t* claimed;
};
constexpr bool player_is_valid(int32_t p) { return p >= 0 && p <= mj_human; }
constexpr bool computer_is_valid(int32_t c) { return c >= 0 && c < mj_computers; }
hand_ref player_hand(mahjong_state& st, int32_t player);
// The player's 40 discards.
int32_t* player_discards(mahjong_state& st, int32_t player);
// The number of discards before the first -1 (at most 40).
int32_t discard_count(const int32_t* discards);
// The number of leading hand slots with a nonzero meld flag.
int32_t leading_melded(const int32_t* melds);
// 2, 3 or 4 players; anything else is a mode the tables do not cover.
constexpr bool mode_is_valid(int32_t mode) { return mode >= 2 && mode <= 4; }
