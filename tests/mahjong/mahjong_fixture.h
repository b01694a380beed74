// Helpers of the mahjong tests: hands written as kinds, and a fresh state per test.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/vm/random.h"
#include "mahjong/mahjong_state.h"

// Writes a player's hand. Entries below 40 are kinds and get the next free copy of their kind (circles 5
// takes copies 2 and 3 first, so no red five appears unless asked for); entries of 40 and more are tile
// codes as they stand. Missing slots are 600. Meld flags default to 0.
inline void set_hand(mahjong_state& st, int32_t player, std::initializer_list<int32_t> entries,
                     std::initializer_list<int32_t> melds = {}) {
    hand_ref h = player_hand(st, player);
    int used[40] = {};
    int i = 0;
    for (int32_t e : entries) {
        int32_t tile = e;
        if (e >= 0 && e < 40) {
            static constexpr int fives[4] = {2, 3, 0, 1};
            int copy = used[e]++ % 4;
            tile = e * 10 + (e == 15 ? fives[copy] : copy);
        }
        h.tiles[i++] = tile;
    }
    for (; i < mj_hand_slots; ++i) h.tiles[i] = tile_empty;
    for (int j = 0; j < mj_hand_slots; ++j) h.melds[j] = h.claimed[j] = 0;
    i = 0;
    for (int32_t f : melds) h.melds[i++] = f;
}

inline std::vector<int32_t> kinds_of(const int32_t* tiles, int n) {
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(tiles[i] / 10);
    return v;
}

// A list ended by -1, as a vector without the end mark.
inline std::vector<int32_t> until_end(const int32_t* list, int max) {
    std::vector<int32_t> v;
    for (int i = 0; i < max && list[i] != list_end; ++i) v.push_back(list[i]);
    return v;
}

// A fresh four-player state; tests change what they need.
struct mahjong_test : testing::Test {
    mahjong_state st;
    void SetUp() override {
        mahjong_state_init(st);
        st.maj_mode = 4;
        st.my_kaze = 1;
        st.ba_kaze = 0;
        random_seed(12345);
    }
};
