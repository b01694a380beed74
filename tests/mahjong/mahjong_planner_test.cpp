// The hand planner and the character patterns. Generator values after random_seed(12345), with their
// remainders where the traces below use them:
//   v0 7584, v1 19164, v2 25795 (% 40 = 35, % 2 = 1, % 13 = 3), v3 22125 (% 40 = 5, % 3 = 0, % 2 = 1),
//   v4 5828 (% 30 = 8, % 3 = 2, % 40 = 28), v5 23405 (% 30 = 5, % 40 = 5), v6 27477 (% 30 = 27),
//   v7 5413 (% 30 = 13), v8 29072 (% 30 = 2)
#include <algorithm>
#include <map>
#include <vector>

#include "mahjong/mahjong_internal.h"
#include "mahjong/mahjong_planner.h"
#include "mahjong/mahjong_wall.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

std::vector<int32_t> arr(const int32_t* a, int n = 14) { return std::vector<int32_t>(a, a + n); }

uint32_t advance(uint32_t s, int k) {
    while (k-- > 0) s = s * 214013u + 2531011u;
    return s;
}

class planner_test : public mahjong_test {
protected:
    void SetUp() override {
        mahjong_test::SetUp();
        st.maj_mode = 2;
    }
};

TEST_F(planner_test, code_76_traced_by_hand) {
    st.com_lvl[0] = 76;
    mahjong_com_plan_hands(st, 0);
    // v0 key, v1 progress 0 + 4. P(0): 35. T:white: white has only 2 left for nine tries, then v3: 5.
    // S(0): v4 8 is no start, v5 5, v6 27, v7 13.
    EXPECT_EQ(arr(st.com_end), (std::vector<int32_t>{35, 35, 5, 5, 5, 5, 6, 7, 27, 28, 29, 13, 14, 15}));
    EXPECT_EQ(arr(st.com_endnaki), (std::vector<int32_t>{0, 0, 4, 4, 4, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(st.com_do_reach[0], 1);
    EXPECT_EQ(st.com_do_naki[0], 0);
    EXPECT_EQ(st.com_te_susunda[0], 4);
    EXPECT_EQ(st.com_yuusen, 0);
    EXPECT_EQ(st.com_is_tenpai[0], 0);
    EXPECT_EQ(random_state(), advance(12345, 8));
}

TEST_F(planner_test, priority_reservations_hide_the_plan_from_plain_draws) {
    mahjong_wall_fill(st);
    random_seed(12345);
    st.com_lvl[0] = 76;
    mahjong_com_plan_hands(st, 0);
    EXPECT_EQ(mahjong_wall_count_all(st.wall, 5), 4);
    EXPECT_EQ(mahjong_wall_count_unreserved(st.wall, 5), 0);
    EXPECT_EQ(mahjong_wall_count_unreserved(st.wall, 35), 2);
    EXPECT_EQ(mahjong_wall_count_unreserved(st.wall, 6), 3);
    int drawn = 0;
    for (int32_t t; (t = mahjong_wall_draw_next(st.wall)) != list_end; ++drawn) ASSERT_NE(t / 10, 5);
    EXPECT_EQ(drawn, 136 - 14);
}

TEST_F(planner_test, code_59_is_thirteen_orphans_with_progress_12) {
    st.com_lvl[0] = 59;
    mahjong_com_plan_hands(st, 4);
    // The extra tile is orphan number v2 % 13 = 3: circles 9.
    EXPECT_EQ(arr(st.com_end), (std::vector<int32_t>{1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37, 19}));
    EXPECT_EQ(arr(st.com_endnaki), std::vector<int32_t>(14, 0));
    EXPECT_EQ(st.com_do_reach[0], 0);
    EXPECT_EQ(st.com_do_naki[0], 0);
    EXPECT_EQ(st.com_te_susunda[0], 12);
}

TEST_F(planner_test, code_89_as_the_priority_computer) {
    st.com_lvl[0] = 89;
    mahjong_com_plan_hands(st, 0);
    // v2 odd: dragons. s = v3 % 3 + 2 = 2 (characters); the pair dragon is v4 % 3 = 2 (red).
    // T(2): v5 % 40 = 5. S(2): 27 and 13 are not characters, v8 % 30 = 2 is.
    EXPECT_EQ(arr(st.com_end), (std::vector<int32_t>{35, 35, 35, 36, 36, 36, 37, 37, 5, 5, 5, 2, 3, 4}));
    EXPECT_EQ(arr(st.com_endnaki), (std::vector<int32_t>{4, 4, 4, 4, 4, 4, 0, 0, 4, 4, 4, 1, 2, 3}));
    EXPECT_EQ(st.com_do_reach[0], 0);
    EXPECT_EQ(st.com_do_naki[0], 1);
}

TEST_F(planner_test, planning_order_by_strength_keys) {
    st.maj_mode = 4;
    for (int i = 0; i < 3; ++i) st.com_lvl[i] = 76;
    // Keys v0 % 4 = 0, v1 % 4 = 0, v2 % 4 = 3: computer 2 first, then 0 before 1.
    mahjong_com_plan_hands(st, 0);
    EXPECT_EQ(st.com_yuusen, 2);

    // Strength 1 draws the keys as random(8): seed 1 gives 41 % 8 = 1, 18467 % 8 = 3, 6334 % 8 = 6.
    random_seed(1);
    st.com_tuyosa[0] = 1, st.com_tuyosa[1] = 1, st.com_tuyosa[2] = 1;
    mahjong_com_plan_hands(st, 0);
    EXPECT_EQ(st.com_yuusen, 2);
    random_seed(12345);  // keys 7584 % 8 = 0, 19164 % 8 = 4, 25795 % 8 = 3
    mahjong_com_plan_hands(st, 0);
    EXPECT_EQ(st.com_yuusen, 1);
}

TEST_F(planner_test, equal_keys_keep_index_order) {
    st.maj_mode = 3;
    st.com_lvl[0] = st.com_lvl[1] = 76;
    // Keys 0 and 0: computer 0 is the priority one.
    mahjong_com_plan_hands(st, 0);
    EXPECT_EQ(st.com_yuusen, 0);
}

TEST_F(planner_test, progress_counter) {
    // Three players: the keys take v0 and v1, computer 0 comes first; v2 % 3 = 1.
    st.maj_mode = 3;
    st.com_lvl[0] = st.com_lvl[1] = 76;
    for (int32_t nanido : {0, 1, 2, 3, 4}) {
        random_seed(12345);
        mahjong_com_plan_hands(st, nanido);
        static constexpr int32_t add[5] = {0, 1, 2, 3, 5};
        EXPECT_EQ(st.com_te_susunda[0], add[nanido] + 4 + 1) << nanido;
    }
    // Out-of-range difficulty counts as the nearest one.
    random_seed(12345);
    mahjong_com_plan_hands(st, 9);
    EXPECT_EQ(st.com_te_susunda[0], 10);
    // Alternative mode, two players: v1 % 3 = 0, so v2 % 3 + 5 = 6.
    st.maj_mode = 2;
    st.in_suv = 1;
    random_seed(12345);
    mahjong_com_plan_hands(st, 0);
    EXPECT_EQ(st.com_te_susunda[0], 6);
}

TEST_F(planner_test, three_player_plan_that_cannot_finish_takes_the_fixed_plan) {
    st.maj_mode = 3;
    st.com_lvl[0] = st.com_lvl[1] = 58;
    // Keys 0, 0: computer 0 first. v3 odd: shape M, whose three-colour sequences need characters 2-8.
    mahjong_com_plan_hands(st, 0);
    EXPECT_EQ(arr(st.com_end), (std::vector<int32_t>{22, 22, 12, 13, 14, 15, 16, 17, 23, 24, 25, 26, 27, 28}));
    EXPECT_EQ(arr(st.com_endnaki), (std::vector<int32_t>{0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(st.com_do_reach[0], 0);
    EXPECT_EQ(st.com_do_naki[0], 1);
}

TEST_F(planner_test, circles_one_triplet_without_stock_fails_the_plan) {
    mahjong_hand_plan plan{};
    for (int32_t k = 0; k < 40; ++k) plan.stock[k] = kind_is_real(k) ? 4 : 0;
    std::fill(plan.kinds, plan.kinds + 14, -1);
    plan_builder b{plan, false, 0, true};
    plan.stock[11] = 2;
    plan_T_11(b);
    EXPECT_TRUE(plan.failed);
    EXPECT_EQ(plan.count, 0);
}

TEST_F(planner_test, free_three_colour_sequences_ignore_stock) {
    mahjong_hand_plan plan{};
    for (int32_t k = 0; k < 40; ++k) plan.stock[k] = kind_is_real(k) && !(k >= 2 && k <= 8) ? 4 : 0;
    std::fill(plan.kinds, plan.kinds + 14, -1);
    plan_builder b{plan, true, 0, true};
    shape_F(b);
    ASSERT_FALSE(plan.failed);
    ASSERT_EQ(plan.count, 14);
    // The first sequence is in characters, which a three-player wall does not have.
    EXPECT_LE(plan.kinds[0], 7);
    EXPECT_LT(plan.stock[plan.kinds[1]], 0);
    // Such a target is never available.
    std::copy(plan.kinds, plan.kinds + 14, st.com_end);
    st.maj_mode = 3;
    mahjong_wall_fill_3p(st);
    EXPECT_EQ(mahjong_com_target_available(st, 0), 0);
}

TEST_F(planner_test, code_125_draws_one_unused_value_first) {
    // The same composition built by hand from the state after the key, the progress and one more draw.
    st.com_lvl[0] = 125;
    mahjong_com_plan_hands(st, 0);
    std::vector<int32_t> planned = arr(st.com_end);

    random_seed(advance(12345, 3));
    mahjong_hand_plan plan{};
    for (int32_t k = 0; k < 40; ++k) plan.stock[k] = kind_is_real(k) ? 4 : 0;
    std::fill(plan.kinds, plan.kinds + 14, -1);
    plan_builder b{plan, false, st.com_kaze[0], true};
    plan_P(b, 6), plan_S(b, 6), plan_S(b, 6), plan_T(b, 8), plan_T(b, 8);
    EXPECT_EQ(planned, arr(plan.kinds));
    EXPECT_EQ(st.com_do_naki[0], 1);
    EXPECT_EQ(st.com_do_reach[0], 0);
}

// Checks that a plan is fourteen tiles in well-formed groups, no kind more than four times.
void expect_well_formed(const int32_t* kinds, const int32_t* roles, int32_t code) {
    SCOPED_TRACE(testing::Message() << "code " << code);
    std::map<int32_t, int> per_kind;
    int zeros = 0;
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(kind_is_real(kinds[i])) << i;
        ++per_kind[kinds[i]];
        if (roles[i] == 0) ++zeros;
        if (roles[i] == 1) {
            ASSERT_LE(i, 11);
            EXPECT_EQ(roles[i + 1], 2);
            EXPECT_EQ(roles[i + 2], 3);
            EXPECT_EQ(kinds[i + 1], kinds[i] + 1);
            EXPECT_EQ(kinds[i + 2], kinds[i] + 2);
        }
        if (roles[i] == 4 && (i == 0 || roles[i - 1] != 4 || kinds[i - 1] != kinds[i])) {
            ASSERT_LE(i, 11);
            EXPECT_EQ(kinds[i + 1], kinds[i]);
            EXPECT_EQ(kinds[i + 2], kinds[i]);
        }
    }
    EXPECT_TRUE(zeros == 2 || zeros == 14) << zeros;
    for (auto [k, n] : per_kind) EXPECT_LE(n, 4) << "kind " << k;
}

TEST_F(planner_test, every_character_code_plans_fourteen_tiles_in_every_mode) {
    const std::vector<int32_t> fixed_plan{22, 22, 12, 13, 14, 15, 16, 17, 23, 24, 25, 26, 27, 28};
    for (int32_t mode : {2, 3, 4}) {
        for (int32_t code = 0; code < 170; ++code) {
            for (uint32_t seed : {1u, 99u, 4242u}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " seed " << seed);
                mahjong_state_init(st);
                st.maj_mode = mode;
                for (int i = 0; i < 3; ++i) st.com_lvl[i] = code;
                random_seed(seed);
                mahjong_com_plan_hands(st, 2);
                for (int c = 0; c < mode - 1; ++c) {
                    const int32_t* kinds = st.com_end + c * 14;
                    const int32_t* roles = st.com_endnaki + c * 14;
                    bool free_sequences = std::any_of(kinds, kinds + 14, [](int32_t k) { return k >= 2 && k <= 8; });
                    if (mode == 3 && free_sequences) continue;  // shape F's sequences take no stock
                    expect_well_formed(kinds, roles, code);
                    if (code == 102) {
                        EXPECT_EQ(std::count(kinds, kinds + 14, 35), 0);
                    }
                    // With 2 or 4 players only code 61 can need the fixed plan (a pair of circles 1
                    // before its circles-1 triplet); these seeds never make it.
                    if (mode != 3) {
                        EXPECT_NE(arr(kinds), fixed_plan) << "code " << code;
                    }
                }
            }
        }
    }
}

TEST_F(planner_test, three_players_never_plan_a_north_triplet_or_pair) {
    st.maj_mode = 3;
    for (uint32_t seed = 1; seed < 200; ++seed) {
        // Code 7 plans four triplets (or a general shape) from T and P steps only.
        st.com_lvl[0] = st.com_lvl[1] = 7;
        random_seed(seed);
        mahjong_com_plan_hands(st, 0);
        for (int i = 0; i < 28; ++i) ASSERT_NE(st.com_end[i], 34) << seed;
    }
}

TEST_F(planner_test, seven_pairs_never_repeat_a_kind) {
    for (uint32_t seed = 1; seed < 200; ++seed) {
        mahjong_hand_plan plan{};
        for (int32_t k = 0; k < 40; ++k) plan.stock[k] = kind_is_real(k) ? 4 : 0;
        std::fill(plan.kinds, plan.kinds + 14, -1);
        plan_builder b{plan, false, 0, true};
        random_seed(seed);
        shape_G(b);
        ASSERT_EQ(plan.count, 14);
        for (int i = 0; i < 14; i += 2) {
            EXPECT_EQ(plan.kinds[i], plan.kinds[i + 1]);
            EXPECT_EQ(std::count(plan.kinds, plan.kinds + 14, plan.kinds[i]), 2) << seed;
        }
    }
}

TEST_F(planner_test, flag_zero_code_uses_its_own_pattern_about_half_the_time) {
    // Code 27 is thirteen orphans when its own pattern is used; no general shape plans fourteen singles.
    int own = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        st.com_lvl[0] = 27;
        random_seed(seed);
        mahjong_com_plan_hands(st, 0);
        if (arr(st.com_endnaki) == std::vector<int32_t>(14, 0)) ++own;
    }
    EXPECT_GT(own, 140);
    EXPECT_LT(own, 260);
}

TEST_F(planner_test, code_89_differs_for_the_other_computers) {
    st.maj_mode = 3;
    int priority_dragons = 0;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        st.com_lvl[0] = st.com_lvl[1] = 89;
        random_seed(seed);
        mahjong_com_plan_hands(st, 0);
        int32_t other = 1 - st.com_yuusen;
        const int32_t* kinds = st.com_end + other * 14;
        const int32_t* roles = st.com_endnaki + other * 14;
        // As code 82: shape Q or B, reach tendency 0, never a dragon triplet.
        EXPECT_EQ(st.com_do_reach[other], 0) << seed;
        for (int i = 0; i < 14; ++i) EXPECT_FALSE(roles[i] == 4 && kinds[i] >= 35) << seed;
        const int32_t* mine = st.com_end + st.com_yuusen * 14;
        if (std::count(mine, mine + 14, 35) == 3 || std::count(mine, mine + 14, 36) == 3) ++priority_dragons;
    }
    EXPECT_GT(priority_dragons, 20);
}

TEST_F(planner_test, character_flags) {
    EXPECT_EQ(mahjong_character_flag(35), 1);
    EXPECT_EQ(mahjong_character_flag(36), 0);
    EXPECT_EQ(mahjong_character_flag(159), 1);
    EXPECT_EQ(mahjong_character_flag(160), 0);
    EXPECT_EQ(mahjong_character_flag(-1), 0);
    EXPECT_EQ(mahjong_character_flag(1000), 0);
}

}  // namespace
