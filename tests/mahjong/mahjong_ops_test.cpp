// Game operations and computer decisions. Generator values after random_seed(12345): 7584, 19164,
// 25795, 22125; after random_seed(1): 41, 18467, 6334, 26500.
#include <algorithm>
#include <vector>

#include "mahjong/mahjong_eval.h"
#include "mahjong/mahjong_ops.h"
#include "mahjong/mahjong_wall.h"
#include "tests/mahjong/mahjong_fixture.h"

namespace {

// Builds a wall of exactly these tile codes, to be drawn from index 0. The per-kind counters must
// agree with the tile list, so each code raises both counts of its kind (code 31 counts for kind
// 3). Nothing is reserved, which makes the two counts equal. Slots behind the last tile hold the
// end mark. A tile code must be a real one: 600 would index the counters with 60.
void make_wall(mahjong_wall& w, std::initializer_list<int32_t> tiles) {
    std::fill(w.tiles, w.tiles + mj_wall_slots, list_end);
    std::fill(w.reserved, w.reserved + mj_wall_slots, uint8_t(0));
    std::fill(w.count_all, w.count_all + mj_kinds, 0);
    std::fill(w.count_unreserved, w.count_unreserved + mj_kinds, 0);
    int n = 0;
    for (int32_t t : tiles) {
        w.tiles[n++] = t;
        ++w.count_all[t / 10];
        ++w.count_unreserved[t / 10];
    }
    w.size = n;
    w.draw_index = 0;
}

// Copies n values into a vector so that EXPECT_EQ compares contents instead of addresses. The
// default of 14 is one whole hand; for computer c, pass a pointer moved on by c * 14.
std::vector<int32_t> arr(const int32_t* a, int n = 14) { return std::vector<int32_t>(a, a + n); }

// Gives the generator state after k more draws, wrapping at 32 bits. Comparing it with
// random_state() shows how many draws a decision used, which matters because an extra draw would
// shift every later random choice.
uint32_t advance(uint32_t s, int k) {
    while (k-- > 0) s = s * 214013u + 2531011u;
    return s;
}

class ops_test : public mahjong_test {};

TEST_F(ops_test, deal_gives_thirteen_sorted_tiles) {
    // Fourteen tiles for thirteen draws: the last one, 130, must stay in the wall, and slot 13 of
    // the hand stays empty (600).
    make_wall(st.wall, {310, 20, 10, 150, 90, 30, 40, 50, 60, 70, 80, 110, 120, 130});
    mahjong_deal_human(st);
    EXPECT_EQ(arr(st.my_pre_te), (std::vector<int32_t>{10, 20, 30, 40, 50, 60, 70, 80, 90, 110, 120, 150, 310, 600}));
    EXPECT_EQ(st.wall.draw_index, 13);
}

TEST_F(ops_test, sort_keeps_the_melds_in_front) {
    // The first three slots are flagged as a meld and stay 30, 10, 20, although they are out of
    // order. Sorting starts at slot 3, and the empty mark 600 ends up last because it is larger
    // than the tile codes here.
    int32_t tiles[14] = {30, 10, 20, 350, 110, 600, 40, 20, 90, 61, 60, 62, 210, 11};
    int32_t melds[14] = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    mahjong_sort_concealed(tiles, melds);
    EXPECT_EQ(arr(tiles), (std::vector<int32_t>{30, 10, 20, 11, 20, 40, 60, 61, 62, 90, 110, 210, 350, 600}));
    // Every slot flagged: nothing moves.
    int32_t all[14];
    std::fill(all, all + 14, 4);
    int32_t before[14];
    std::copy(tiles, tiles + 14, before);
    mahjong_sort_concealed(tiles, all);
    EXPECT_EQ(arr(tiles), arr(before));
}

TEST_F(ops_test, chi_puts_the_sequence_in_front_and_marks_the_claimed_tile) {
    // Thirteen tiles, since the claimed tile comes from outside the hand and fills the fourteenth
    // slot. The last argument is 1 in both calls of this test, while the claimed tile is the low
    // one here and the middle one below, so it does not say which tile was claimed.
    set_hand(st, mj_human, {2, 3, 11, 12, 13, 21, 22, 23, 31, 31, 31, 35, 35});
    mahjong_meld_chi(st, player_hand(st, mj_human), 10, 1);
    EXPECT_EQ(arr(st.my_pre_te),
              (std::vector<int32_t>{10, 20, 30, 110, 120, 130, 210, 220, 230, 310, 311, 312, 350, 351}));
    EXPECT_EQ(arr(st.my_naki_flag), (std::vector<int32_t>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(arr(st.my_naki_flag2), (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // The middle tile claimed, behind an existing meld.
    set_hand(st, mj_human, {11, 12, 13, 1, 3, 21, 22, 23, 31, 31, 31, 35, 35}, {1, 2, 3});
    mahjong_meld_chi(st, player_hand(st, mj_human), 22, 1);
    // The new meld goes to slots 3-5, behind the existing one, and its tiles stand in sequence
    // order. The claimed 22 is therefore at slot 4, and my_naki_flag2 marks that slot.
    EXPECT_EQ(arr(st.my_pre_te),
              (std::vector<int32_t>{110, 120, 130, 10, 22, 30, 210, 220, 230, 310, 311, 312, 350, 351}));
    EXPECT_EQ(arr(st.my_naki_flag, 6), (std::vector<int32_t>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(arr(st.my_naki_flag2, 6), (std::vector<int32_t>{0, 0, 0, 0, 1, 0}));
}

// The claimed tile's place in the meld shows who discarded it. With four players the human's place
// is 2 - discarder: computer 2 gives slot 0, computer 0 gives slot 2. The claimed tile trades
// places with the tile in that slot, so 50, 51, 52 becomes 52, 51, 50 for slot 0.
TEST_F(ops_test, pon_claimed_position_by_discarder) {
    struct pon_case {
        const char* what;
        int32_t mode, discarder;
        std::vector<int32_t> front;  // slots 0-2 after the pon
        std::vector<int32_t> claimed;
    };
    const pon_case cases[] = {
        {"4 players, discarder 1: middle", 4, 1, {50, 52, 51}, {0, 1, 0}},
        {"4 players, discarder 2: first", 4, 2, {52, 51, 50}, {1, 0, 0}},
        {"4 players, discarder 0: last", 4, 0, {50, 51, 52}, {0, 0, 1}},
        {"3 players, discarder computer 0: last", 3, 0, {50, 51, 52}, {0, 0, 1}},
        {"3 players, discarder computer 1: first", 3, 1, {52, 51, 50}, {1, 0, 0}},
        {"2 players: middle", 2, 0, {50, 52, 51}, {0, 1, 0}},
        {"4 players, the human's own discard: no position", 4, 3, {50, 51, 52}, {0, 0, 0}},
    };
    for (const pon_case& c : cases) {
        SCOPED_TRACE(c.what);
        st.maj_mode = c.mode;
        st.last_sute_pl = c.discarder;
        // Written again for every case, because the pon before it left melds and claimed marks in
        // the hand.
        set_hand(st, mj_human, {5, 5, 11, 12, 13, 21, 22, 23, 31, 31, 31, 35, 35});
        mahjong_meld_pon(st, player_hand(st, mj_human), 52);
        EXPECT_EQ(arr(st.my_pre_te, 3), c.front);
        EXPECT_EQ(arr(st.my_naki_flag2, 3), c.claimed);
        EXPECT_EQ(arr(st.my_naki_flag, 4), (std::vector<int32_t>{4, 4, 4, 0}));
        EXPECT_EQ(arr(st.my_pre_te + 3, 11),
                  (std::vector<int32_t>{110, 120, 130, 210, 220, 230, 310, 311, 312, 350, 351}));
    }
}

TEST_F(ops_test, closed_kan) {
    set_hand(st, mj_human, {5, 5, 5, 11, 12, 13, 21, 22, 23, 31, 31, 31, 35, 53});
    // The result is 1 for a closed kan and 0 for an open or added one. A kan keeps just three
    // slots, flagged -1 when closed and 5 when open. The fourth tile leaves the hand, so slot 13
    // becomes empty and can take the replacement tile.
    EXPECT_EQ(mahjong_meld_kan(st, player_hand(st, mj_human), 53), 1);
    EXPECT_EQ(arr(st.my_pre_te),
              (std::vector<int32_t>{50, 51, 52, 110, 120, 130, 210, 220, 230, 310, 311, 312, 350, 600}));
    EXPECT_EQ(arr(st.my_naki_flag, 4), (std::vector<int32_t>{-1, -1, -1, 0}));
    EXPECT_EQ(arr(st.my_naki_flag2), std::vector<int32_t>(14, 0));
    EXPECT_EQ(st.o_is_kan_cyokugo, 1);
    EXPECT_EQ(st.kan_kazu, 1);
}

TEST_F(ops_test, open_kan_on_a_discard) {
    st.last_sute_pl = 2;
    set_hand(st, mj_human, {11, 12, 13, 5, 5, 5, 21, 22, 23, 31, 31, 35, 35}, {1, 2, 3});
    EXPECT_EQ(mahjong_meld_kan(st, player_hand(st, mj_human), 53), 0);
    EXPECT_EQ(arr(st.my_pre_te),
              (std::vector<int32_t>{110, 120, 130, 50, 51, 52, 210, 220, 230, 310, 311, 350, 351, 600}));
    // The claimed 53 is the tile that is not stored, yet a claimed mark is still set. The mark
    // tells the discarder's position, not which of the stored tiles was claimed.
    EXPECT_EQ(arr(st.my_naki_flag, 7), (std::vector<int32_t>{1, 2, 3, 5, 5, 5, 0}));
    // 4 players: position 2 - discarder.
    EXPECT_EQ(arr(st.my_naki_flag2, 6), (std::vector<int32_t>{0, 0, 0, 1, 0, 0}));
}

TEST_F(ops_test, added_kan_keeps_the_pon_in_place) {
    st.last_sute_pl = 1;
    set_hand(st, mj_human, {5, 5, 11, 12, 13, 21, 22, 23, 31, 31, 31, 35, 35});
    mahjong_meld_pon(st, player_hand(st, mj_human), 52);
    // Stands in for a discard and a draw: the two whites in slots 12 and 13 are replaced by 352
    // and the fourth tile of the pon.
    st.my_pre_te[13] = 53;  // the fourth drawn; the pon's discard went out earlier
    st.my_pre_te[12] = 352;
    EXPECT_EQ(mahjong_meld_kan(st, player_hand(st, mj_human), 53), 0);
    // The pon stood as 50, 52, 51 and is now in code order, while the claimed mark stays at slot
    // 1. The flags change from 4 to 5 in the same three slots, with no second meld added.
    EXPECT_EQ(arr(st.my_pre_te),
              (std::vector<int32_t>{50, 51, 52, 110, 120, 130, 210, 220, 230, 310, 311, 312, 352, 600}));
    EXPECT_EQ(arr(st.my_naki_flag, 4), (std::vector<int32_t>{5, 5, 5, 0}));
    EXPECT_EQ(arr(st.my_naki_flag2, 3), (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(ops_test, fourth_kan_of_one_player_ends_all_kans) {
    // Three kans are already in front, two closed and one open, and together they take nine slots.
    // The drawn 43 completes the fourth.
    set_hand(st, mj_human, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 9, 43}, {-1, -1, -1, 5, 5, 5, -1, -1, -1});
    st.kan_kazu = 3;
    EXPECT_EQ(mahjong_meld_kan(st, player_hand(st, mj_human), 43), 1);
    // The count turns to -1 instead of 4 when one player holds all four kans.
    EXPECT_EQ(st.kan_kazu, -1);
    EXPECT_EQ(arr(st.my_naki_flag, 13), (std::vector<int32_t>{-1, -1, -1, 5, 5, 5, -1, -1, -1, -1, -1, -1, 0}));
    EXPECT_EQ(st.my_pre_te[13], 600);
    // This hand may declare a kan in a fresh state, so the refusal in mode 0 comes from the count
    // of -1.
    set_hand(st, mj_human, {5, 5, 5, 11, 12, 13, 21, 22, 23, 31, 31, 31, 35, 53});
    EXPECT_EQ(mahjong_human_can_kan(st, 0), 0);
    EXPECT_EQ(mahjong_human_can_kan(st, 1), 0);
    // Four kans by different players stop at 4.
    st.kan_kazu = 3;
    // set_hand clears the old meld flags, so the human now owns just one of the four kans.
    set_hand(st, mj_human, {5, 5, 5, 11, 12, 13, 21, 22, 23, 31, 31, 31, 35, 53});
    mahjong_meld_kan(st, player_hand(st, mj_human), 53);
    EXPECT_EQ(st.kan_kazu, 4);
}

// The dealer's seat is the first dealer plus the rotations, wrapped by the number of players, and
// the winds count up from that seat. Example with four players: 1 + 2 = 3 makes the human dealer
// with wind 0, and computer 0 gets 1. A rotation of -1 wraps too: 0 - 1 is seat 3. With two
// players the one who is not dealer gets wind 2, not 1.
TEST_F(ops_test, seat_winds) {
    struct wind_case {
        int32_t mode, first_dealer, rotations;
        std::vector<int32_t> computers;
        int32_t human;
    };
    const wind_case cases[] = {
        {4, 1, 2, {1, 2, 3}, 0}, {4, 0, 0, {0, 1, 2}, 3}, {4, 0, -1, {1, 2, 3}, 0}, {3, 3, 0, {1, 2, 9}, 0},
        {3, 0, 1, {2, 0, 9}, 1}, {2, 0, 1, {2, 9, 9}, 0},  {2, 1, 0, {2, 9, 9}, 0},  {2, 0, 0, {0, 9, 9}, 2},
    };
    for (const wind_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.first_dealer << " " << c.rotations);
        st.maj_mode = c.mode;
        st.tatioya = c.first_dealer;
        st.ba_mawari = c.rotations;
        // 9 is no wind, so a 9 left in the result shows that the seat was not written: computers
        // that do not play in this mode keep their old value.
        std::fill(st.com_kaze, st.com_kaze + 3, 9);
        mahjong_assign_winds(st);
        EXPECT_EQ(arr(st.com_kaze, 3), c.computers);
        EXPECT_EQ(st.my_kaze, c.human);
    }
}

TEST_F(ops_test, kan_test_outside_reach) {
    // Slot 13 is the drawn tile. In mode 0 the kan must be made with it, here 53 joining three
    // concealed fives.
    set_hand(st, mj_human, {5, 5, 5, 11, 12, 13, 21, 22, 23, 31, 31, 31, 35, 53});
    EXPECT_EQ(mahjong_human_can_kan(st, 0), 1);
    // Four of a kind in hand but not the drawn tile: only mode 1 sees it.
    set_hand(st, mj_human, {5, 5, 5, 5, 12, 13, 21, 22, 23, 31, 31, 31, 35, 110});
    EXPECT_EQ(mahjong_human_can_kan(st, 0), 0);
    EXPECT_EQ(mahjong_human_can_kan(st, 1), 1);
    // The drawn tile matches a pon.
    set_hand(st, mj_human, {5, 5, 5, 11, 12, 13, 21, 22, 23, 31, 31, 35, 35, 53}, {4, 4, 4});
    EXPECT_EQ(mahjong_human_can_kan(st, 0), 1);
    // No kan on the last tile.
    st.o_is_haitei = 1;
    EXPECT_EQ(mahjong_human_can_kan(st, 0), 0);
}

TEST_F(ops_test, kan_in_reach_only_when_the_waits_stay) {
    st.my_is_reach = 1;
    // Waits on white alone, before and after the kan.
    set_hand(st, mj_human, {5, 5, 5, 11, 12, 13, 21, 22, 23, 31, 31, 31, 35, 53});
    // The question tries the kan out to compare waits, so tiles and meld flags must be back as
    // they were afterwards, whether the answer is yes or no.
    int32_t before[14];
    std::copy(st.my_pre_te, st.my_pre_te + 14, before);
    EXPECT_EQ(mahjong_human_can_kan(st, 0), 1);
    EXPECT_EQ(arr(st.my_pre_te), arr(before));
    EXPECT_EQ(arr(st.my_naki_flag), std::vector<int32_t>(14, 0));
    // 3-4-5-5-5 waits on 2, 5 and east; after the kan only on 2 and 5.
    set_hand(st, mj_human, {3, 4, 5, 5, 5, 11, 12, 13, 21, 22, 23, 31, 31, 53});
    EXPECT_EQ(mahjong_human_can_kan(st, 0), 0);
    EXPECT_EQ(arr(st.my_naki_flag), std::vector<int32_t>(14, 0));
}

TEST_F(ops_test, reach_test_flags_the_discards_that_leave_tenpai) {
    // Without the 31 the hand is 1 to 9, a pair of 11 and 13-14, waiting on 12 and 15. No other
    // discard leaves a wait, so slot 13 alone is flagged.
    set_hand(st, mj_human, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11, 13, 14, 31});
    int32_t before[14];
    std::copy(st.my_pre_te, st.my_pre_te + 14, before);
    EXPECT_EQ(mahjong_human_can_reach(st), 1);
    std::vector<int32_t> expected(14, 0);
    expected[13] = 1;
    EXPECT_EQ(arr(st.reach_sel_stat), expected);
    EXPECT_EQ(arr(st.my_pre_te), arr(before));

    // An open hand may not reach, but the slots are still flagged.
    st.my_naki_flag[0] = 1, st.my_naki_flag[1] = 2, st.my_naki_flag[2] = 3;
    EXPECT_EQ(mahjong_human_can_reach(st), 0);
    EXPECT_EQ(arr(st.reach_sel_stat), expected);

    // Already in reach: nothing.
    std::fill(st.my_naki_flag, st.my_naki_flag + 14, 0);
    st.my_is_reach = 1;
    EXPECT_EQ(mahjong_human_can_reach(st), 0);
    EXPECT_EQ(arr(st.reach_sel_stat), std::vector<int32_t>(14, 0));
}

TEST_F(ops_test, furiten_looks_at_the_discards_before_the_end_mark) {
    set_hand(st, mj_human, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11, 13, 14});
    // The waits are 12 and 15. The discard 152 is of kind 15, and the match is by kind, whatever
    // the copy.
    st.my_sute[0] = 310, st.my_sute[1] = 152, st.my_sute[2] = -1;
    EXPECT_EQ(mahjong_player_furiten(st, mj_human), 1);
    // With the end mark moved to index 1, the 120 behind it is stale data and must not count,
    // although 12 is a wait.
    st.my_sute[1] = -1, st.my_sute[2] = 120;
    EXPECT_EQ(mahjong_player_furiten(st, mj_human), 0);
    // A computer's own discards.
    set_hand(st, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11, 13, 14});
    // Each computer has 40 discard slots, so those of computer 2 begin at 2 * 40 = 80.
    st.com_sute[80] = 121, st.com_sute[81] = -1;
    EXPECT_EQ(mahjong_player_furiten(st, 2), 1);
    EXPECT_EQ(mahjong_player_furiten(st, 1), 0);
}

// --- Computer decisions.

// Computer 0's plan: white pair, then sequences 1-2-3, 11-12-13, 21-22-23, 24-25-26.
void plan_sequences(mahjong_state& st) {
    // com_end holds the planned kinds and com_endnaki the role of each slot: 0 for the pair, 1-2-3
    // for the places in a sequence, 4 for a triplet. The human's discard 20 fits the middle of the
    // planned 1-2-3.
    int32_t kinds[14] = {35, 35, 1, 2, 3, 11, 12, 13, 21, 22, 23, 24, 25, 26};
    int32_t roles[14] = {0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
    std::copy(kinds, kinds + 14, st.com_end);
    std::copy(roles, roles + 14, st.com_endnaki);
    for (int i = 0; i < 14; ++i) st.com_pre_te[i] = kinds[i] * 10;
    st.com_do_naki[0] = 2;
    st.com_yuusen = 0;
    st.com_sute[0] = -1;
    st.last_sute = 20;
    st.last_sute_pl = 3;
}

TEST_F(ops_test, computer_chi_takes_the_partners_from_the_wall) {
    plan_sequences(st);
    make_wall(st.wall, {10, 30, 11, 31, 40});
    // 7584 % 2 = 0: no progress; 19164 % 2 = 0: the call goes ahead.
    EXPECT_EQ(mahjong_com_chi_decide(st, 0), 1);
    // The called sequence moves from slots 2-4 to the front of the plan and the pair slides behind
    // it. The kinds and their roles must move together.
    EXPECT_EQ(arr(st.com_end), (std::vector<int32_t>{1, 2, 3, 35, 35, 11, 12, 13, 21, 22, 23, 24, 25, 26}));
    EXPECT_EQ(arr(st.com_endnaki), (std::vector<int32_t>{1, 2, 3, 0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    // The wall has two copies of each partner, and 11 and 31 are taken. Both leave the wall, hence
    // the draw index of 2, and the claimed 20 stays in the middle.
    EXPECT_EQ(arr(st.com_pre_te, 3), (std::vector<int32_t>{11, 20, 31}));
    EXPECT_EQ(arr(st.com_end2, 3), (std::vector<int32_t>{11, 20, 31}));
    EXPECT_EQ(arr(st.com_naki_flag, 4), (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(arr(st.com_endnaki2, 3), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(arr(st.com_naki_flag2, 3), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(st.com_te_susunda[0], 0);
    EXPECT_EQ(st.wall.draw_index, 2);
}

TEST_F(ops_test, computer_chi_refusals) {
    plan_sequences(st);
    make_wall(st.wall, {10, 30, 11, 31, 40});
    // The first four refusals must come before any draw, so the state is compared with this one
    // after them. Each changes one condition and restores it before the next.
    uint32_t seed = random_state();
    st.com_sute[0] = 21, st.com_sute[1] = -1;  // its own discard of the kind
    EXPECT_EQ(mahjong_com_chi_decide(st, 0), 0);
    st.com_sute[0] = -1;
    st.com_is_tenpai[0] = 1;
    EXPECT_EQ(mahjong_com_chi_decide(st, 0), 0);
    st.com_is_tenpai[0] = 0;
    st.com_do_naki[0] = 0;
    EXPECT_EQ(mahjong_com_chi_decide(st, 0), 0);
    st.com_do_naki[0] = 2;
    st.last_sute = 350;  // no planned sequence holds white
    EXPECT_EQ(mahjong_com_chi_decide(st, 0), 0);
    EXPECT_EQ(random_state(), seed);

    // A partner that only a reservation holds: the other computers cannot count it.
    st.last_sute = 20;
    st.com_yuusen = 1;
    make_wall(st.wall, {10, 30});
    // The reserved mark on the 30 and the count of free tiles of kind 3 have to change together,
    // as both describe the same reservation.
    st.wall.reserved[1] = 1;
    --st.wall.count_unreserved[3];
    EXPECT_EQ(mahjong_com_chi_decide(st, 0), 0);
    // One draw was used: the progress draw comes before the look at the wall, the draw that
    // decides the call after it.
    EXPECT_EQ(random_state(), advance(seed, 1));
}

TEST_F(ops_test, chi_decision_may_raise_progress_and_still_refuse) {
    random_seed(1);  // 41: progress + 1; 18467 % 2 = 1: no call
    plan_sequences(st);
    make_wall(st.wall, {10, 30, 11, 31, 40});
    EXPECT_EQ(mahjong_com_chi_decide(st, 0), 0);
    // The raised progress stays although the call was refused.
    EXPECT_EQ(st.com_te_susunda[0], 1);
    EXPECT_EQ(arr(st.com_naki_flag), std::vector<int32_t>(14, 0));
}

TEST_F(ops_test, fourth_call_sets_progress_fifteen) {
    plan_sequences(st);
    // Three melds already; the planned sequence 1-2-3 sits at 9-11 behind them.
    int32_t kinds[14] = {11, 12, 13, 21, 22, 23, 24, 25, 26, 1, 2, 3, 35, 35};
    int32_t roles[14] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0};
    std::copy(kinds, kinds + 14, st.com_end);
    std::copy(roles, roles + 14, st.com_endnaki);
    // Nine slots are flagged as three melds, so the new one must be built behind them instead of
    // at slot 0.
    for (int i = 0; i < 9; ++i) st.com_naki_flag[i] = i % 3 + 1;
    make_wall(st.wall, {10, 30});
    EXPECT_EQ(mahjong_com_chi_decide(st, 0), 1);
    // The first draw, 7584, is even and adds nothing, so the 15 comes from completing the fourth
    // meld.
    EXPECT_EQ(st.com_te_susunda[0], 15);
    EXPECT_EQ(arr(st.com_pre_te + 9, 3), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(arr(st.com_naki_flag + 9, 3), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(ops_test, computer_pon) {
    int32_t kinds[14] = {35, 35, 5, 5, 5, 11, 12, 13, 21, 22, 23, 24, 25, 26};
    int32_t roles[14] = {0, 0, 4, 4, 4, 1, 2, 3, 1, 2, 3, 1, 2, 3};
    std::copy(kinds, kinds + 14, st.com_end);
    std::copy(roles, roles + 14, st.com_endnaki);
    st.com_do_naki[0] = 1;
    st.com_yuusen = 0;
    st.com_sute[0] = -1;
    st.last_sute = 52;
    st.last_sute_pl = 3;
    make_wall(st.wall, {50, 51, 360});
    EXPECT_EQ(mahjong_com_pon_decide(st, 0), 1);
    EXPECT_EQ(arr(st.com_pre_te, 3), (std::vector<int32_t>{52, 51, 50}));
    EXPECT_EQ(arr(st.com_naki_flag, 4), (std::vector<int32_t>{4, 4, 4, 0}));
    EXPECT_EQ(arr(st.com_end, 5), (std::vector<int32_t>{5, 5, 5, 35, 35}));
    EXPECT_EQ(arr(st.com_endnaki, 5), (std::vector<int32_t>{4, 4, 4, 0, 0}));
    EXPECT_EQ(arr(st.com_end2, 3), (std::vector<int32_t>{52, 51, 50}));
    EXPECT_EQ(arr(st.com_endnaki2, 3), (std::vector<int32_t>{4, 4, 4}));
    // Computer 0 claiming from the human in a 4-player game: the first slot.
    EXPECT_EQ(arr(st.com_naki_flag2, 3), (std::vector<int32_t>{1, 0, 0}));

    // Only one left in the wall: refused after the progress draw.
    mahjong_state_init(st);
    st.maj_mode = 4;
    std::copy(kinds, kinds + 14, st.com_end);
    std::copy(roles, roles + 14, st.com_endnaki);
    st.com_do_naki[0] = 1;
    st.com_sute[0] = -1;
    st.last_sute = 52;
    make_wall(st.wall, {50, 360});
    // Read here and not from the seed, since the first call of this test has already moved the
    // generator.
    uint32_t seed = random_state();
    EXPECT_EQ(mahjong_com_pon_decide(st, 0), 0);
    EXPECT_EQ(random_state(), advance(seed, 1));
}

// With four players the position depends on how many seats the discarder sits after the claimer:
// one gives 2, two give 1, three give 0. Claimer 1 and discarder 0 are three seats apart, so
// position 0. A position of -1 means that no slot is marked: the discarder is the claimer, or the
// claimer is a third computer in a three-player game. The call still goes through.
TEST_F(ops_test, computer_pon_positions) {
    struct {
        int32_t mode, claimer, discarder, position;
    } cases[] = {{3, 0, 1, 2}, {3, 0, 3, 0}, {3, 1, 0, 0}, {3, 1, 3, 2}, {4, 0, 1, 2}, {4, 0, 2, 1},
                 {4, 1, 0, 0}, {4, 1, 2, 2}, {4, 1, 3, 1}, {4, 2, 0, 1}, {4, 2, 1, 0}, {4, 2, 3, 2},
                 {2, 0, 3, 1}, {4, 0, 0, -1}, {3, 2, 0, -1}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.claimer << " " << c.discarder);
        mahjong_state_init(st);
        st.maj_mode = c.mode;
        int32_t b = c.claimer * 14;
        int32_t kinds[14] = {5, 5, 5, 35, 35, 11, 12, 13, 21, 22, 23, 24, 25, 26};
        int32_t roles[14] = {4, 4, 4, 0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3};
        std::copy(kinds, kinds + 14, st.com_end + b);
        std::copy(roles, roles + 14, st.com_endnaki + b);
        st.com_do_naki[c.claimer] = 1;
        st.com_sute[c.claimer * 40] = -1;
        st.last_sute = 52;
        st.last_sute_pl = c.discarder;
        make_wall(st.wall, {50, 51});
        // A refused call would leave no marks to compare, so the test stops here if the pon is not
        // made.
        ASSERT_EQ(mahjong_com_pon_decide(st, c.claimer), 1);
        std::vector<int32_t> expected(3, 0);
        if (c.position >= 0) expected[c.position] = 1;
        EXPECT_EQ(arr(st.com_naki_flag2 + b, 3), expected);
    }
}

// A complete plan: 1-9 man, circles 1 1 2 3 4.
void plan_complete(mahjong_state& st, int32_t c) {
    int32_t kinds[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11, 12, 13, 14};
    int32_t roles[14] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 1, 2, 3};
    std::copy(kinds, kinds + 14, st.com_end + c * 14);
    std::copy(roles, roles + 14, st.com_endnaki + c * 14);
}

TEST_F(ops_test, pull_target_takes_every_planned_tile) {
    plan_complete(st, 1);
    // One tile short of the plan. The pair needs two separate tiles of kind 11, which is why both
    // 110 and 111 are in the wall.
    make_wall(st.wall, {10, 20, 30, 40, 50, 60, 70, 80, 90, 110, 111, 120, 130});
    EXPECT_EQ(mahjong_com_pull_target(st, 1), 0);  // circles 4 is missing
    make_wall(st.wall, {10, 20, 30, 40, 50, 60, 70, 80, 90, 110, 111, 120, 130, 140, 310});
    EXPECT_EQ(mahjong_com_pull_target(st, 1), 1);
    EXPECT_EQ(kinds_of(st.com_end2 + 14, 14), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11, 12, 13, 14}));
    EXPECT_EQ(arr(st.com_pre_te + 14), arr(st.com_end2 + 14));
    // Fourteen of the fifteen tiles are drawn, and the 310 that is not in the plan remains.
    EXPECT_EQ(st.wall.draw_index, 14);
}

// Prepares the plan, the code in com_lvl and the wall, but draws nothing: the swap under test
// pulls the tiles itself. The wall holds the fourteen planned tiles and one spare 310.
void pulled_target(mahjong_state& st, int32_t code) {
    plan_complete(st, 0);
    st.com_lvl[0] = code;
    st.com_sute[0] = -1;
    make_wall(st.wall, {10, 20, 30, 40, 50, 60, 70, 80, 90, 110, 111, 120, 130, 140, 310});
}

TEST_F(ops_test, swap_with_code_6_gives_up_the_last_slot) {
    pulled_target(st, 6);
    uint32_t seed = random_state();
    EXPECT_EQ(mahjong_com_pull_target_swap(st, 0, 310), 1);
    // 60 is the empty mark 600 divided by 10. Slot 13, the circles 4, is emptied, and the
    // remaining thirteen tiles keep their order.
    EXPECT_EQ(kinds_of(st.com_pre_te, 14), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11, 12, 13, 60}));
    EXPECT_EQ(arr(st.com_pre_te), arr(st.com_end2));
    EXPECT_EQ(random_state(), seed);
    EXPECT_EQ(st.wall.draw_index, 14);  // the tile left the game
}

TEST_F(ops_test, swap_with_code_62_gives_up_the_first_free_planned_slot) {
    pulled_target(st, 62);
    EXPECT_EQ(mahjong_com_pull_target_swap(st, 0, 310), 1);
    // Slot 9 is the first with role 0. Its 11 is given up and the 14 from the last slot takes its
    // place, so the empty slot is still slot 13 and the hand is not sorted again.
    EXPECT_EQ(kinds_of(st.com_pre_te, 14), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 11, 12, 13, 60}));
    EXPECT_EQ(st.wall.draw_index, 14);
}

TEST_F(ops_test, swap_tries_two_slots_and_keeps_the_better_wait) {
    pulled_target(st, 0);
    uint32_t seed = random_state();
    // 7584 % 14 = 10: without a circles 1 the hand waits on 11 and 14; the judged tile is a 14, so the
    // value is 2 - 10 = -8. 19164 % 14 = 12: without the 13 it waits on 13 alone, value 1. Slot 12 goes.
    EXPECT_EQ(mahjong_com_pull_target_swap(st, 0, 140), 1);
    EXPECT_EQ(kinds_of(st.com_pre_te, 14), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11, 12, 14, 60}));
    // One draw more than the two that choose the slots, so the next decision starts from the
    // fourth value.
    EXPECT_EQ(random_state(), advance(seed, 3));
    // Unlike with codes 6 and 62, the tile given up goes back to the wall: fourteen are pulled and
    // one returns. The 13 can therefore still be drawn, and it is the tile this hand waits on.
    EXPECT_EQ(st.wall.draw_index, 13);
    EXPECT_EQ(mahjong_wall_count_all(st.wall, 13), 1);
}

TEST_F(ops_test, swap_without_the_target_in_the_wall_does_nothing) {
    pulled_target(st, 0);
    make_wall(st.wall, {10, 20});
    int32_t before[14];
    std::copy(st.com_pre_te, st.com_pre_te + 14, before);
    EXPECT_EQ(mahjong_com_pull_target_swap(st, 0, 140), 0);
    EXPECT_EQ(arr(st.com_pre_te), arr(before));
}

TEST_F(ops_test, rebuild_hand) {
    plan_complete(st, 2);
    for (int i = 0; i < 14; ++i) st.com_pre_te[28 + i] = 600;
    // The three flagged slots are melds and keep their tiles, here 600. The others are written
    // anew as kind * 10, so both tiles of the pair become 110.
    st.com_naki_flag[28] = st.com_naki_flag[29] = st.com_naki_flag[30] = 1;
    mahjong_com_rebuild_hand(st, 2);
    EXPECT_EQ(arr(st.com_pre_te + 28),
              (std::vector<int32_t>{600, 600, 600, 40, 50, 60, 70, 80, 90, 110, 110, 120, 130, 140}));
    // In tenpai the stored target replaces everything, tiles and meld flags, including the slots
    // that were protected above. The made-up values 300 to 313 show that it is copied as it stands
    // and not derived from the plan.
    st.com_is_tenpai[2] = 1;
    for (int i = 0; i < 14; ++i) st.com_end2[28 + i] = 300 + i, st.com_endnaki2[28 + i] = i % 2;
    mahjong_com_rebuild_hand(st, 2);
    EXPECT_EQ(arr(st.com_pre_te + 28), arr(st.com_end2 + 28));
    EXPECT_EQ(arr(st.com_naki_flag + 28), arr(st.com_endnaki2 + 28));
}

// The first draw modulo 100 is held against a limit that falls as discards pile up. Below the
// limit a second draw modulo 13 picks one of slots 0-12; otherwise slot 13, the drawn tile, goes.
// With three discards 84 is below 100, and 19164 % 13 = 2.
TEST_F(ops_test, discard_slot_by_number_of_discards) {
    // 7584 % 100 = 84: below 100 (three discards), not below 70 (four).
    st.com_sute[0] = 10, st.com_sute[1] = 20, st.com_sute[2] = 30, st.com_sute[3] = -1;
    EXPECT_EQ(mahjong_com_pick_discard(st, 0), 19164 % 13);
    // Seeded again so that the same 84 meets the lower limit of 70.
    random_seed(12345);
    st.com_sute[3] = 40, st.com_sute[4] = -1;
    EXPECT_EQ(mahjong_com_pick_discard(st, 0), 13);
    // random_seed(1): 41 is below 55 (seven discards), 18467 % 13 = 7.
    random_seed(1);
    for (int i = 0; i < 7; ++i) st.com_sute[i] = 10;
    st.com_sute[7] = -1;
    EXPECT_EQ(mahjong_com_pick_discard(st, 0), 7);
}

}  // namespace
