// Hand evaluation: the winning forms, the splits of a hand into a pair and four sets, fu, yaku, han and
// the score in units of 100 points, and the waits of a 13-tile hand.
//
// The context (mahjong_state::eval) names the judged player; its hand, meld flags and claimed flags are
// that player's arrays in the state. The last evaluation stays in the context until the next one.
#pragma once
#include <cstdint>

#include "mahjong/mahjong_state.h"

// Yaku numbers: the index into yaku_name_table (what @M_yaku_no#@GLOBAL carries).
enum yaku_number : int32_t {
    yaku_other = 0, yaku_tenho = 1, yaku_chiho = 2, yaku_renho = 3, yaku_chuuren = 4, yaku_ryuuiisou = 5,
    yaku_daisharin = 6, yaku_tsuuiisou = 7, yaku_daisangen = 8, yaku_hyakuman = 9, yaku_suukantsu = 10,
    yaku_suurenkou = 11, yaku_chinroutou = 12, yaku_daisuushii = 13, yaku_shousuushii = 14,
    yaku_suuankou_tanki = 15, yaku_suuankou = 16, yaku_kokushi = 17, yaku_chinitsu = 18, yaku_honitsu = 19,
    yaku_honroutou = 20, yaku_ryanpeikou = 21, yaku_junchan = 22, yaku_sankantsu = 23, yaku_shousangen = 24,
    yaku_sanankou = 25, yaku_sanrenkou = 26, yaku_toitoi = 27, yaku_chiitoitsu = 28, yaku_ittsu = 29,
    yaku_sanshoku_doukou = 30, yaku_sanshoku = 31, yaku_chanta = 32, yaku_double_reach = 33, yaku_haitei = 34,
    yaku_rinshan = 35, yaku_tanyao = 36, yaku_pinfu = 37, yaku_iipeikou = 38, yaku_reach = 39, yaku_ippatsu = 40,
    yaku_tsumo = 41, yaku_double_east = 42, yaku_east = 46, yaku_haku = 50, yaku_hatsu = 51, yaku_chun = 52,
    yaku_dora2 = 53, yaku_dora3 = 54, yaku_dora4 = 55, yaku_dora_many = 60, yaku_dora = 61, yaku_yakuhai = 62,
};
constexpr int yaku_name_count = 63;
// 63 Shift-JIS names and an empty end entry.
extern const char* const yaku_name_table[yaku_name_count + 1];

// Fills the context for player 0 to 3 from the state (winds, reach, flags, dora lists under the rule
// switches) and evaluates. The score in units of 100, 0 when the hand is no win or has no yaku (also for
// an invalid player).
int32_t mahjong_player_evaluate(mahjong_state& st, int32_t player);
// The evaluation of the context as it stands; same result.
int32_t mahjong_evaluate(mahjong_state& st);
// The waits of the context's hand with slot 13 left out: writes the context's wait list and returns the
// number of waits.
int32_t mahjong_tenpai_waits(mahjong_state& st);
// Points the context at the player's arrays and runs the tenpai test (0 for an invalid player).
int32_t mahjong_player_tenpai(mahjong_state& st, int32_t player);
// The wait list of the last tenpai test: kinds, -1 after the last.
inline const int32_t* mahjong_eval_waits(const mahjong_state& st) { return st.eval.waits; }
// Form test of the context's hand: 3 thirteen orphans, 2 seven pairs, 1 standard, 0 none.
int32_t mahjong_eval_form(mahjong_state& st);
// Limit class 0 to 7 of the context's score.
int32_t mahjong_limit_class(const hand_eval_context& cx);
// The number of the first table name that is a prefix of the name; 0 when none is.
int32_t mahjong_yaku_number(const char* name);
