// The wall: builds, draws, put-backs, reservations, luck draws, dora picks and exhaustive draws.
// Generator values quoted in comments are the first draws after random_seed(12345): 7584, 19164,
// 25795, 22125, 5828, ...
#include <algorithm>
#include <cstring>
#include <vector>

#include "mahjong/mahjong_eval.h"
#include "mahjong/mahjong_wall.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

// A small wall laid out by hand: the tiles from slot 0, counts to match, nothing drawn.
void make_wall(mahjong_wall& w, std::initializer_list<int32_t> tiles, std::initializer_list<int> reserved = {}) {
    // Everything is cleared first, because st.wall may still hold an earlier layout. Slots past
    // the given tiles stay list_end.
    std::fill(w.tiles, w.tiles + mj_wall_slots, list_end);
    std::fill(w.reserved, w.reserved + mj_wall_slots, uint8_t(0));
    std::fill(w.count_all, w.count_all + mj_kinds, 0);
    std::fill(w.count_unreserved, w.count_unreserved + mj_kinds, 0);
    int n = 0;
    for (int32_t t : tiles) w.tiles[n++] = t;
    int i = 0;
    for (int r : reserved) w.reserved[i++] = uint8_t(r);
    // Counting waits until the flags are set, since a reserved tile belongs in count_all but not
    // in count_unreserved. A shorter reserved list leaves the remaining tiles unreserved.
    for (int s = 0; s < n; ++s) {
        ++w.count_all[tile_kind(w.tiles[s])];
        if (!w.reserved[s]) ++w.count_unreserved[tile_kind(w.tiles[s])];
    }
    w.size = n;
    w.draw_index = 0;
}

// Empties the wall of its unreserved tiles, in draw order. Reserved tiles stay live, so the wall
// need not be exhausted afterwards.
std::vector<int32_t> draw_all(mahjong_wall& w) {
    std::vector<int32_t> v;
    for (int32_t t; (t = mahjong_wall_draw_next(w)) != list_end;) v.push_back(t);
    return v;
}

// The generator state after k further draws from s.
uint32_t advance(uint32_t s, int k) {
    while (k-- > 0) s = s * 214013u + 2531011u;
    // Comparing this with random_state() fixes how many generator calls a function made, whatever
    // range each value was reduced to. The unsigned arithmetic wraps modulo 2^32, as the
    // generator's state does.
    return s;
}

class wall_test : public mahjong_test {};

TEST_F(wall_test, four_player_wall_holds_every_tile_once) {
    mahjong_wall_fill(st);
    // 34 kinds with four copies each. The 70 below equals 136 - 14 - 4 x 13.
    EXPECT_EQ(st.wall.size, 136);
    EXPECT_EQ(st.pi_tumo_nokori, 70);
    std::vector<int32_t> tiles(st.wall.tiles, st.wall.tiles + 136);
    // The wall is shuffled, so it is sorted before comparing; the expected list is already
    // ascending because kinds and copies are appended in order.
    std::sort(tiles.begin(), tiles.end());
    std::vector<int32_t> expected;
    for (int32_t k = 1; k < 40; ++k)
        if (kind_is_real(k))
            for (int c = 0; c < 4; ++c) expected.push_back(k * 10 + c);
    EXPECT_EQ(tiles, expected);
    for (int s = 136; s < mj_wall_slots; ++s) EXPECT_EQ(st.wall.tiles[s], -1);
    for (int32_t k = 0; k < 40; ++k) EXPECT_EQ(st.wall.count_all[k], kind_is_real(k) ? 4 : 0) << k;

    st.maj_mode = 2;
    mahjong_wall_fill(st);
    // Two players use the same 136 tiles but get a draw count of 40, which is not what is left
    // after 14 tiles and two hands of 13.
    EXPECT_EQ(st.pi_tumo_nokori, 40);
}

TEST_F(wall_test, three_player_wall_has_no_characters_two_to_eight) {
    st.maj_mode = 3;
    mahjong_wall_fill_3p(st);
    // Seven kinds are missing, so 27 x 4 = 108 tiles, and 108 - 14 - 3 x 13 gives the 55 draws
    // below.
    EXPECT_EQ(st.wall.size, 108);
    EXPECT_EQ(st.pi_tumo_nokori, 55);
    for (int s = 0; s < 108; ++s) {
        int32_t k = st.wall.tiles[s] / 10;
        EXPECT_TRUE(kind_is_real(k) && !(k >= 2 && k <= 8)) << st.wall.tiles[s];
    }
    EXPECT_EQ(st.wall.count_all[1], 4);
    EXPECT_EQ(st.wall.count_all[5], 0);
    EXPECT_EQ(st.wall.tiles[108], -1);
}

// The first tiles of seeded walls, computed from the build rule (tiles in kind order, then two passes
// swapping slot j with slot random(size)) by a separate calculator.
TEST_F(wall_test, seeded_walls_draw_in_the_shuffled_order) {
    random_seed(1);
    mahjong_wall_fill(st);
    std::vector<int32_t> first;
    for (int i = 0; i < 14; ++i) first.push_back(mahjong_wall_draw_next(st.wall));
    EXPECT_EQ(first, (std::vector<int32_t>{153, 21, 63, 342, 253, 242, 322, 193, 313, 140, 243, 233, 131, 20}));
    // Plain draws use no generator values, so this is the state the fill itself left behind. It
    // changes if a shuffle pass makes one call more or less.
    EXPECT_EQ(random_state(), 4013692625u);

    random_seed(777);
    st.maj_mode = 3;
    mahjong_wall_fill_3p(st);
    first.clear();
    for (int i = 0; i < 14; ++i) first.push_back(mahjong_wall_draw_next(st.wall));
    EXPECT_EQ(first, (std::vector<int32_t>{230, 352, 90, 331, 310, 242, 131, 341, 243, 361, 270, 360, 262, 193}));
    EXPECT_EQ(random_state(), 1018555393u);
}

TEST_F(wall_test, draw_next_never_returns_a_reserved_tile) {
    // The reserved 10 is at the draw index when the first draw comes. Each draw hands out the next
    // unreserved tile and leaves 10 among the live slots, so it ends up in slot 3.
    make_wall(st.wall, {10, 20, 30, 40}, {1, 0, 0, 0});
    EXPECT_EQ(draw_all(st.wall), (std::vector<int32_t>{20, 30, 40}));
    // The reserved tile moved along and is still live.
    EXPECT_EQ(st.wall.draw_index, 3);
    EXPECT_EQ(st.wall.tiles[3], 10);
    EXPECT_EQ(st.wall.reserved[3], 1);
    // A reservation hides the tile from plain draws but not from the total, so the two counts
    // differ by one here.
    EXPECT_EQ(mahjong_wall_count_all(st.wall, 1), 1);
    EXPECT_EQ(mahjong_wall_count_unreserved(st.wall, 1), 0);
    // One tile is still live, but it is reserved, so a plain draw reports the wall as empty.
    EXPECT_EQ(mahjong_wall_draw_next(st.wall), -1);
}

TEST_F(wall_test, exhausted_wall_draws_minus_one_and_changes_nothing) {
    make_wall(st.wall, {10, 20});
    draw_all(st.wall);
    mahjong_wall before = st.wall;
    EXPECT_EQ(mahjong_wall_draw_next(st.wall), -1);
    EXPECT_EQ(mahjong_wall_take_kind(st.wall, 1), -1);
    EXPECT_EQ(mahjong_wall_reserve_kind(st.wall, 2), -1);
    // The comparison covers tiles, flags, counts and draw index together, so a failed call may not
    // even reorder the slots.
    EXPECT_EQ(std::memcmp(&before, &st.wall, sizeof before), 0);
    // A wall that was never built has no live tiles.
    mahjong_state_init(st);
    EXPECT_EQ(mahjong_wall_draw_next(st.wall), -1);
    EXPECT_EQ(mahjong_wall_take_kind(st.wall, 5), -1);
    // Nothing has been drawn, so there is no freed slot for the tile to return to.
    EXPECT_FALSE(mahjong_wall_put_back(st.wall, 50));
}

TEST_F(wall_test, take_kind_prefers_reserved_tiles_from_the_back) {
    make_wall(st.wall, {30, 20, 31, 40, 32}, {0, 0, 1, 0, 0});
    // 32 lies further back, but 31 is reserved and reserved tiles go first. The unreserved count
    // therefore stays at 2 while the total drops from 3 to 2.
    EXPECT_EQ(mahjong_wall_take_kind(st.wall, 3), 31);
    EXPECT_EQ(mahjong_wall_count_all(st.wall, 3), 2);
    EXPECT_EQ(mahjong_wall_count_unreserved(st.wall, 3), 2);
    // Slot 2 took the tile of the draw-index slot.
    EXPECT_EQ(st.wall.tiles[2], 30);
    EXPECT_EQ(st.wall.draw_index, 1);
    // With no reserved copy left, the search runs from the back: 32 in slot 4 comes before 30,
    // which now sits in slot 2. Slot 4 then receives the 20 from the draw-index slot, which is why
    // 40 is drawn before 20 at the end.
    EXPECT_EQ(mahjong_wall_take_kind(st.wall, 3), 32);
    EXPECT_EQ(mahjong_wall_take_kind(st.wall, 3), 30);
    EXPECT_EQ(mahjong_wall_count_all(st.wall, 3), 0);
    EXPECT_EQ(mahjong_wall_count_unreserved(st.wall, 3), 0);
    int32_t di = st.wall.draw_index;
    EXPECT_EQ(mahjong_wall_take_kind(st.wall, 3), -1);
    EXPECT_EQ(st.wall.draw_index, di);
    EXPECT_EQ(draw_all(st.wall), (std::vector<int32_t>{40, 20}));
    // Kinds that no tile has.
    EXPECT_EQ(mahjong_wall_take_kind(st.wall, 0), -1);
    EXPECT_EQ(mahjong_wall_take_kind(st.wall, 38), -1);
    EXPECT_EQ(mahjong_wall_take_kind(st.wall, -4), -1);
}

TEST_F(wall_test, take_unreserved_kind_leaves_reserved_tiles) {
    make_wall(st.wall, {30, 31}, {0, 1});
    EXPECT_EQ(mahjong_wall_take_unreserved_kind(st.wall, 3), 30);
    // 31 is still live, but its reservation rules it out here; the plain take on the next line
    // does get it.
    EXPECT_EQ(mahjong_wall_take_unreserved_kind(st.wall, 3), -1);
    EXPECT_EQ(mahjong_wall_take_kind(st.wall, 3), 31);
}

TEST_F(wall_test, reserve_kind_reserves_from_the_back) {
    make_wall(st.wall, {30, 31, 32, 20});
    // Slot 3 holds another kind, so slot 2 is the rearmost match. Reserving leaves the tile in the
    // wall: the total stays at 3 while the unreserved count falls with each call.
    EXPECT_EQ(mahjong_wall_reserve_kind(st.wall, 3), 32);
    EXPECT_EQ(mahjong_wall_reserve_kind(st.wall, 3), 31);
    EXPECT_EQ(mahjong_wall_count_unreserved(st.wall, 3), 1);
    EXPECT_EQ(mahjong_wall_count_all(st.wall, 3), 3);
    EXPECT_EQ(mahjong_wall_reserve_kind(st.wall, 3), 30);
    EXPECT_EQ(mahjong_wall_reserve_kind(st.wall, 3), -1);
    EXPECT_EQ(draw_all(st.wall), (std::vector<int32_t>{20}));
}

TEST_F(wall_test, put_back_goes_to_a_random_live_slot) {
    make_wall(st.wall, {10, 20, 30, 40, 50, 60});
    // Three draws put the index at 3. Each put-back lowers it by one and picks among the live
    // slots including the one just freed: four slots for the first, five for the second.
    for (int i = 0; i < 3; ++i) mahjong_wall_draw_next(st.wall);
    // 7584 % 4 = 0: the returned tile is the next one to be drawn.
    EXPECT_TRUE(mahjong_wall_put_back(st.wall, 20));
    // 19164 % 5 = 4: the last live slot takes 10, its tile moves to the draw index.
    EXPECT_TRUE(mahjong_wall_put_back(st.wall, 10));
    EXPECT_EQ(st.wall.draw_index, 1);
    EXPECT_EQ(mahjong_wall_count_all(st.wall, 1), 1);
    EXPECT_EQ(mahjong_wall_count_unreserved(st.wall, 2), 1);
    // After the first put-back the live slots read 20, 40, 50, 60. The second writes 10 over 60
    // and moves 60 to the front.
    EXPECT_EQ(draw_all(st.wall), (std::vector<int32_t>{60, 20, 40, 50, 10}));
}

TEST_F(wall_test, put_back_refuses_what_it_cannot_take) {
    make_wall(st.wall, {10, 20});
    uint32_t seed = random_state();
    EXPECT_FALSE(mahjong_wall_put_back(st.wall, 20));  // nothing drawn yet
    mahjong_wall_draw_next(st.wall);
    // 600 is the filler used for empty hand slots, -1 is the list end, and 385 has kind 38, which
    // no tile has.
    EXPECT_FALSE(mahjong_wall_put_back(st.wall, 600));
    EXPECT_FALSE(mahjong_wall_put_back(st.wall, -1));
    EXPECT_FALSE(mahjong_wall_put_back(st.wall, 385));
    // A refusal must come before the slot is chosen, otherwise a rejected tile would shift the
    // later random results.
    EXPECT_EQ(random_state(), seed);
    EXPECT_EQ(st.wall.draw_index, 1);
}

TEST_F(wall_test, target_available_counts_every_unmelded_planned_slot) {
    make_wall(st.wall, {10, 11, 12, 20, 21, 30});
    int32_t* plan = st.com_end + 14;  // computer 1
    // Kind 1 has three live tiles, so a plan made entirely of it depends on how many slots are
    // already melded.
    for (int j = 0; j < 14; ++j) plan[j] = 1;
    // Slots 3 to 13 are melded, so only three kind-1 tiles are needed.
    for (int j = 3; j < 14; ++j) st.com_naki_flag[14 + j] = 4;
    EXPECT_EQ(mahjong_com_target_available(st, 1), 1);
    // Slot 3 now needs a tile too: four of kind 1 against three in the wall.
    st.com_naki_flag[14 + 3] = 0;
    EXPECT_EQ(mahjong_com_target_available(st, 1), 0);
    // Needs are counted per kind, so three of kind 1 and one of kind 3 can be met.
    plan[3] = 3;
    EXPECT_EQ(mahjong_com_target_available(st, 1), 1);
    plan[3] = -1;  // a plan that was never made
    EXPECT_EQ(mahjong_com_target_available(st, 1), 0);
    // Computers are numbered 0 to 2; index 3 is the human, who has no plan.
    EXPECT_EQ(mahjong_com_target_available(st, 3), 0);
}

// --- Luck draws.

// Tenpai on circles 2 and 5: 1-9 man, pair of circles 1, circles 3-4. Self-drawn it scores 52
// (平和, 一気通貫, 自摸: 4 han at 20 fu for a non-dealer).
void tenpai_hand(mahjong_state& st, int32_t player) { set_hand(st, player, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11, 13, 14}); }

TEST_F(wall_test, human_draw_without_luck_is_the_next_tile) {
    make_wall(st.wall, {310, 20});
    uint32_t seed = random_state();
    // Both 310 and 20 are live, so taking the first shows that no candidates were compared.
    EXPECT_EQ(mahjong_my_draw_pick(st), 310);
    // Two draws of the generator decided it: no luck, no bad luck.
    EXPECT_EQ(random_state(), advance(seed, 2));
}

TEST_F(wall_test, best_of_five_takes_the_winning_tile) {
    tenpai_hand(st, mj_human);
    // The score of 52 counts 自摸 as one of its four han, so the hand has to be evaluated as
    // self-drawn.
    st.o_is_tumo = 1;
    st.my_luck = 115;  // 4 x 115 = 460: always lucky
    // The five candidates are 310, 20, 120, 360 and 370. Kind 12 completes 13-14, and the other
    // four go back.
    make_wall(st.wall, {310, 20, 120, 360, 370, 330, 340, 350});
    uint32_t seed = random_state();
    EXPECT_EQ(mahjong_my_draw_pick(st), 120);
    // The luck test, then four put-backs.
    EXPECT_EQ(random_state(), advance(seed, 5));
    // Five draws less four put-backs: the wall has lost exactly one tile.
    EXPECT_EQ(st.wall.draw_index, 1);
    EXPECT_EQ(mahjong_wall_count_all(st.wall, 31), 1);
    EXPECT_EQ(mahjong_wall_count_all(st.wall, 12), 0);
    // The candidates are tried in the hand's fourteenth slot, which must be blank again because
    // the caller only receives the tile.
    EXPECT_EQ(st.my_pre_te[13], 600);
    // The evaluation left behind belongs to the chosen tile, although 360 and 370 were drawn after
    // it.
    EXPECT_EQ(st.eval.score, 52);
}

TEST_F(wall_test, worst_of_five_when_every_candidate_wins_still_hands_out_the_first) {
    tenpai_hand(st, mj_human);
    st.o_is_tumo = 1;
    st.my_unluck = 115;
    // Kinds 12 and 15 both complete the hand, so the first five tiles offer no losing choice. 310
    // in the sixth slot is not among them.
    make_wall(st.wall, {120, 121, 150, 122, 152, 310});
    uint32_t seed = random_state();
    EXPECT_EQ(mahjong_my_draw_pick(st), 120);
    // The luck test that fails, the bad-luck test that succeeds, and four put-backs.
    EXPECT_EQ(random_state(), advance(seed, 6));
}

TEST_F(wall_test, computer_that_is_not_ready_keeps_the_lowest_rated_of_four) {
    for (int j = 0; j < 14; ++j) st.com_end[j] = 1;
    st.com_sute[0] = list_end;
    make_wall(st.wall, {10, 20, 310, 360, 11, 12, 13, 21});
    // Ratings 57, 30, 0 and 1, plus 7584 % 4 = 0, 19164 % 4 = 0, 25795 % 4 = 3, 22125 % 4 = 1.
    uint32_t seed = random_state();
    // The random part decides it: 310 rates 0 + 3 = 3 and 360 rates 1 + 1 = 2, while 10 and 20
    // stay at 57 and 30.
    EXPECT_EQ(mahjong_com_draw_pick(st, 0), 360);
    // One call for each of the four ratings, then three put-backs.
    EXPECT_EQ(random_state(), advance(seed, 7));
    EXPECT_EQ(st.wall.draw_index, 1);
}

TEST_F(wall_test, recent_discards_raise_a_computers_rating) {
    for (int j = 0; j < 14; ++j) st.com_end[j] = 1;
    // Five discards: only the last three count. Three whites make white rate 15 x 3 + 1 = 46.
    int32_t sute[] = {360, 360, 350, 351, 352, -1};
    // The two 360 discards are older than the last three, so they add nothing to the rating of
    // kind 36.
    std::copy(std::begin(sute), std::end(sute), st.com_sute);
    make_wall(st.wall, {350, 360, 353, 361, 11, 12});
    // 350: 46 + 0, 360: 1 + 0, 353: 46 + 3, 361: 1 + 1.
    EXPECT_EQ(mahjong_com_draw_pick(st, 0), 360);
}

TEST_F(wall_test, ready_computer_with_luck_keeps_the_best_scoring_candidate) {
    st.com_is_tenpai[0] = 1;
    st.com_luck[0] = 100;  // 4 x 100 = 400: never below random(400)
    // Wind 0 is the dealer; any other wind keeps this at the non-dealer score.
    st.com_kaze[0] = 1;
    st.o_is_tumo = 1;
    tenpai_hand(st, 0);
    // The ready hand is kept in com_end2. The current hand is then blanked, so a winning score is
    // possible only if the pick evaluates the copy.
    std::copy(st.com_pre_te, st.com_pre_te + 14, st.com_end2);
    for (int j = 0; j < 13; ++j) st.com_pre_te[j] = 600;
    make_wall(st.wall, {310, 120, 20, 150, 330});
    uint32_t seed = random_state();
    // 7584 % 400 = 384 > 0 makes the luck draw; 400 < 19164 % 400 is false: the candidates.
    EXPECT_EQ(mahjong_com_draw_pick(st, 0), 120);
    // Two luck calls and three put-backs, so four candidates were drawn and 330 was not.
    EXPECT_EQ(random_state(), advance(seed, 5));
    EXPECT_EQ(st.com_pre_te[13], 600);
    EXPECT_EQ(st.com_pre_te[0], 10);  // rebuilt from the ready copy
}

TEST_F(wall_test, ready_computer_without_a_scoring_candidate_draws_once_more) {
    st.com_is_tenpai[0] = 1;
    st.com_luck[0] = 100;
    tenpai_hand(st, 0);
    std::copy(st.com_pre_te, st.com_pre_te + 14, st.com_end2);
    // None of these honour tiles completes the hand, so no candidate scores.
    make_wall(st.wall, {310, 320, 330, 340, 350});
    uint32_t seed = random_state();
    int32_t t = mahjong_com_draw_pick(st, 0);
    // The four candidates return to random slots before the final draw, so the test accepts any of
    // the five tiles.
    EXPECT_TRUE(t == 310 || t == 320 || t == 330 || t == 340 || t == 350);
    // Two luck calls and four put-backs; the extra draw itself uses no generator value.
    EXPECT_EQ(random_state(), advance(seed, 6));
    EXPECT_EQ(st.wall.draw_index, 1);
}

// --- Dora indicators.

TEST_F(wall_test, dora_pick_without_a_steering_character_is_the_next_tile) {
    st.maj_mode = 3;
    make_wall(st.wall, {10, 40, 11});
    // The state is saved to show that, without a steering code, three players cost no generator
    // call at all.
    uint32_t seed = random_state();
    EXPECT_EQ(mahjong_pick_dora_indicator(st), 10);
    EXPECT_EQ(random_state(), seed);
}

TEST_F(wall_test, dora_pick_maximises_for_the_chosen_computer) {
    st.maj_mode = 3;
    st.com_lvl[0] = 73;  // four extra candidates, stop
    // An indicator points to the next kind, so 40 makes kind 5 the dora, and all fourteen planned
    // tiles count.
    for (int j = 0; j < 14; ++j) st.com_end[j] = 5;
    // Only 40 has value 14 (kind 4 + 1 = 5), every other tile 0.
    make_wall(st.wall, {10, 40, 11, 12, 13, 20, 21, 22});
    EXPECT_EQ(mahjong_pick_dora_indicator(st), 40);
    // Four of the five candidates went back, so the pick costs the wall one tile.
    EXPECT_EQ(st.wall.draw_index, 1);
}

TEST_F(wall_test, dora_pick_minimises_for_code_82) {
    st.maj_mode = 3;
    st.com_lvl[0] = 82;
    for (int j = 0; j < 14; ++j) st.com_end[j] = 5;
    make_wall(st.wall, {10, 40, 11, 12, 13, 20, 21, 22});
    // The same wall and plan as for code 73, but the 14 of tile 40 is now the worst value. The
    // others tie at 0 and the first one drawn wins.
    EXPECT_EQ(mahjong_pick_dora_indicator(st), 10);
}

TEST_F(wall_test, dora_pick_with_four_players_remembers_the_last_examined_computer) {
    // 7584 % 3 = 0: computers in order 0, 1, 2. Code 24 goes on, 41 goes on: computer 1 is chosen.
    st.com_lvl[0] = 24;
    st.com_lvl[1] = 41;
    for (int j = 0; j < 14; ++j) {
        // The plans differ so that the result shows whose was used: computer 0 would want an
        // indicator of kind 1, such as 10, and computer 1 wants 40.
        st.com_end[j] = 2;
        st.com_end[14 + j] = 5;
    }
    make_wall(st.wall, {10, 40, 11, 12, 13, 20, 21, 22});
    EXPECT_EQ(mahjong_pick_dora_indicator(st), 40);
}

// --- Exhaustive draws.

void not_tenpai(mahjong_state& st) { set_hand(st, mj_human, {1, 4, 7, 11, 14, 17, 21, 24, 27, 31, 32, 33, 35}); }

TEST_F(wall_test, exhaustive_draw_settlements) {
    // Winds are seat numbers with 0 as the dealer, and the result is 1 exactly when the dealer is
    // among the ready players. Scores move in units where 30 is the whole payment: with four
    // players, one ready player gets 30 and the others pay 10 each, two get 15 each, and three get
    // 10 each.
    struct settle_case {
        const char* what;
        int32_t mode, in_suv;
        int32_t com_ready[3];
        bool human_ready;
        int32_t com_wind[3], human_wind;
        int32_t com_after[3], human_after, result;
    };
    const settle_case cases[] = {
        {"4 players, 2 ready", 4, 0, {1, 0, 0}, true, {0, 1, 2}, 3, {265, 235, 235}, 265, 1},
        {"4 players, only the human ready", 4, 0, {0, 0, 0}, true, {1, 2, 3}, 0, {240, 240, 240}, 280, 1},
        {"4 players, 3 ready", 4, 0, {1, 1, 0}, true, {1, 2, 3}, 0, {260, 260, 220}, 260, 1},
        {"4 players, all ready: nothing changes", 4, 0, {1, 1, 1}, true, {1, 2, 3}, 0, {250, 250, 250}, 250, 1},
        {"4 players, nobody ready", 4, 0, {0, 0, 0}, false, {0, 1, 2}, 3, {250, 250, 250}, 250, 0},
        {"alternative mode: nobody receives", 4, 1, {1, 0, 0}, true, {1, 2, 3}, 0, {250, 235, 235}, 250, 1},
        {"ready players but no dealer among them", 4, 0, {1, 0, 0}, false, {1, 0, 2}, 3, {280, 240, 240}, 240, 0},
        {"3 players, 1 ready; computer 2 is not playing", 3, 0, {1, 0, 1}, false, {0, 1, 2}, 2, {280, 235, 250}, 235, 1},
        {"3 players, 2 ready", 3, 0, {0, 1, 0}, true, {0, 1, 2}, 2, {220, 265, 250}, 265, 0},
        {"2 players, 1 ready", 2, 0, {0, 1, 1}, true, {2, 1, 1}, 0, {235, 250, 250}, 265, 1},
    };
    for (const settle_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is shared by the whole loop, so each case starts from a fresh one.
        mahjong_state_init(st);
        st.maj_mode = c.mode;
        st.in_suv = c.in_suv;
        // The human's readiness is worked out from the hand, while the computers' comes from their
        // com_is_tenpai flags. That is why one side needs real tiles and the other does not.
        if (c.human_ready)
            tenpai_hand(st, mj_human);
        else
            not_tenpai(st);
        for (int i = 0; i < 3; ++i) {
            // Flags are also set for computers outside the chosen mode. Their expected 250 shows
            // that they neither receive a share nor change the others'.
            st.com_is_tenpai[i] = c.com_ready[i];
            st.com_kaze[i] = c.com_wind[i];
            st.com_score[i] = 250;
        }
        st.my_kaze = c.human_wind;
        st.my_score = 250;
        EXPECT_EQ(mahjong_settle_exhaustive_draw(st), c.result);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(st.com_score[i], c.com_after[i]) << "computer " << i;
        EXPECT_EQ(st.my_score, c.human_after);
    }
}

TEST_F(wall_test, settlement_with_an_unknown_mode_pays_nothing) {
    // No payment rule matches this mode, so a ready computer gains nothing and the result is 0.
    st.maj_mode = 7;
    st.com_is_tenpai[0] = 1;
    st.com_score[0] = 100;
    EXPECT_EQ(mahjong_settle_exhaustive_draw(st), 0);
    EXPECT_EQ(st.com_score[0], 100);
}

}  // namespace
