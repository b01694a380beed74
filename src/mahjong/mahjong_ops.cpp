/*
 * Works directly on the arrays of the game state to deal, meld, assign seat winds and decide
 * calls, kans, reach and discards. Melded groups fill a hand from slot 0 in steps of three and
 * slot 13 takes the drawn tile, so the first unmelded slot is where the next meld goes. A
 * computer's call checks the plan, then the wall, and only then takes tiles. The human's trial
 * tests edit the real hand, read the waits from the state's eval and put the hand back.
 */
#include "mahjong/mahjong_ops.h"

#include <algorithm>
#include <cstring>

#include "core/vm/random.h"
#include "mahjong/mahjong_eval.h"
#include "mahjong/mahjong_wall.h"

namespace {

bool is_kan_flag(int32_t flag) { return flag == -1 || flag == 5; }

void sort_slots(int32_t* tiles, int32_t from) {
    if (from < mj_hand_slots) std::sort(tiles + from, tiles + mj_hand_slots);
}

// Swaps into slot p the first slot from p to 13 that holds the kind; false when none does.
bool bring_kind(int32_t* tiles, int32_t p, int32_t kind) {
    for (int32_t s = p; s < mj_hand_slots; ++s)
        if (tile_kind(tiles[s]) == kind) {
            std::swap(tiles[p], tiles[s]);
            return true;
        }
    return false;
}

// The meld position (0, 1, 2) of a tile claimed from the discarder, when the human claims it; -1 for a
// discarder or mode that has none.
int32_t human_claim_position(const mahjong_state& st) {
    int32_t d = st.last_sute_pl;
    switch (st.maj_mode) {
    case 2: return 1;
    case 3: return d == 0 ? 2 : 0;
    case 4: return d >= 0 && d <= 2 ? 2 - d : -1;
    default: return -1;
    }
}

// The same for a computer's pon; -1 for a pair of players the seating does not have.
int32_t com_claim_position(const mahjong_state& st, int32_t claimer) {
    int32_t d = st.last_sute_pl;
    switch (st.maj_mode) {
    case 2: return claimer == 0 ? 1 : -1;
    case 3:
        if (claimer == 0) return d == 1 ? 2 : d == mj_human ? 0 : -1;
        if (claimer == 1) return d == 0 ? 0 : d == mj_human ? 2 : -1;
        return -1;
    case 4: {
        // By claimer, the position for discarders 0, 1, 2 and the human.
        static constexpr int32_t table[3][4] = {{-1, 2, 1, 0}, {0, -1, 2, 1}, {1, 0, -1, 2}};
        if (!computer_is_valid(claimer) || d < 0 || d > mj_human) return -1;
        return table[claimer][d];
    }
    default: return -1;
    }
}

// The remainder is lifted by n because C++ keeps the sign of the dividend: position 0, start 1 and
// n 4 give -1, then 3. The 64-bit arguments keep the callers' sums from overflowing.
int32_t wind_at(int64_t position, int64_t start, int64_t n) { return int32_t(((position - start) % n + n) % n); }

// Pointers to one computer's 14-slot stretch of each array. They alias the state, so a write
// through them changes the game at once.
struct com_arrays {
    int32_t* hand;
    int32_t* melds;
    int32_t* claimed;
    int32_t* plan;   // planned kinds
    int32_t* roles;  // planned roles
    int32_t* ready;  // ready copy: tiles
    int32_t* ready_melds;
};

com_arrays com_of(mahjong_state& st, int32_t c) {
    int32_t b = c * mj_hand_slots;
    return {st.com_pre_te + b, st.com_naki_flag + b, st.com_naki_flag2 + b, st.com_end + b,
            st.com_endnaki + b, st.com_end2 + b, st.com_endnaki2 + b};
}

bool own_discard_of_kind(mahjong_state& st, int32_t c, int32_t kind) {
    const int32_t* sute = player_discards(st, c);
    int32_t n = discard_count(sute);
    for (int32_t d = 0; d < n; ++d)
        if (tile_kind(sute[d]) == kind) return true;
    return false;
}

// Live tiles of the kind as a computer may count them: the priority computer sees its reservations.
int32_t com_wall_count(const mahjong_state& st, int32_t c, int32_t kind) {
    return c == st.com_yuusen ? mahjong_wall_count_all(st.wall, kind) : mahjong_wall_count_unreserved(st.wall, kind);
}

// Chooses by the same priority test as com_wall_count, so a count made just before speaks for the
// tiles this can take.
int32_t com_take(mahjong_state& st, int32_t c, int32_t kind) {
    return c == st.com_yuusen ? mahjong_wall_take_kind(st.wall, kind)
                              : mahjong_wall_take_unreserved_kind(st.wall, kind);
}

// Moves the planned group of three at g to position m; the groups between shift back by three.
void move_plan_group(const com_arrays& a, int32_t g, int32_t m) {
    // Kinds and roles rotate together so that each slot keeps its pair. With g 9 and m 3, the
    // groups at 3 and 6 end at 6 and 9.
    if (g < m || g > mj_hand_slots - 3) return;
    std::rotate(a.plan + m, a.plan + g, a.plan + g + 3);
    std::rotate(a.roles + m, a.roles + g, a.roles + g + 3);
}

void com_carry_out_chi(mahjong_state& st, int32_t c, int32_t j, int32_t role) {
    com_arrays a = com_of(st, c);
    int32_t t = st.last_sute, w = tile_kind(t);
    int32_t m = leading_melded(a.melds);
    if (m == 9) st.com_te_susunda[c] = 15;
    // The group starts role - 1 slots before j: j 7 with role 2 gives 6. It must move before the
    // loop, which reads the planned kinds from the meld's slots.
    move_plan_group(a, j - role + 1, m);
    for (int32_t k = 0; k < 3; ++k) {
        int32_t p = m + k;
        a.melds[p] = a.ready_melds[p] = k + 1;
        int32_t kind = a.plan[p];
        int32_t tile;
        if (kind == w) {
            tile = t;
            a.claimed[p] = 1;
        } else {
            tile = com_take(st, c, kind);
        }
        // The ready copy gets the meld too, because a later target pull refills only its unmelded
        // slots.
        a.hand[p] = a.ready[p] = tile;
    }
}

void com_carry_out_pon(mahjong_state& st, int32_t c) {
    com_arrays a = com_of(st, c);
    int32_t t = st.last_sute, w = tile_kind(t);
    int32_t m = leading_melded(a.melds);
    if (m == 9) st.com_te_susunda[c] = 15;
    for (int32_t p = m; p < m + 3; ++p) a.melds[p] = 4;
    a.hand[m] = t;
    a.hand[m + 1] = com_take(st, c, w);
    a.hand[m + 2] = com_take(st, c, w);
    for (int32_t g = m; g < mj_hand_slots; ++g)
        if (a.plan[g] == w && a.roles[g] == 4) {
            move_plan_group(a, g, m);
            break;
        }
    std::copy(a.hand, a.hand + m + 3, a.ready);
    std::copy(a.melds, a.melds + m + 3, a.ready_melds);
    int32_t q = com_claim_position(st, c);
    if (q >= 0) a.claimed[m + q] = 1;
}

}  // namespace

// Reads one flag per group of three. Four melds stop the walk at 12, leaving slots 12 and 13 to be
// sorted.
void mahjong_sort_concealed(int32_t* tiles, const int32_t* melds) {
    int32_t m = 0;
    while (m + 3 <= mj_hand_slots && melds[m] != 0) m += 3;
    sort_slots(tiles, m);
}

void mahjong_deal_human(mahjong_state& st) {
    for (int i = 0; i < 13; ++i) st.my_pre_te[i] = mahjong_wall_draw_next(st.wall);
    st.my_pre_te[13] = tile_empty;
    mahjong_sort_concealed(st.my_pre_te, st.my_naki_flag);
}

void mahjong_meld_chi(mahjong_state&, const hand_ref& h, int32_t tile, int32_t first_kind) {
    int32_t m = leading_melded(h.melds);
    if (m > mj_hand_slots - 3) return;
    // Slot 13 takes the displaced tile, so it must be free when a chi is called. The claimed tile
    // then lies where the searches from m can find it.
    h.tiles[13] = h.tiles[m];
    h.tiles[m] = tile;
    for (int32_t k = 0; k < 3; ++k) {
        int32_t p = m + k;
        h.melds[p] = k + 1;
        // Calling kind 5 with first_kind 4 lays out 4, 5, 6 and marks the second slot as claimed.
        if (bring_kind(h.tiles, p, first_kind + k) && tile_kind(h.tiles[p]) == tile_kind(tile)) h.claimed[p] = 1;
    }
    sort_slots(h.tiles, m + 3);
}

void mahjong_meld_pon(mahjong_state& st, const hand_ref& h, int32_t tile) {
    h.tiles[13] = tile;
    int32_t m = leading_melded(h.melds);
    if (m > mj_hand_slots - 3) return;
    int32_t kind = tile_kind(tile);
    for (int32_t p = m; p < m + 3; ++p) {
        h.melds[p] = 4;
        bring_kind(h.tiles, p, kind);
    }
    // The claimed tile came last, so it is the third of the meld; it moves to its position.
    int32_t q = human_claim_position(st);
    if (q >= 0) {
        std::swap(h.tiles[m + 2], h.tiles[m + q]);
        h.claimed[m + q] = 1;
    }
    sort_slots(h.tiles, m + 3);
}

int32_t mahjong_meld_kan(mahjong_state& st, const hand_ref& h, int32_t tile) {
    int32_t kind = tile_kind(tile);
    st.o_is_kan_cyokugo = 1;
    int32_t had = 0;
    // Counted before the new group is written, so it covers earlier kans only. If this hand had
    // three and the total reaches 4, the total becomes -1, which makes mahjong_human_can_kan
    // refuse.
    for (int g = 0; g <= 12; g += 3)
        if (is_kan_flag(h.melds[g])) ++had;
    st.kan_kazu = int32_t(uint32_t(st.kan_kazu) + 1u);
    if (st.kan_kazu == 4 && had == 3) st.kan_kazu = -1;

    // A filled slot 13 means the tile was drawn, so the kan counts as closed unless the loop below
    // finds the kind in a meld. An empty slot takes the claimed tile.
    int32_t closed = h.tiles[13] != tile_empty ? 1 : 0;
    if (!closed) h.tiles[13] = tile;
    int32_t m = leading_melded(h.melds);
    bool added = false;
    for (int32_t i = 0; i < mj_hand_slots; ++i)
        if (h.melds[i] != 0 && tile_kind(h.tiles[i]) == kind) {
            closed = 0;
            if (i < m) added = true;
        }
    auto clear_kind = [&] {
        for (int32_t i = 0; i < mj_hand_slots; ++i)
            if (tile_kind(h.tiles[i]) == kind) h.tiles[i] = 0;
    };
    auto zeros_to_empty = [&] {
        for (int32_t i = 0; i < mj_hand_slots; ++i)
            if (h.tiles[i] == 0) h.tiles[i] = tile_empty;
    };
    if (added) {
        clear_kind();
        // The pon's slots now read 0, so the first group starting with 0 is the one to upgrade.
        // The fourth tile's slot ends up empty.
        for (int g = 0; g <= mj_hand_slots - 3; g += 3)
            if (h.tiles[g] == 0) {
                for (int k = 0; k < 3; ++k) {
                    h.tiles[g + k] = kind * 10 + k;
                    h.melds[g + k] = 5;
                }
                break;
            }
        zeros_to_empty();
        sort_slots(h.tiles, m);
        return closed;
    }
    if (m > mj_hand_slots - 3) return closed;
    clear_kind();
    // The zeros have to sort to the front, from slot m on, because the next loop overwrites three
    // slots without looking. The zero left over becomes the empty slot.
    sort_slots(h.tiles, m);
    for (int k = 0; k < 3; ++k) {
        h.tiles[m + k] = kind * 10 + k;
        h.melds[m + k] = closed ? -1 : 5;
    }
    zeros_to_empty();
    if (!closed) {
        int32_t q = human_claim_position(st);
        if (q >= 0) h.claimed[m + q] = 1;
    }
    sort_slots(h.tiles, m + 3);
    return closed;
}

void mahjong_assign_winds(mahjong_state& st) {
    switch (st.maj_mode) {
    case 2: {
        // Two players sit two winds apart, so each rotation moves the start by 2. A non-zero
        // tatioya without rotation gives u 2: the computer gets wind 2, the human 0.
        int64_t u = 2 * int64_t(st.ba_mawari) + (st.tatioya != 0 ? 2 : 0);
        st.com_kaze[0] = wind_at(0, u, 4);
        st.my_kaze = wind_at(2, u, 4);
        break;
    }
    case 3: {
        // The human is player 3 but sits at position 2 when three play, hence the mapping.
        int64_t t = int64_t(st.tatioya == 3 ? 2 : st.tatioya) + st.ba_mawari;
        st.com_kaze[0] = wind_at(0, t, 3);
        st.com_kaze[1] = wind_at(1, t, 3);
        st.my_kaze = wind_at(2, t, 3);
        break;
    }
    case 4: {
        int64_t t = int64_t(st.tatioya) + st.ba_mawari;
        for (int c = 0; c < 3; ++c) st.com_kaze[c] = wind_at(c, t, 4);
        st.my_kaze = wind_at(3, t, 4);
        break;
    }
    default:
        break;
    }
}

int32_t mahjong_human_can_kan(mahjong_state& st, int32_t mode) {
    if (st.o_is_haitei != 0 || st.kan_kazu == -1) return 0;
    const int32_t* tiles = st.my_pre_te;
    const int32_t* melds = st.my_naki_flag;
    int32_t drawn = tile_kind(tiles[13]);
    int32_t three = 0;
    // Flag 4 is a pon, which the drawn tile can extend; sequences and finished kans do not count.
    for (int i = 0; i < 13; ++i)
        if ((melds[i] == 0 || melds[i] == 4) && tile_kind(tiles[i]) == drawn) ++three;
    if (st.my_is_reach != 0) return three == 3 ? mahjong_reach_kan_keeps_waits(st) : 0;
    if (mode == 0) return three == 3 ? 1 : 0;
    int32_t count[mj_kinds] = {};
    for (int i = 0; i < mj_hand_slots; ++i) {
        int32_t k = tile_kind(tiles[i]);
        if ((melds[i] == 0 || melds[i] == 4) && k >= 0 && k < mj_kinds && ++count[k] >= 4) return 1;
    }
    return 0;
}

// Compares the waits before the kan with those after three matching tiles are laid down as a
// closed group. The hand is restored, but st.eval keeps the last evaluation.
int32_t mahjong_reach_kan_keeps_waits(mahjong_state& st) {
    int32_t tiles[mj_hand_slots], melds[mj_hand_slots];
    std::copy(st.my_pre_te, st.my_pre_te + mj_hand_slots, tiles);
    std::copy(st.my_naki_flag, st.my_naki_flag + mj_hand_slots, melds);
    if (mahjong_player_tenpai(st, mj_human) == 0) return 0;
    int32_t before[mj_hand_slots];
    std::copy(st.eval.waits, st.eval.waits + mj_hand_slots, before);
    int32_t m = leading_melded(st.my_naki_flag);
    int32_t kind = tile_kind(st.my_pre_te[13]);
    for (int32_t k = 0; k < 3 && m + k <= 12; ++k) {
        int32_t p = m + k;
        for (int32_t i = p; i <= 12; ++i)
            if (tile_kind(st.my_pre_te[i]) == kind) {
                std::swap(st.my_pre_te[i], st.my_pre_te[p]);
                // The order matters when i equals p: the -1 written last has to win.
                st.my_naki_flag[i] = st.my_naki_flag[p];
                st.my_naki_flag[p] = -1;
                break;
            }
    }
    int32_t n = mahjong_player_tenpai(st, mj_human);
    bool same = n > 0 && std::equal(before, before + mj_hand_slots, st.eval.waits);
    std::copy(tiles, tiles + mj_hand_slots, st.my_pre_te);
    std::copy(melds, melds + mj_hand_slots, st.my_naki_flag);
    return same ? 1 : 0;
}

// Tries each concealed tile as the discard and marks in reach_sel_stat those that leave the hand
// tenpai. An open hand gets its marks too, although the result is then 0.
int32_t mahjong_human_can_reach(mahjong_state& st) {
    std::fill(st.reach_sel_stat, st.reach_sel_stat + mj_hand_slots, 0);
    bool closed = true;
    for (int32_t f : st.my_naki_flag)
        if (f > 0) closed = false;
    if (st.my_is_reach != 0) return 0;
    int32_t tiles[mj_hand_slots];
    std::copy(st.my_pre_te, st.my_pre_te + mj_hand_slots, tiles);
    bool any = false;
    for (int s = 0; s < mj_hand_slots; ++s) {
        if (st.my_naki_flag[s] != 0) continue;
        std::copy(tiles, tiles + mj_hand_slots, st.my_pre_te);
        // Closes the gap at s, so the 13 remaining tiles stand in slots 0 to 12; for s 13 nothing
        // moves.
        std::copy(tiles + s + 1, tiles + mj_hand_slots, st.my_pre_te + s);
        if (mahjong_player_tenpai(st, mj_human) > 0) {
            st.reach_sel_stat[s] = 1;
            any = true;
        }
    }
    std::copy(tiles, tiles + mj_hand_slots, st.my_pre_te);
    return closed && any ? 1 : 0;
}

// The tenpai call fills st.eval.waits for the comparison, and mahjong_com_pull_target_swap reads
// the same list after this returns.
int32_t mahjong_player_furiten(mahjong_state& st, int32_t player) {
    if (!player_is_valid(player)) return 0;
    mahjong_player_tenpai(st, player);
    const int32_t* sute = player_discards(st, player);
    int32_t n = discard_count(sute);
    for (int32_t d = 0; d < n; ++d)
        for (int i = 0; i < mj_hand_slots && st.eval.waits[i] != list_end; ++i)
            if (st.eval.waits[i] == tile_kind(sute[d])) return 1;
    return 0;
}

// A chi needs the discard's kind in a planned sequence, both partners in the wall and a lucky
// draw. com_te_susunda may have grown even when the call is then refused.
int32_t mahjong_com_chi_decide(mahjong_state& st, int32_t c) {
    if (!computer_is_valid(c)) return 0;
    com_arrays a = com_of(st, c);
    int32_t w = tile_kind(st.last_sute);
    if (st.com_is_tenpai[c] != 0 || own_discard_of_kind(st, c, w)) return 0;
    int32_t m = leading_melded(a.melds);
    int32_t j = -1, role = 0;
    for (int32_t s = 0; s < mj_hand_slots; ++s) {
        int32_t r = a.roles[s];
        if (a.melds[s] != 0 || a.plan[s] != w || r < 1 || r > 3) continue;
        // The planned group must lie among the unmelded slots.
        int32_t g = s - r + 1;
        if (g < m || g > mj_hand_slots - 3) continue;
        // The middle of a sequence wins at once; otherwise the first match found is kept.
        if (r == 2) {
            j = s, role = r;
            break;
        }
        if (j < 0) j = s, role = r;
    }
    if (j < 0) return 0;
    if (st.com_do_naki[c] == 0 || a.melds[11] != 0) return 0;
    if (random_below(2) == 1) st.com_te_susunda[c] = int32_t(uint32_t(st.com_te_susunda[c]) + 1u);
    // For w 5 the partners are 6 and 7 in role 1, 4 and 6 in role 2, 3 and 4 in role 3.
    int32_t p1 = role == 1 ? w + 1 : role == 2 ? w - 1 : w - 2;
    int32_t p2 = role == 1 ? w + 2 : role == 2 ? w + 1 : w - 1;
    if (com_wall_count(st, c, p1) < 1 || com_wall_count(st, c, p2) < 1) return 0;
    bool go = st.com_do_naki[c] == 2 ? random_below(2) == 0 : random_below(4) == 0;
    if (!go) return 0;
    com_carry_out_chi(st, c, j, role);
    return 1;
}

// Unlike a chi, a pon has no final draw that can refuse it; the random draw here only moves
// com_te_susunda.
int32_t mahjong_com_pon_decide(mahjong_state& st, int32_t c) {
    if (!computer_is_valid(c)) return 0;
    com_arrays a = com_of(st, c);
    int32_t w = tile_kind(st.last_sute);
    if (st.com_is_tenpai[c] != 0 || own_discard_of_kind(st, c, w)) return 0;
    bool planned = false;
    for (int32_t s = 0; s < mj_hand_slots; ++s)
        if (a.melds[s] == 0 && a.plan[s] == w && a.roles[s] == 4) planned = true;
    if (!planned) return 0;
    if (st.com_do_naki[c] == 0 || a.melds[11] != 0) return 0;
    if (random_below(2) == 1) st.com_te_susunda[c] = int32_t(uint32_t(st.com_te_susunda[c]) + 1u);
    if (com_wall_count(st, c, w) < 2) return 0;
    com_carry_out_pon(st, c);
    return 1;
}

int32_t mahjong_com_pull_target(mahjong_state& st, int32_t c) {
    if (!mahjong_com_target_available(st, c)) return 0;
    com_arrays a = com_of(st, c);
    // Melded slots already hold their tiles in the ready copy. Availability is tested before this
    // loop because nothing here returns tiles after a partial pull.
    for (int s = 0; s < mj_hand_slots; ++s)
        if (a.melds[s] == 0) a.ready[s] = mahjong_wall_take_kind(st.wall, a.plan[s]);
    std::copy(a.ready, a.ready + mj_hand_slots, a.hand);
    return 1;
}

// Pulls the full target of 14, then drops one tile. Codes 6 and 62 choose it by slot or role, the
// others by comparing two random trials.
int32_t mahjong_com_pull_target_swap(mahjong_state& st, int32_t c, int32_t tile) {
    if (!mahjong_com_pull_target(st, c)) return 0;
    com_arrays a = com_of(st, c);
    int32_t code = st.com_lvl[c];
    int32_t s = 13;
    if (code == 62) {
        for (int32_t i = 0; i <= 12; ++i)
            if (a.roles[i] == 0) {
                s = i;
                break;
            }
    } else if (code != 6) {
        int32_t m = 0;
        while (m < 13 && a.melds[m] != 0) ++m;
        auto trial = [&](int32_t& value) {
            int32_t slot = m + random_below(14 - m);
            // Each trial needs a fresh hand, because the previous one emptied a slot and sorted
            // the rest. The slot number still fits the ready copy, which stays unsorted.
            mahjong_com_rebuild_hand(st, c);
            a.hand[slot] = tile_empty;
            mahjong_sort_concealed(a.hand, a.melds);
            int32_t furiten = mahjong_player_furiten(st, c);
            int32_t waits = 0, on_tile = 0;
            for (int i = 0; i < mj_hand_slots && st.eval.waits[i] != list_end; ++i) {
                ++waits;
                if (st.eval.waits[i] == tile_kind(tile)) ++on_tile;
            }
            // Three waits without furiten or the given tile score 3; two waits including that tile
            // score 2 - 10 = -8.
            value = waits - 10 * (furiten + on_tile);
            return slot;
        };
        int32_t v1 = 0, v2 = 0;
        s = trial(v1);
        int32_t s2 = trial(v2);
        if (v2 > v1) s = s2;
        mahjong_wall_put_back(st.wall, a.ready[s]);
    }
    // The tile of slot 13 fills the gap, or is itself dropped when s is 13. The copy that follows
    // also wipes out the trials' changes to the hand.
    a.ready[s] = a.ready[13];
    a.ready[13] = tile_empty;
    std::copy(a.ready, a.ready + mj_hand_slots, a.hand);
    return 1;
}

// Until the computer is ready, planned kinds stand in for its concealed tiles, kind 15 as code
// 150; afterwards the ready copy replaces both tiles and melds.
void mahjong_com_rebuild_hand(mahjong_state& st, int32_t c) {
    if (!computer_is_valid(c)) return;
    com_arrays a = com_of(st, c);
    if (st.com_is_tenpai[c] != 0) {
        std::copy(a.ready, a.ready + mj_hand_slots, a.hand);
        std::copy(a.ready_melds, a.ready_melds + mj_hand_slots, a.melds);
        return;
    }
    for (int s = 0; s < mj_hand_slots; ++s)
        if (a.melds[s] == 0) a.hand[s] = int32_t(uint32_t(a.plan[s]) * 10u);
}

// The chance of discarding from slots 0 to 12 falls as discards pile up: 100% below 4, 55% at 10,
// 30% from 18 on. Otherwise the tile in slot 13 goes.
int32_t mahjong_com_pick_discard(mahjong_state& st, int32_t c) {
    if (!computer_is_valid(c)) return 13;
    int32_t n = discard_count(player_discards(st, c));
    int32_t p = n < 4 ? 100 : n < 7 ? 70 : n < 14 ? 55 : n < 18 ? 40 : 30;
    if (random_below(100) < p) return random_below(13);
    return 13;
}
