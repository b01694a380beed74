/*
 * Builds the blank game state and finds where each player's tiles and discards lie, so callers can
 * treat the human's separate arrays and the computers' shared ones alike.
 */
#include "mahjong/mahjong_state.h"

#include <cstring>

mahjong_state mahjong_game = [] {
    mahjong_state st;
    mahjong_state_init(st);
    return st;
}();

void mahjong_state_init(mahjong_state& st) {
    std::memset(&st, 0, sizeof st);
    st.dora[0] = list_end;
    st.dora_ura[0] = list_end;
    // Player 0 is a computer, so zeroing alone would leave the evaluation pointing at computer 0.
    st.eval.player = mj_human;
    st.eval.waits[0] = list_end;
}

hand_ref player_hand(mahjong_state& st, int32_t player) {
    if (player == mj_human) return {st.my_pre_te, st.my_naki_flag, st.my_naki_flag2};
    // Computer 2's hand starts at 28; the pointers write straight into st.
    int32_t base = player * mj_hand_slots;
    return {st.com_pre_te + base, st.com_naki_flag + base, st.com_naki_flag2 + base};
}

int32_t* player_discards(mahjong_state& st, int32_t player) {
    if (player == mj_human) return st.my_sute;
    return st.com_sute + player * mj_discard_slots;
}

int32_t discard_count(const int32_t* discards) {
    int32_t n = 0;
    while (n < mj_discard_slots && discards[n] != list_end) ++n;
    return n;
}

int32_t leading_melded(const int32_t* melds) {
    int32_t m = 0;
    while (m < mj_hand_slots && melds[m] != 0) ++m;
    return m;
}
