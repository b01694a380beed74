/*
 * Builds and shuffles the wall, takes tiles out and puts them back, and uses this for luck-biased
 * draws, the dora indicator and the payments of an exhausted hand. Slots below draw_index are
 * spent; taking a tile from further up moves the front tile into the gap, so the live wall stays
 * one unbroken range. The biased picks draw several candidates, rate them, keep one and return the
 * rest, so the wall shrinks by one tile. Tiles, reserved marks and both count tables must change
 * together, because availability queries read the counts alone.
 */
#include "mahjong/mahjong_wall.h"

#include <algorithm>

#include "core/vm/random.h"
#include "mahjong/mahjong_eval.h"
#include "mahjong/mahjong_ops.h"

namespace {

constexpr int32_t orphan_kinds[13] = {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37};

// Leaves out characters 2 to 8: 34 - 7 = 27 kinds with four copies each make the 108 tiles.
bool in_three_player_wall(int32_t kind) { return kind_is_real(kind) && !(kind >= 2 && kind <= 8); }

// The wall in kind order, then the two shuffle passes.
void fill(mahjong_wall& w, bool three_players) {
    std::fill(w.count_all, w.count_all + mj_kinds, 0);
    std::fill(w.tiles, w.tiles + mj_wall_slots, list_end);
    std::fill(w.reserved, w.reserved + mj_wall_slots, uint8_t(0));
    int32_t n = 0;
    for (int32_t k = 1; k < mj_kinds; ++k) {
        if (three_players ? !in_three_player_wall(k) : !kind_is_real(k)) continue;
        w.count_all[k] = 4;
        for (int32_t copy = 0; copy < 4; ++copy) w.tiles[n++] = k * 10 + copy;
    }
    // Nothing is reserved in a new wall, so both tables start equal.
    std::copy(w.count_all, w.count_all + mj_kinds, w.count_unreserved);
    w.size = n;
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t j = 0; j < n; ++j) std::swap(w.tiles[j], w.tiles[random_below(n)]);
    w.draw_index = 0;
}

// The slot below the draw index takes the place of the taken slot s; the draw index goes up.
int32_t take_slot(mahjong_wall& w, int32_t s) {
    // s must be a live slot. With draw_index 10 and s 25, slot 10's tile and its reserved mark
    // both move to 25 and the index becomes 11; without the mark a reserved tile would become
    // drawable. The caller adjusts the counts.
    int32_t tile = w.tiles[s];
    w.tiles[s] = w.tiles[w.draw_index];
    w.reserved[s] = w.reserved[w.draw_index];
    ++w.draw_index;
    return tile;
}

bool holds_kind(const mahjong_wall& w, int32_t s, int32_t kind) { return tile_kind(w.tiles[s]) == kind; }

int32_t count_at(const int32_t* counts, int32_t kind) { return kind >= 0 && kind < mj_kinds ? counts[kind] : 0; }

// Widened to 64 bits so that a huge script value cannot overflow.
int64_t times4(int32_t v) { return int64_t(v) * 4; }

// The human's rating of a candidate: a winning tile above everything, then closeness to the hand.
int32_t human_rating(mahjong_state& st, int32_t tile, const int32_t* count) {
    // The candidate sits in slot 13 only while it is evaluated; whatever the slot held before is
    // replaced by an empty one.
    st.my_pre_te[13] = tile;
    int32_t score = mahjong_player_evaluate(st, mj_human);
    st.my_pre_te[13] = tile_empty;
    if (score != 0) return score + 1000;
    int32_t k = tile_kind(tile);
    if (k > 30) {
        // Honours form no runs, so only held copies count, plus one per different terminal or
        // honour kind in hand: with two 31s and a 1 that is 10 + 2 = 12.
        int32_t r = 5 * count[k];
        for (int32_t o : orphan_kinds)
            if (count[o] != 0) ++r;
        return r;
    }
    int32_t d = k % 10;
    int32_t r = 2 * count[k];
    if (d > 1) r += 2 * count[k - 1];
    if (d < 9) r += 2 * count[k + 1];
    if (d > 2) r += 2 * count[k - 2];
    if (d < 8) r += 2 * count[k + 2];
    if (d > 3) r += count[k - 3];
    if (d < 7) r += count[k + 3];
    // Filling a gap earns 5 more: holding just 3 and 5, a 4 rates 2 + 2 + 5, plus 2 from the odd
    // digits below, 11 in all. At digit 1 or 9 one neighbour is an index no tile has, such as 10,
    // so the bonus cannot apply.
    if (count[k] == 0 && count[k - 1] != 0 && count[k + 1] != 0) r += 5;
    int32_t suit = k / 10 * 10;
    for (int32_t n = 1; n <= 9; n += 2)
        if (count[suit + n] != 0) ++r;
    return r;
}

// Draws five candidates (fewer when the wall runs out), keeps the best (or worst) by the human's rating
// and puts the others back in candidate order.
int32_t human_pick_of_five(mahjong_state& st, const int32_t* count, bool best) {
    int32_t cand[5];
    int n = 0;
    while (n < 5) {
        int32_t t = mahjong_wall_draw_next(st.wall);
        if (t == list_end) break;
        cand[n++] = t;
    }
    if (n == 0) return list_end;
    int keep = 0;
    int32_t kept = human_rating(st, cand[0], count);
    // When the worst is wanted, a winning first candidate is capped at 999: a non-winning one
    // still replaces it, another winning one cannot.
    kept = best ? std::max(kept, 0) : std::min(kept, 999);
    for (int i = 1; i < n; ++i) {
        int32_t r = human_rating(st, cand[i], count);
        if (best ? r > kept : r < kept) {
            keep = i;
            kept = r;
        }
    }
    // Tiles go back only after all draws are done; otherwise a returned tile could turn up again
    // as a candidate.
    for (int i = 0; i < n; ++i)
        if (i != keep) mahjong_wall_put_back(st.wall, cand[i]);
    return cand[keep];
}

constexpr int32_t number_weight[10] = {0, 0, 1, 2, 3, 3, 3, 2, 1, 0};

// Rates how well kind k fits the plan, where count holds two per planned copy and one per recent
// discard. With 4, 5 and 6 planned once each, a 5 rates 3 + 4 + 2 + 2 + 3 = 14; an honour planned
// once rates at least 30.
int32_t com_rating(const mahjong_state& st, int32_t k, const int32_t* count) {
    // The three-player wall has only 1 and 9 in this suit, so no runs are possible and copies
    // alone count. At count 0 the result is -3, below every other kind.
    if (st.maj_mode == 3 && k < 10) return 15 * count[k] - 3;
    if (k > 30) return 15 * count[k] + (k >= 35 ? 1 : 0);
    int32_t d = k % 10;
    int32_t r = number_weight[d] + 2 * count[k];
    if (d > 1) r += count[k - 1];
    if (d < 9) r += count[k + 1];
    int32_t suit = k / 10 * 10;
    for (int32_t n = 1; n <= 9; ++n)
        if (count[suit + n] != 0) ++r;
    return r;
}

// A computer that is not ready takes the lowest rated of four candidates.
int32_t com_plain_pick(mahjong_state& st, int32_t c) {
    int32_t count[mj_kinds] = {};
    for (int j = 0; j < mj_hand_slots; ++j) {
        int32_t kind = st.com_end[c * mj_hand_slots + j];
        if (kind >= 1 && kind <= 37) ++count[kind];
    }
    // Doubling must precede the discards, so that a planned copy weighs 2 and each of the last
    // three discards 1.
    for (int32_t& x : count) x *= 2;
    const int32_t* sute = st.com_sute + c * mj_discard_slots;
    int32_t n = discard_count(sute);
    for (int32_t d = std::max(n - 3, 0); d < n; ++d)
        if (sute[d] >= 0 && sute[d] < 400) ++count[sute[d] / 10];

    int32_t cand[4];
    int m = 0;
    while (m < 4) {
        int32_t t = mahjong_wall_draw_next(st.wall);
        if (t == list_end) break;
        cand[m++] = t;
    }
    if (m == 0) return list_end;
    int keep = 0;
    int32_t kept = 0;
    for (int i = 0; i < m; ++i) {
        // The random 0 to 3 can reorder close ratings; on a tie the earlier candidate stays.
        int32_t v = com_rating(st, tile_kind(cand[i]), count) + random_below(4);
        if (i == 0)
            kept = std::min(v, 999);
        else if (v < kept) {
            keep = i;
            kept = v;
        }
    }
    for (int i = 0; i < m; ++i)
        if (i != keep) mahjong_wall_put_back(st.wall, cand[i]);
    return cand[keep];
}

// A ready computer with luck looks at four candidates and keeps the best scoring one.
int32_t com_luck_pick(mahjong_state& st, int32_t c) {
    // At luck 25, rolls 0 to 100 go on to the selection and higher ones give a plain draw; from
    // luck 100 every roll goes on.
    if (times4(st.com_luck[c]) < random_below(400)) return mahjong_wall_draw_next(st.wall);
    mahjong_com_rebuild_hand(st, c);
    int32_t* hand = st.com_pre_te + c * mj_hand_slots;
    int32_t cand[4];
    int m = 0;
    while (m < 4) {
        int32_t t = mahjong_wall_draw_next(st.wall);
        if (t == list_end) break;
        cand[m++] = t;
    }
    int keep = -1;
    // A candidate must score at least 2 to be chosen; otherwise keep stays -1.
    int32_t kept = 1;
    for (int i = 0; i < m; ++i) {
        hand[13] = cand[i];
        int32_t score = mahjong_player_evaluate(st, c);
        if (score > kept) {
            keep = i;
            kept = score;
        }
    }
    for (int i = 0; i < m; ++i)
        if (i != keep) mahjong_wall_put_back(st.wall, cand[i]);
    // Without a choice all candidates are already back in the wall, so this new draw may return
    // one of them.
    int32_t tile = keep >= 0 ? cand[keep] : mahjong_wall_draw_next(st.wall);
    hand[13] = tile_empty;
    return tile;
}

}  // namespace

void mahjong_wall_fill(mahjong_state& st) {
    fill(st.wall, false);
    st.pi_tumo_nokori = st.maj_mode == 2 ? 40 : 70;
}

void mahjong_wall_fill_3p(mahjong_state& st) {
    fill(st.wall, true);
    st.pi_tumo_nokori = 55;
}

int32_t mahjong_wall_draw_next(mahjong_wall& w) {
    // Reserved tiles are stepped over and stay live, so -1 can be returned while draw_index is
    // still below size.
    int32_t s = w.draw_index;
    while (s < w.size && w.reserved[s]) ++s;
    if (s >= w.size) return list_end;
    int32_t tile = take_slot(w, s);
    int32_t k = tile_kind(tile);
    --w.count_all[k];
    --w.count_unreserved[k];
    return tile;
}

int32_t mahjong_wall_take_kind(mahjong_wall& w, int32_t kind) {
    if (!kind_is_real(kind)) return list_end;
    // A reserved copy is preferred. It left count_unreserved when it was reserved, so only
    // count_all falls here.
    for (int32_t s = w.size - 1; s >= w.draw_index; --s) {
        if (!holds_kind(w, s, kind) || !w.reserved[s]) continue;
        --w.count_all[kind];
        return take_slot(w, s);
    }
    for (int32_t s = w.size - 1; s >= w.draw_index; --s) {
        if (!holds_kind(w, s, kind)) continue;
        --w.count_all[kind];
        if (!w.reserved[s]) --w.count_unreserved[kind];
        return take_slot(w, s);
    }
    return list_end;
}

int32_t mahjong_wall_take_unreserved_kind(mahjong_wall& w, int32_t kind) {
    if (!kind_is_real(kind)) return list_end;
    // Gives -1 when the only live copies are reserved, leaving the reservation intact.
    for (int32_t s = w.size - 1; s >= w.draw_index; --s) {
        if (!holds_kind(w, s, kind) || w.reserved[s]) continue;
        --w.count_all[kind];
        --w.count_unreserved[kind];
        return take_slot(w, s);
    }
    return list_end;
}

bool mahjong_wall_put_back(mahjong_wall& w, int32_t tile) {
    // Refuses before changing anything, for example a -1 from a failed draw. It does not test
    // whether the tile was really drawn; returning one still in the wall would duplicate it.
    if (!tile_is_real(tile) || w.draw_index <= 0 || w.draw_index > w.size) return false;
    --w.draw_index;
    int32_t k = tile_kind(tile);
    ++w.count_all[k];
    ++w.count_unreserved[k];
    // With size 136 and draw_index lowered from 14 to 13, r lies in 13 to 135. The tile at r moves
    // to the reopened slot 13 with its mark, and the returned tile takes r, unreserved.
    int32_t r = w.draw_index + random_below(w.size - w.draw_index);
    w.tiles[w.draw_index] = w.tiles[r];
    w.reserved[w.draw_index] = w.reserved[r];
    w.tiles[r] = tile;
    w.reserved[r] = 0;
    return true;
}

int32_t mahjong_wall_reserve_kind(mahjong_wall& w, int32_t kind) {
    if (!kind_is_real(kind)) return list_end;
    // The tile stays in its slot and in count_all; draws pass over it until mahjong_wall_take_kind
    // fetches it.
    for (int32_t s = w.size - 1; s >= w.draw_index; --s) {
        if (!holds_kind(w, s, kind) || w.reserved[s]) continue;
        w.reserved[s] = 1;
        --w.count_unreserved[kind];
        return w.tiles[s];
    }
    return list_end;
}

int32_t mahjong_wall_count_all(const mahjong_wall& w, int32_t kind) { return count_at(w.count_all, kind); }

int32_t mahjong_wall_count_unreserved(const mahjong_wall& w, int32_t kind) {
    return count_at(w.count_unreserved, kind);
}

int32_t mahjong_com_target_available(const mahjong_state& st, int32_t computer) {
    if (!computer_is_valid(computer)) return 0;
    int32_t count[mj_kinds];
    std::copy(st.wall.count_all, st.wall.count_all + mj_kinds, count);
    int32_t base = computer * mj_hand_slots;
    for (int j = 0; j < mj_hand_slots; ++j) {
        // Melded slots need nothing more from the wall.
        if (st.com_naki_flag[base + j] != 0) continue;
        int32_t kind = st.com_end[base + j];
        // Each concealed slot uses up one live copy, reserved or not: three slots of a kind with
        // two copies left reach -1 and fail.
        if (!kind_is_real(kind) || --count[kind] < 0) return 0;
    }
    return 1;
}

int32_t mahjong_my_draw_pick(mahjong_state& st) {
    int32_t count[mj_kinds] = {};
    for (int i = 0; i < mj_hand_slots; ++i) {
        int32_t t = st.my_pre_te[i];
        if (t > 0 && t < 380) ++count[t / 10];
    }
    // Luck 23 wins on 92 of 460 rolls, and 115 or more always. Unluck gets its own roll only after
    // luck has failed.
    if (random_below(460) < times4(st.my_luck)) return human_pick_of_five(st, count, true);
    if (random_below(460) < times4(st.my_unluck)) return human_pick_of_five(st, count, false);
    return mahjong_wall_draw_next(st.wall);
}

int32_t mahjong_com_draw_pick(mahjong_state& st, int32_t computer) {
    if (!computer_is_valid(computer)) return list_end;
    if (st.com_is_tenpai[computer] == 0) return com_plain_pick(st, computer);
    // Unluck of 100 or more always ends in the plain draw, since no roll exceeds 400.
    if (times4(st.com_unluck[computer]) < random_below(400)) return com_luck_pick(st, computer);
    return mahjong_wall_draw_next(st.wall);
}

int32_t mahjong_pick_dora_indicator(mahjong_state& st) {
    int32_t order[3] = {0, 1, 2};
    if (st.maj_mode == 4) {
        int32_t v = random_below(3);
        // A random first computer, then the others in turn: v = 2 gives 2, 0, 1.
        for (int j = 0; j < 3; ++j) order[j] = (v + j) % 3;
    }
    int32_t chosen = -1, extra = 0;
    bool minimise = false;
    int32_t looked = std::clamp(st.maj_mode - 1, 0, mj_computers);
    for (int j = 0; j < looked; ++j) {
        int32_t c = order[j];
        bool stop = true;
        switch (st.com_lvl[c]) {
        // Codes that do not stop are provisional: the search goes on, and a later computer with a
        // listed code replaces the choice.
        case 24: extra = 6, stop = false; break;
        case 41: extra = 4, stop = false; break;
        case 33: extra = 9, stop = false; break;
        case 73: extra = 4; break;
        case 90: extra = 9; break;
        case 96: extra = 10; break;
        case 65: extra = 9; break;
        case 82: extra = 4, minimise = true; break;
        default: continue;
        }
        chosen = c;
        if (stop) break;
    }
    if (chosen < 0) return mahjong_wall_draw_next(st.wall);
    const int32_t* plan = st.com_end + chosen * mj_hand_slots;
    // Counts the plan slots one kind above the indicator: a tile of kind 4 is worth 2 if the plan
    // holds two 5s.
    auto value = [plan](int32_t tile) {
        int32_t n = 0;
        for (int j = 0; j < mj_hand_slots; ++j)
            if (plan[j] == tile_kind(tile) + 1) ++n;
        return n;
    };
    int32_t best = mahjong_wall_draw_next(st.wall);
    if (best == list_end) return list_end;
    // One of the two tiles goes back each round, so a single tile leaves the wall; a tie keeps the
    // earlier one.
    for (int32_t e = 0; e < extra; ++e) {
        int32_t cand = mahjong_wall_draw_next(st.wall);
        if (cand == list_end) break;
        bool better = minimise ? value(cand) < value(best) : value(cand) > value(best);
        if (better) {
            mahjong_wall_put_back(st.wall, best);
            best = cand;
        } else {
            mahjong_wall_put_back(st.wall, cand);
        }
    }
    return best;
}

int32_t mahjong_settle_exhaustive_draw(mahjong_state& st) {
    // Per number of players and of ready players: what each not-ready player pays, what each ready
    // player receives, in units of 100.
    struct payment {
        int32_t pays, receives;
    };
    // Payments balance: with four players and one ready, three pay 10 and one receives 30.
    static constexpr payment table[5][4] = {
        {}, {}, {{0, 0}, {15, 15}, {0, 0}, {0, 0}}, {{0, 0}, {15, 30}, {30, 15}, {0, 0}},
        {{0, 0}, {10, 30}, {15, 15}, {30, 10}},
    };
    if (!mode_is_valid(st.maj_mode)) return 0;
    int32_t n = st.maj_mode;
    int32_t ready = 0;
    for (int32_t c = 0; c < n - 1; ++c)
        if (st.com_is_tenpai[c] != 0) ++ready;
    bool human_ready = mahjong_player_tenpai(st, mj_human) > 0;
    if (human_ready) ++ready;
    // Four ready players lie beyond the table's last column, and nobody pays.
    payment p = ready < 4 ? table[n][ready] : payment{0, 0};
    int32_t result = 0;
    // Scores wrap as script integers do.
    auto settle = [&](int32_t& score, bool is_ready, int32_t wind) {
        // Players who are not ready pay in either mode, but with in_suv set the ready ones receive
        // nothing.
        if (!is_ready)
            score = int32_t(uint32_t(score) - uint32_t(p.pays));
        else if (st.in_suv == 0)
            score = int32_t(uint32_t(score) + uint32_t(p.receives));
        // The function returns 1 when the player with wind 0 is ready.
        if (is_ready && wind == 0) result = 1;
    };
    for (int32_t c = 0; c < n - 1; ++c) settle(st.com_score[c], st.com_is_tenpai[c] != 0, st.com_kaze[c]);
    settle(st.my_score, human_ready, st.my_kaze);
    return result;
}
