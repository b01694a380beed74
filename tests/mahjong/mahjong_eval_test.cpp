// Hand evaluation: splits, fu, yaku, han and scores of hands worked out by hand.
#include <cstring>
#include <string>

#include "mahjong/mahjong_eval.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

// Checks the evaluation of hands directly on the state st, without the script layer. A table of
// hands drives the main test: each row is copied into a fresh state, evaluated, and compared with
// the score, fu, han, payments and yaku list left in st.eval. The other tests cover what an
// evaluation leaves behind when it fails, the waits of 13 tiles, the form of a complete hand,
// limit classes and yaku numbers. Results stay in st.eval between calls, so several tests evaluate
// twice in a row to see what survives.
struct yaku_line {
    const char* name;
    int32_t han;
};

// One row of the table. The defaults describe a non-dealer winning on a discard with four players,
// so a row names just what differs. Designated initializers must follow the order of declaration,
// which fixes the order of the fields here.
struct eval_case {
    const char* what;
    // Mostly bare kinds, with a full tile number where the copy matters: 150 is the red five,
    // which a plain 15 would not say.
    std::initializer_list<int32_t> hand;
    // Meld flags for the slots from 0 on: 1, 2, 3 for a called sequence, 4, 4, 4 for a called
    // triplet and -1, -1, -1 for a closed kan. The kan takes three slots, so the hand still has 14
    // entries.
    std::initializer_list<int32_t> melds;
    // Context.
    int32_t tumo = 0, seat = 1, prevailing = 0, reach = 0, after_reach = 0, first_turn = 0, last_tile = 0;
    // The switches after con_en matter when con_en is 1. With con_en 0 an open タンヤオ counts
    // although kuitan is 0, and ura-dora count although uradora is 0.
    int32_t mode = 4, con_en = 0, kuitan = 0, tumopin = 0, uradora = 0, kandora = 0, akau = 0;
    // Indicators as full tile numbers; the dora is the kind that follows. Indicators 10, 11 and 12
    // all point to kind 2, so a hand with three 2s has 9 dora.
    std::initializer_list<int32_t> dora = {};
    // Indicators 320 to 322 point to kind 33. Three of those add 9 to the 9 above, and the 18 are
    // capped at 13. If only the first indicator of each list counts, the sum is 3 + 3 = 6.
    std::initializer_list<int32_t> ura = {};
    // Expected.
    int32_t score = 0, fu = 0, han = 0, pay_1 = 0, pay_2 = 0;
    // Listed in the order in which the evaluation enters them, with han adding up to the field
    // above. A yakuman counts as 100 and a double one as 200.
    std::initializer_list<yaku_line> yaku = {};
};

// Man 1-9 are kinds 1-9, pin 11-19, sou 21-29, winds 31-34, dragons 35-37; slot 13 is the winning tile.
const eval_case cases[] = {
    {.what = "pinfu on a discard: 30 fu, 1 han",
     .hand = {1, 2, 3, 6, 7, 12, 12, 14, 15, 16, 27, 28, 29, 8},
     .melds = {},
     .score = 10, .fu = 30, .han = 1, .pay_1 = 5, .pay_2 = 3,
     .yaku = {{"平和", 1}}},
    {.what = "pinfu self-drawn keeps 20 fu with the default rules",
     .hand = {1, 2, 3, 6, 7, 12, 12, 14, 15, 16, 27, 28, 29, 8},
     .melds = {},
     .tumo = 1,
     .score = 13, .fu = 20, .han = 2, .pay_1 = 7, .pay_2 = 4,
     .yaku = {{"平和", 1}, {"自摸", 1}}},
    {.what = "no self-drawn pinfu under the rule switches: 22 fu rounds to 30",
     .hand = {1, 2, 3, 6, 7, 12, 12, 14, 15, 16, 27, 28, 29, 8},
     .melds = {},
     .tumo = 1, .con_en = 1,
     .score = 10, .fu = 30, .han = 1, .pay_1 = 5, .pay_2 = 3,
     .yaku = {{"自摸", 1}}},
    {.what = "open hand with 20 fu and one yaku of 1 han is scored with 30 fu",
     .hand = {2, 3, 4, 6, 7, 13, 14, 15, 24, 25, 26, 28, 28, 5},
     .melds = {1, 2, 3},
     .score = 10, .fu = 30, .han = 1, .pay_1 = 5, .pay_2 = 3,
     .yaku = {{"タンヤオ", 1}}},
    {.what = "5 han 30 fu, non-dealer",
     .hand = {2, 2, 3, 3, 4, 4, 15, 16, 17, 23, 24, 26, 26, 25},
     .melds = {},
     .reach = 1, .dora = {240},
     .score = 80, .fu = 30, .han = 5, .pay_1 = 40, .pay_2 = 20,
     .yaku = {{"立直", 1}, {"平和", 1}, {"一盃口", 1}, {"タンヤオ", 1}, {"ドラ", 1}}},
    {.what = "5 han 30 fu, dealer",
     .hand = {2, 2, 3, 3, 4, 4, 15, 16, 17, 23, 24, 26, 26, 25},
     .melds = {},
     .seat = 0, .reach = 1, .dora = {240},
     .score = 120, .fu = 30, .han = 5, .pay_1 = 40, .pay_2 = 40,
     .yaku = {{"立直", 1}, {"平和", 1}, {"一盃口", 1}, {"タンヤオ", 1}, {"ドラ", 1}}},
    {.what = "four concealed triplets, one completed by a discard: 三暗刻 and 対々和",
     .hand = {2, 2, 2, 16, 16, 16, 24, 24, 24, 33, 33, 37, 37, 37},
     .melds = {},
     .score = 80, .fu = 50, .han = 5, .pay_1 = 40, .pay_2 = 20,
     .yaku = {{"三暗刻", 2}, {"対々和", 2}, {"中", 1}}},
    {.what = "the same hand self-drawn is 四暗刻",
     .hand = {2, 2, 2, 16, 16, 16, 24, 24, 24, 33, 33, 37, 37, 37},
     .melds = {},
     .tumo = 1,
     .score = 320, .fu = 50, .han = 100, .pay_1 = 160, .pay_2 = 80,
     .yaku = {{"四暗刻", 100}}},
    {.what = "四暗刻単騎 is a double limit",
     .hand = {2, 2, 2, 16, 16, 16, 24, 24, 24, 37, 37, 37, 33, 33},
     .melds = {},
     .score = 640, .fu = 60, .han = 200, .pay_1 = 320, .pay_2 = 160,
     .yaku = {{"四暗刻単騎", 200}}},
    {.what = "大四喜",
     .hand = {5, 5, 31, 31, 31, 32, 32, 32, 33, 33, 33, 34, 34, 34},
     .melds = {},
     .score = 640, .fu = 60, .han = 200, .pay_1 = 320, .pay_2 = 160,
     .yaku = {{"大四喜", 200}}},
    {.what = "seven pairs: 25 fu",
     .hand = {1, 1, 4, 4, 12, 12, 18, 18, 23, 23, 31, 31, 36, 36},
     .melds = {},
     .score = 16, .fu = 25, .han = 2, .pay_1 = 8, .pay_2 = 4,
     .yaku = {{"七対子", 2}}},
    {.what = "seven pairs on the first turn gets no first-turn yaku",
     .hand = {1, 1, 4, 4, 12, 12, 18, 18, 23, 23, 31, 31, 36, 36},
     .melds = {},
     .tumo = 1, .seat = 0, .first_turn = 1,
     .score = 48, .fu = 25, .han = 3, .pay_1 = 16, .pay_2 = 16,
     .yaku = {{"七対子", 2}, {"自摸", 1}}},
    {.what = "a standard hand self-drawn on the first turn: 天和 for the dealer",
     .hand = {1, 2, 3, 6, 7, 12, 12, 14, 15, 16, 27, 28, 29, 8},
     .melds = {},
     .tumo = 1, .seat = 0, .first_turn = 1,
     .score = 480, .fu = 30, .han = 100, .pay_1 = 160, .pay_2 = 160,
     .yaku = {{"天和", 100}}},
    {.what = "first turn, non-dealer, discard: 人和",
     .hand = {1, 2, 3, 6, 7, 12, 12, 14, 15, 16, 27, 28, 29, 8},
     .melds = {},
     .seat = 2, .first_turn = 1,
     .score = 320, .fu = 30, .han = 100, .pay_1 = 160, .pay_2 = 80,
     .yaku = {{"人和", 100}}},
    {.what = "大車輪: three splits, the yakuman one is kept, no seven-pairs record",
     .hand = {12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18},
     .melds = {},
     .score = 320, .fu = 30, .han = 100, .pay_1 = 160, .pay_2 = 80,
     .yaku = {{"大車輪", 100}}},
    {.what = "the first split has no yaku, the second has 三色同順",
     .hand = {12, 13, 14, 2, 2, 3, 3, 4, 4, 5, 22, 23, 24, 5},
     .melds = {1, 2, 3},
     .con_en = 1,
     .score = 10, .fu = 30, .han = 1, .pay_1 = 5, .pay_2 = 3,
     .yaku = {{"三色同順", 1}}},
    {.what = "混老頭 takes the place that チャンタ left",
     .hand = {1, 1, 1, 9, 9, 9, 11, 11, 11, 31, 31, 35, 35, 35},
     .melds = {},
     .score = 120, .fu = 70, .han = 7, .pay_1 = 60, .pay_2 = 30,
     .yaku = {{"三暗刻", 2}, {"対々和", 2}, {"混老頭", 2}, {"白", 1}}},
    {.what = "a ninth entry folds into the eighth as その他",
     .hand = {2, 2, 3, 3, 4, 4, 12, 13, 14, 22, 23, 26, 26, 24},
     .melds = {},
     .tumo = 1, .reach = 1, .after_reach = 1, .last_tile = 1, .dora = {10},
     .score = 240, .fu = 20, .han = 11, .pay_1 = 120, .pay_2 = 60,
     .yaku = {{"立直", 1}, {"一発", 1}, {"平和", 1}, {"三色同順", 2}, {"一盃口", 1}, {"タンヤオ", 1},
              {"ハイテイ", 1}, {"その他", 3}}},
    {.what = "nine dora: one ドラ爆 entry of 9 han",
     .hand = {2, 2, 2, 9, 9, 13, 14, 15, 26, 27, 33, 33, 33, 28},
     .melds = {},
     .reach = 1, .dora = {10, 11, 12},
     .score = 160, .fu = 50, .han = 10, .pay_1 = 80, .pay_2 = 40,
     .yaku = {{"立直", 1}, {"ドラ爆", 9}}},
    {.what = "only the first dora and ura-dora indicator count without kandora",
     .hand = {2, 2, 2, 9, 9, 13, 14, 15, 26, 27, 33, 33, 33, 28},
     .melds = {},
     .reach = 1, .con_en = 1, .uradora = 1, .dora = {10, 11, 12}, .ura = {320, 321, 322},
     .score = 120, .fu = 50, .han = 7, .pay_1 = 60, .pay_2 = 30,
     .yaku = {{"立直", 1}, {"ドラ爆", 6}}},
    {.what = "every indicator counts by default, capped at 13",
     .hand = {2, 2, 2, 9, 9, 13, 14, 15, 26, 27, 33, 33, 33, 28},
     .melds = {},
     .reach = 1, .dora = {10, 11, 12}, .ura = {320, 321, 322},
     .score = 320, .fu = 50, .han = 14, .pay_1 = 160, .pay_2 = 80,
     .yaku = {{"立直", 1}, {"ドラ爆", 13}}},
    {.what = "ura-dora are ignored when uradora is off",
     .hand = {2, 2, 2, 9, 9, 13, 14, 15, 26, 27, 33, 33, 33, 28},
     .melds = {},
     .reach = 1, .con_en = 1, .kandora = 1, .dora = {10}, .ura = {320},
     .score = 80, .fu = 50, .han = 4, .pay_1 = 40, .pay_2 = 20,
     .yaku = {{"立直", 1}, {"ドラ３", 3}}},
    {.what = "thirteen orphans: no dora",
     .hand = {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37, 37},
     .melds = {},
     .dora = {360},
     .score = 320, .fu = 30, .han = 100, .pay_1 = 160, .pay_2 = 80,
     .yaku = {{"国士無双", 100}}},
    {.what = "九連宝燈",
     .hand = {1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 5},
     .melds = {},
     .score = 320, .fu = 50, .han = 100, .pay_1 = 160, .pay_2 = 80,
     .yaku = {{"九連宝燈", 100}}},
    {.what = "百万石 reaches 100 only with the closed kan's extra count",
     .hand = {9, 9, 9, 3, 3, 3, 7, 7, 7, 8, 8, 8, 8, 9},
     .melds = {-1, -1, -1},
     .score = 320, .fu = 80, .han = 100, .pay_1 = 160, .pay_2 = 80,
     .yaku = {{"百万石", 100}}},
    {.what = "a closed kan of white: 32 fu for the kan, 62 rounds to 70",
     .hand = {35, 35, 35, 1, 2, 3, 9, 9, 17, 18, 19, 24, 25, 26},
     .melds = {-1, -1, -1},
     .score = 23, .fu = 70, .han = 1, .pay_1 = 12, .pay_2 = 6,
     .yaku = {{"白", 1}}},
    {.what = "three consecutive triplets are read as triplets",
     .hand = {1, 1, 1, 2, 2, 2, 3, 3, 3, 14, 15, 27, 27, 16},
     .melds = {},
     .score = 80, .fu = 50, .han = 4, .pay_1 = 40, .pay_2 = 20,
     .yaku = {{"三連刻", 2}, {"三暗刻", 2}}},
    {.what = "red five counts with two players",
     .hand = {1, 2, 3, 6, 7, 12, 12, 14, 150, 16, 27, 28, 29, 8},
     .melds = {},
     .mode = 2,
     .score = 20, .fu = 30, .han = 2, .pay_1 = 10, .pay_2 = 5,
     .yaku = {{"平和", 1}, {"ドラ", 1}}},
    {.what = "red five does not count with four players and default rules",
     .hand = {1, 2, 3, 6, 7, 12, 12, 14, 150, 16, 27, 28, 29, 8},
     .melds = {},
     .score = 10, .fu = 30, .han = 1, .pay_1 = 5, .pay_2 = 3,
     .yaku = {{"平和", 1}}},
    {.what = "red five counts with akau",
     .hand = {1, 2, 3, 6, 7, 12, 12, 14, 150, 16, 27, 28, 29, 8},
     .melds = {},
     .con_en = 1, .kandora = 1, .akau = 1,
     .score = 20, .fu = 30, .han = 2, .pay_1 = 10, .pay_2 = 5,
     .yaku = {{"平和", 1}, {"ドラ", 1}}},
    {.what = "prevailing and seat wind triplets: 東 then 南",
     .hand = {31, 31, 31, 1, 2, 3, 9, 9, 13, 14, 15, 32, 32, 32},
     .melds = {4, 4, 4},
     .score = 20, .fu = 30, .han = 2, .pay_1 = 10, .pay_2 = 5,
     .yaku = {{"東", 1}, {"南", 1}}},
    {.what = "seat wind equal to the prevailing wind: ダブ東",
     .hand = {31, 31, 31, 1, 2, 3, 9, 9, 13, 14, 15, 32, 32, 32},
     .melds = {4, 4, 4},
     .seat = 0,
     .score = 29, .fu = 30, .han = 2, .pay_1 = 10, .pay_2 = 10,
     .yaku = {{"ダブ東", 2}}},
};

class eval_table : public mahjong_test {};

// Every row is independent of the one before it. The checks do not stop at the first difference,
// so one run shows all rows that disagree.
TEST_F(eval_table, hands_score_as_worked_out) {
    for (const eval_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come first: it clears the previous row's results, which would otherwise remain if
        // a hand had no winning form.
        mahjong_state_init(st);
        set_hand(st, mj_human, c.hand, c.melds);
        st.o_is_tumo = c.tumo;
        st.my_kaze = c.seat;
        st.ba_kaze = c.prevailing;
        st.my_is_reach = c.reach;
        st.my_reach_cyokugo = c.after_reach;
        st.o_is_tenho = c.first_turn;
        st.o_is_haitei = c.last_tile;
        st.maj_mode = c.mode;
        st.con_en = c.con_en;
        st.kuitan = c.kuitan;
        st.tumopin = c.tumopin;
        st.uradora = c.uradora;
        st.kandora = c.kandora;
        st.akau = c.akau;
        int i = 0;
        for (int32_t d : c.dora) st.dora[i++] = d;
        // The end mark goes right behind the copied indicators, so a row without dora gets it in
        // element 0 and has an empty list.
        st.dora[i] = list_end;
        i = 0;
        for (int32_t d : c.ura) st.dora_ura[i++] = d;
        st.dora_ura[i] = list_end;

        // The returned value and the stored score are compared separately, because the two differ
        // when there is no winning form.
        EXPECT_EQ(mahjong_player_evaluate(st, mj_human), c.score);
        const hand_eval_context& cx = st.eval;
        EXPECT_EQ(cx.score, c.score);
        EXPECT_EQ(cx.fu, c.fu);
        EXPECT_EQ(cx.han, c.han);
        EXPECT_EQ(cx.pay_1, c.pay_1);
        EXPECT_EQ(cx.pay_2, c.pay_2);
        int n = 0;
        for (const yaku_line& y : c.yaku) {
            // Fatal, so that a row with too many expected entries cannot index beyond the list.
            ASSERT_LT(n, mj_yaku_slots);
            EXPECT_STREQ(cx.yaku[n].name, y.name) << "entry " << n;
            EXPECT_EQ(cx.yaku[n].han, y.han) << "entry " << n;
            ++n;
        }
        // Goes on from the last expected entry: the rest of the list must have empty names, so an
        // extra yaku is noticed too.
        for (; n < mj_yaku_slots; ++n) EXPECT_STREQ(cx.yaku[n].name, "") << "entry " << n;
    }
}

class eval_test : public mahjong_test {};

// A complete hand that earns no yaku resets the numbers to 0 but does not touch the list. Code
// that reads the names must look at the score first.
TEST_F(eval_test, winning_form_without_yaku_clears_results_but_keeps_the_yaku_list) {
    set_hand(st, mj_human, {1, 2, 3, 6, 7, 12, 12, 14, 15, 16, 27, 28, 29, 8});
    // Fills the results with values other than 0, so that the clearing can be seen. Fatal, as the
    // rest would prove nothing without it.
    ASSERT_EQ(mahjong_player_evaluate(st, mj_human), 10);
    // Open tanyao is no yaku with the rule switches on and kuitan off.
    set_hand(st, mj_human, {2, 3, 4, 6, 7, 13, 14, 15, 24, 25, 26, 28, 28, 5}, {1, 2, 3});
    st.con_en = 1;
    EXPECT_EQ(mahjong_player_evaluate(st, mj_human), 0);
    EXPECT_EQ(st.eval.score, 0);
    EXPECT_EQ(st.eval.fu, 0);
    EXPECT_EQ(st.eval.han, 0);
    EXPECT_EQ(st.eval.pay_1, 0);
    EXPECT_EQ(st.eval.pay_2, 0);
    // Still the entry of the first hand.
    EXPECT_STREQ(st.eval.yaku[0].name, "平和");
}

// The counterpart of the test above: if the tiles do not form a hand at all, the evaluation
// returns 0 and leaves every result as it was. Only the return value belongs to the current hand
// then.
TEST_F(eval_test, no_winning_form_leaves_the_previous_results) {
    set_hand(st, mj_human, {1, 2, 3, 6, 7, 12, 12, 14, 15, 16, 27, 28, 29, 8});
    ASSERT_EQ(mahjong_player_evaluate(st, mj_human), 10);
    // A 4 in place of the 3 breaks the first sequence, and no other split makes up for it.
    set_hand(st, mj_human, {1, 2, 4, 6, 7, 12, 12, 14, 15, 16, 27, 28, 29, 8});
    EXPECT_EQ(mahjong_player_evaluate(st, mj_human), 0);
    // These are the values of the first hand.
    EXPECT_EQ(st.eval.score, 10);
    EXPECT_EQ(st.eval.fu, 30);
    EXPECT_EQ(st.eval.han, 1);
}

// For players 0 to 2 the context comes from the arrays indexed by player, and not from the human's
// single fields.
TEST_F(eval_test, computer_context_uses_its_own_wind_and_reach) {
    set_hand(st, 1, {2, 2, 3, 3, 4, 4, 15, 16, 17, 23, 24, 26, 26, 25});
    st.com_kaze[1] = 0;
    // The value 2 stands for a double reach, which is worth 2 han instead of 1.
    st.com_is_reach[1] = 2;
    st.com_reach_cyokugo[1] = 1;
    // ダブル立直 2, 一発 1, 平和 1, 一盃口 1, タンヤオ 1: 6 han for the dealer.
    EXPECT_EQ(mahjong_player_evaluate(st, 1), 180);
    EXPECT_STREQ(st.eval.yaku[0].name, "ダブル立直");
    EXPECT_STREQ(st.eval.yaku[1].name, "一発");
    // 180 is paid in three equal parts, so both payments are 60 for a dealer.
    EXPECT_EQ(st.eval.pay_1, 60);
    EXPECT_EQ(st.eval.pay_2, 60);
}

// Players run from 0 to 3. Numbers next to that range and further out yield 0 instead of indexing
// the arrays.
TEST_F(eval_test, invalid_player_scores_nothing) {
    EXPECT_EQ(mahjong_player_evaluate(st, 4), 0);
    EXPECT_EQ(mahjong_player_evaluate(st, -1), 0);
    EXPECT_EQ(mahjong_player_tenpai(st, 7), 0);
}

// Tile numbers, meld flags, indicators and winds all end up as indices or in comparisons, so each
// is given values outside its range.
TEST_F(eval_test, garbage_tiles_never_index_outside_the_tables) {
    set_hand(st, mj_human, {-5, 399, 398, 2147483647, -2147483647 - 1, 380, 381, 382, 390, 391, 392, 0, 1, 2});
    EXPECT_EQ(mahjong_player_evaluate(st, mj_human), 0);
    // Fourteen tiles of one kind with mixed meld flags cannot occur in play. No result is expected
    // of the two calls; they only have to return.
    set_hand(st, mj_human, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 4, 5, -1, 1, 4, 5, -1, 1, 4, 5, -1, 1, 4});
    mahjong_player_evaluate(st, mj_human);
    mahjong_player_tenpai(st, mj_human);
    st.dora[0] = -7;
    st.dora[1] = 99999;
    st.dora[2] = list_end;
    // Winds that match no tile. With valid ones, the triplets of 31 and 32 would be yaku, as in
    // the table; here neither counts, so the complete hand has no yaku and scores 0.
    st.my_kaze = 17;
    st.ba_kaze = -3;
    set_hand(st, mj_human, {31, 31, 31, 1, 2, 3, 9, 9, 13, 14, 15, 32, 32, 32}, {4, 4, 4});
    EXPECT_EQ(mahjong_player_evaluate(st, mj_human), 0);
}

// Thirteen tiles and the kinds that complete them, in ascending order, because the list is
// compared as a whole.
struct tenpai_case {
    const char* what;
    std::initializer_list<int32_t> hand;
    std::vector<int32_t> waits;
};

// A wait is a kind that would complete the hand as slot 13. With 13 and 14 in hand, for example,
// 12 and 15 do so.
TEST_F(eval_test, tenpai_waits) {
    const tenpai_case cases[] = {
        {"open-ended wait", {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11, 13, 14}, {12, 15}},
        {"nine gates waits on all nine", {1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"thirteen-sided orphans", {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37},
         {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37}},
        {"a kind held four times is never a wait", {1, 1, 1, 1, 5, 5, 5, 12, 13, 14, 22, 23, 24}, {}},
        {"seven pairs single wait", {1, 1, 4, 4, 12, 12, 18, 18, 23, 23, 31, 31, 36}, {36}},
    };
    for (const tenpai_case& c : cases) {
        SCOPED_TRACE(c.what);
        set_hand(st, mj_human, c.hand);
        // Slot 13 is ignored and restored.
        st.my_pre_te[13] = 222;
        EXPECT_EQ(mahjong_player_tenpai(st, mj_human), int32_t(c.waits.size()));
        // The list belongs to the tenpai call just made, so it is read after it. The longest one,
        // 13 kinds for the orphans, still fits in the 14 hand slots.
        EXPECT_EQ(until_end(mahjong_eval_waits(st), mj_hand_slots), c.waits);
        EXPECT_EQ(st.my_pre_te[13], 222);
    }
}

// The forms are numbered 3 for thirteen orphans, 2 for seven pairs, 1 for four sets and a pair,
// and 0 for none. No yaku is needed for a form.
TEST_F(eval_test, form_test) {
    set_hand(st, mj_human, {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37, 37});
    EXPECT_EQ(mahjong_eval_form(st), 3);
    set_hand(st, mj_human, {1, 1, 4, 4, 12, 12, 18, 18, 23, 23, 31, 31, 36, 36});
    EXPECT_EQ(mahjong_eval_form(st), 2);
    set_hand(st, mj_human, {1, 2, 3, 6, 7, 12, 12, 14, 15, 16, 27, 28, 29, 8});
    EXPECT_EQ(mahjong_eval_form(st), 1);
    // Replacing the winning 8 with a 9 leaves 6 and 7 without their third tile.
    set_hand(st, mj_human, {1, 2, 3, 6, 7, 12, 12, 14, 15, 16, 27, 28, 29, 9});
    EXPECT_EQ(mahjong_eval_form(st), 0);
    // Honours never form sequences, and four of an honour is no set.
    set_hand(st, mj_human, {1, 1, 31, 31, 31, 31, 5, 6, 7, 12, 13, 14, 32, 33});
    EXPECT_EQ(mahjong_eval_form(st), 0);
}

// Tests both sides of the boundaries by writing score and seat straight into the results, without
// evaluating a hand. Amounts for a dealer are one and a half times those of a non-dealer: class 1
// starts at 120 instead of 80, class 5 at 480 instead of 320 and class 7 at 1440 instead of 960.
TEST_F(eval_test, limit_class_edges) {
    struct {
        int32_t seat, score, expected;
    } cases[] = {{1, 79, 0},  {1, 80, 1},  {1, 119, 1}, {1, 120, 2}, {1, 160, 3}, {1, 240, 4}, {1, 320, 5},
                 {1, 640, 6}, {1, 959, 6}, {1, 960, 7}, {0, 119, 0}, {0, 120, 1}, {0, 480, 5}, {0, 1440, 7}};
    for (auto c : cases) {
        // Needed in each row: 119 is class 1 for a non-dealer but still class 0 for a dealer.
        st.eval.seat_wind = c.seat;
        st.eval.score = c.score;
        EXPECT_EQ(mahjong_limit_class(st.eval), c.expected) << c.seat << " " << c.score;
    }
}

// Some names begin with another name, such as 四暗刻単騎 with 四暗刻. The longer one has the smaller
// number, so a search by prefix in table order meets it first; changing that order would hide it
// behind the shorter name.
TEST_F(eval_test, yaku_number_by_prefix) {
    EXPECT_EQ(mahjong_yaku_number("四暗刻単騎"), 15);
    EXPECT_EQ(mahjong_yaku_number("四暗刻"), 16);
    EXPECT_EQ(mahjong_yaku_number("ドラドラ"), 53);
    EXPECT_EQ(mahjong_yaku_number("ドラ"), 61);
    // ドラ爆 at 60 precedes ドラ at 61 for the same reason.
    EXPECT_EQ(mahjong_yaku_number("ドラ爆"), 60);
    EXPECT_EQ(mahjong_yaku_number("ダブル立直"), 33);
    EXPECT_EQ(mahjong_yaku_number("立直"), 39);
    EXPECT_EQ(mahjong_yaku_number("中"), 52);
    // 0 is a real entry, その他, and also the answer for an unknown text, so a caller cannot tell the
    // two apart by the number.
    EXPECT_EQ(mahjong_yaku_number("その他"), 0);
    EXPECT_EQ(mahjong_yaku_number("役牌"), 62);
    EXPECT_EQ(mahjong_yaku_number("not a yaku"), 0);
    EXPECT_EQ(mahjong_yaku_number(""), 0);
    // Every table name finds itself.
    for (int i = 0; i < yaku_name_count; ++i) EXPECT_EQ(mahjong_yaku_number(yaku_name_table[i]), i) << i;
}

}  // namespace
