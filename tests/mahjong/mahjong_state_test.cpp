// The game state's vocabulary: tiles, kinds, hands and lists.
#include "tests/mahjong/mahjong_fixture.h"

namespace {

TEST(mahjong_state, fresh_state_has_empty_dora_lists) {
    mahjong_state st;
    mahjong_state_init(st);
    EXPECT_EQ(st.dora[0], -1);
    EXPECT_EQ(st.dora_ura[0], -1);
    // The -1 terminator sits in slot 0. Slot 1 behind it is plain 0, so a reader has to stop at
    // the first -1.
    EXPECT_EQ(st.dora[1], 0);
    EXPECT_EQ(st.wall.size, 0);
    EXPECT_EQ(mahjong_game.dora[0], -1);
}

TEST(mahjong_state, kinds_and_tiles) {
    for (int32_t k : {1, 9, 11, 19, 21, 29, 31, 37}) EXPECT_TRUE(kind_is_real(k)) << k;
    for (int32_t k : {0, 10, 20, 30, 38, 39, 40, -1}) EXPECT_FALSE(kind_is_real(k)) << k;
    // A tile is kind x 10 + copy, with copies 0 to 3: 373 is the last copy of kind 37, 374 would
    // be a fifth, and 5 belongs to kind 0.
    EXPECT_TRUE(tile_is_real(10));
    EXPECT_TRUE(tile_is_real(373));
    EXPECT_FALSE(tile_is_real(374));
    EXPECT_FALSE(tile_is_real(600));
    EXPECT_FALSE(tile_is_real(-1));
    EXPECT_FALSE(tile_is_real(5));
}

TEST(mahjong_state, hand_and_discard_lists) {
    mahjong_state st;
    mahjong_state_init(st);
    EXPECT_EQ(player_hand(st, 3).tiles, st.my_pre_te);
    EXPECT_EQ(player_hand(st, 2).melds, st.com_naki_flag + 28);
    EXPECT_EQ(player_discards(st, 1), st.com_sute + 40);
    int32_t sute[40];
    for (int32_t& s : sute) s = 100;
    // With no -1 in the 40 slots, the count stops at the list's length.
    EXPECT_EQ(discard_count(sute), 40);
    sute[3] = -1;
    EXPECT_EQ(discard_count(sute), 3);
    int32_t melds[14] = {1, 2, 3, 4, 4, 4};
    // A sequence 1, 2, 3 and a triplet 4, 4, 4; the first 0 ends the run.
    EXPECT_EQ(leading_melded(melds), 6);
}

}  // namespace
