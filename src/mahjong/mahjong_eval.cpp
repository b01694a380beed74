/*
 * Judges the hand of the context's player. It counts the concealed tiles per kind, tests for a
 * winning form, records the possible splits, lets the yaku checks fill one list per record and
 * keeps the best score. Counts, pairs, records and lists share one static scratch, so each call
 * overwrites the last one's working data and evaluations must not overlap. Counting and pair
 * collection come before any form test or split, which read them from the scratch. The wait search
 * runs the same form test on one trial tile after another.
 */
#include "mahjong/mahjong_eval.h"

#include <algorithm>
#include <cstring>

#include "mahjong/mahjong_internal.h"

namespace {

// A kind is the tile number divided by 10: 1 to 9, 11 to 19 and 21 to 29 are the suits, 31 to 37
// the honours. No tile has kind 10, 20 or 30, and split_sets relies on those counts being zero.
constexpr int32_t orphan_kinds[13] = {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37};
constexpr int max_records = 4;  // three standard splits plus one seven-pairs or thirteen-orphans record

// Scratch of one evaluation. Everything is fixed-size; an evaluation allocates nothing.
struct eval_scratch {
    int32_t counts[mj_kinds];  // concealed tiles per kind
    int32_t pairs[8];          // kinds with a count of at least 2, ascending, 0 after the last
    int32_t pair_count;
    int32_t tiles[mj_hand_slots];
    int32_t kinds[mj_hand_slots];
    hand_decomposition records[max_records + 1];
    yaku_list lists[max_records];
};
eval_scratch scratch;

// Concealed tiles (meld flag 0) per kind, in slot order; a tile above 399 (600, or a negative tile read
// as unsigned) ends the counting.
void count_kinds(const int32_t* tiles, const int32_t* melds, int32_t* counts) {
    std::fill(counts, counts + mj_kinds, 0);
    for (int i = 0; i < mj_hand_slots; ++i) {
        if (melds[i] != 0) continue;
        uint32_t t = static_cast<uint32_t>(tiles[i]);
        // The limit keeps t / 10 at 39 or below; tile 374, for example, counts as kind 37. A tile
        // value of 0 lands in index 0, which the searches skip by starting at kind 1.
        if (t > 399) break;
        ++counts[t / 10];
    }
}

// Stops at seven kinds so that the closing 0 still fits into the eight entries. A kind held four
// times is entered once, so a pair count of 7 means seven different kinds.
int32_t collect_pairs(const int32_t* counts, int32_t* pairs) {
    int32_t n = 0;
    for (int k = 1; k < mj_kinds && n < 7; ++k)
        if (counts[k] >= 2) pairs[n++] = k;
    pairs[n] = 0;
    return n;
}

// With all 13 kinds present, a sum of 14 means that exactly one of them is doubled, which leaves
// no room for another tile in a 14-tile hand.
bool thirteen_orphans(const int32_t* counts) {
    int32_t sum = 0;
    for (int32_t k : orphan_kinds) {
        if (counts[k] < 1) return false;
        sum += counts[k];
    }
    return sum == 14;
}

// Where split_sets puts the sets it finds; nullptr when only the verdict counts.
struct set_sink {
    hand_decomposition* rec;
    int32_t melds;  // melds in the record so far
    bool overflow;
};

// A null sink makes this do nothing, so split_sets can run as a pure test. A fifth set is not
// stored but raises overflow, which makes split_sets reject the whole split.
void sink_add(set_sink* sink, int32_t kind, bool sequence, int32_t fu) {
    if (!sink) return;
    if (sink->melds >= 4) {
        sink->overflow = true;
        return;
    }
    hand_decomposition& r = *sink->rec;
    r.meld_kind[sink->melds] = kind;
    r.meld_is_seq[sink->melds] = sequence ? 1 : 0;
    r.meld_marker[sink->melds] = 0;
    r.meld_fu[sink->melds] = fu;
    ++sink->melds;
}

// 2 for kinds 2 to 8 of a suit, 4 for terminals and honours.
int32_t triplet_fu(int32_t kind) { return kind_is_number(kind) && kind % 10 >= 2 && kind % 10 <= 8 ? 2 : 4; }

// Splits the counts (the pair already taken off) into sets: kinds 1 to 29 in ascending order by their
// remaining count, triplets before sequences, then the honours, which only form triplets. The counts are
// used up. False when a count would go below zero, a number kind holds more than four, or an honour
// holds one, two or four.
bool split_sets(int32_t* c, set_sink* sink) {
    // Working upwards, the lowest remaining kind can only be used by a triplet or by a sequence
    // starting there. Taking the triplet first loses no win: three equal sequences such as 123 123
    // 123 need three of each kind, which also divide into 111 222 333.
    for (int k = 1; k <= 29; ++k) {
        switch (c[k]) {
        case 0:
            break;
        case 1:
        case 2: {
            int32_t n = c[k];
            c[k] = 0;
            // A sequence starting at 8 or 9 of a suit reaches the empty kind behind it, so a count
            // goes negative and the split fails. For k = 29, c[30] drops to -1. This keeps
            // sequences from running into the next suit or the honours.
            c[k + 1] -= n;
            c[k + 2] -= n;
            if (c[k + 1] < 0 || c[k + 2] < 0) return false;
            sink_add(sink, k, true, 0);
            if (n == 2) sink_add(sink, k, true, 0);
            break;
        }
        case 3:
            c[k] = 0;
            // A concealed triplet is worth twice the basic value: 4 fu for kind 5, 8 fu for kind 9
            // or an honour.
            sink_add(sink, k, false, 2 * triplet_fu(k));
            break;
        case 4:
            c[k] = 0;
            c[k + 1] -= 1;
            c[k + 2] -= 1;
            if (c[k + 1] < 0 || c[k + 2] < 0) return false;
            sink_add(sink, k, false, 2 * triplet_fu(k));
            sink_add(sink, k, true, 0);
            break;
        default:
            return false;
        }
    }
    for (int k = 31; k <= 37; ++k) {
        if (c[k] == 0) continue;
        if (c[k] != 3) return false;
        c[k] = 0;
        sink_add(sink, k, false, 2 * triplet_fu(k));
    }
    return !(sink && sink->overflow);
}

// Each pair is tried on a fresh copy because split_sets uses up its counts. Tiles of declared
// melds are not in the counts, so only the concealed rest has to divide into sets.
bool standard_form(const int32_t* counts, const int32_t* pairs, int32_t pair_count) {
    for (int i = 0; i < pair_count; ++i) {
        int32_t c[mj_kinds];
        std::copy(counts, counts + mj_kinds, c);
        c[pairs[i]] -= 2;
        if (split_sets(c, nullptr)) return true;
    }
    return false;
}

// The form test on the scratch counts and pair kinds.
int32_t form_of_counts() {
    // Seven pairs is tested before the standard form, so 11223344556677 gives 2 although it also
    // splits into sequences. build_records still looks for those splits.
    if (thirteen_orphans(scratch.counts)) return 3;
    if (scratch.pair_count == 7) return 2;
    if (standard_form(scratch.counts, scratch.pairs, scratch.pair_count)) return 1;
    return 0;
}

void blank_record(hand_decomposition& r, int32_t form) {
    std::memset(&r, 0, sizeof r);
    r.form = form;
}

// The melds that the meld flags declare, from slots 0, 3, 6, 9, 12.
bool add_flagged_melds(hand_decomposition& r, const hand_ref& h, set_sink& sink) {
    // The first slot of each group of three supplies both flag and kind. For a sequence it must be
    // the lowest tile, since has_sequence_at and the fu tests treat meld_kind as the start of the
    // run.
    for (int g = 0; g < 15; g += 3) {
        int32_t flag = h.melds[g];
        int32_t kind = tile_kind(h.tiles[g]);
        bool sequence = false;
        // The marker tells later steps where a set came from: its position from 1 for flags 1, 4
        // and 5, -2 for flag -1, and 0 for sets found by split_sets. The fu for flags 4, 5 and -1
        // are 2, 8 and 16 for kind 5, and 4, 16 and 32 for an honour.
        int32_t fu = 0, marker = sink.melds + 1;
        if (flag == 1) {
            sequence = true;
        } else if (flag == 4) {
            fu = triplet_fu(kind);
        } else if (flag == 5) {
            fu = 4 * triplet_fu(kind);
        } else if (flag == -1) {
            fu = 8 * triplet_fu(kind);
            marker = -2;
        } else {
            continue;
        }
        if (sink.melds >= 4) return false;
        r.meld_kind[sink.melds] = kind;
        r.meld_is_seq[sink.melds] = sequence ? 1 : 0;
        r.meld_marker[sink.melds] = marker;
        r.meld_fu[sink.melds] = fu;
        ++sink.melds;
    }
    return true;
}

bool has_sequence_at(const hand_decomposition& r, int32_t kind) {
    for (int m = 0; m < 4; ++m)
        if (r.meld_is_seq[m] && r.meld_kind[m] == kind) return true;
    return false;
}

bool has_triplet_of(const hand_decomposition& r, int32_t kind) {
    for (int m = 0; m < 4; ++m)
        if (!r.meld_is_seq[m] && r.meld_kind[m] == kind) return true;
    return false;
}

// The fu of a standard record; w is the kind of slot 13.
void standard_fu(hand_decomposition& r, const hand_eval_context& cx, int32_t w) {
    bool open = false;
    for (int m = 0; m < 4; ++m) open = open || marker_is_open(r.meld_marker[m]);
    // The base is 20 for an open hand won on a discard, 30 for a closed one, and 22 for a
    // self-draw, its 2 extra fu included.
    int32_t fu = 20;
    if (cx.is_tumo)
        fu = 22;
    else if (!open)
        fu = 30;
    int32_t p = r.pair_kind;
    if (p == 31 + cx.seat_wind) fu += 2, r.pair_fu += 2;
    // A wind that is both seat and prevailing wind counts once: with both winds 0, a pair of kind
    // 31 earns 2 fu, not 4.
    if (cx.seat_wind != cx.prevailing_wind && p == 31 + cx.prevailing_wind) fu += 2, r.pair_fu += 2;
    if (p >= 35 && p <= 37) fu += 2, r.pair_fu += 2;

    // An edge wait is a 3 completing 1-2-3 or a 7 completing 7-8-9. For w = 13 the sequence must
    // start at 11, for w = 17 at 17 itself.
    bool edge = kind_is_number(w) &&
                ((w % 10 == 3 && has_sequence_at(r, w - 2)) || (w % 10 == 7 && has_sequence_at(r, w)));
    if (edge || has_sequence_at(r, w - 1) || p == w || has_triplet_of(r, w)) fu += 2;

    // A discard that is neither the pair nor part of a sequence completed its triplet, which then
    // no longer counts as concealed: marker 99 and half the fu, 8 to 4 for an honour. If a
    // sequence contains w, the tile is credited to that sequence and the triplet keeps its value.
    // This must precede the summing of the meld fu.
    if (!cx.is_tumo && p != w) {
        bool in_sequence = false;
        for (int m = 0; m < 4; ++m)
            if (r.meld_is_seq[m] && r.meld_kind[m] <= w && w <= r.meld_kind[m] + 2) in_sequence = true;
        if (!in_sequence) {
            for (int m = 0; m < 4; ++m) {
                if (r.meld_is_seq[m] || r.meld_kind[m] != w) continue;
                r.meld_marker[m] = 99;
                r.meld_fu[m] /= 2;
            }
        }
    }
    for (int m = 0; m < 4; ++m) fu += r.meld_fu[m];
    r.fu = fu;
}

// The records of the hand, ended by a blank one; the count of real records.
int build_records(const mahjong_state& st, const hand_ref& h) {
    int n = 0;
    for (int i = 0; i < scratch.pair_count; ++i) {
        // n advances only after a complete split, so a failed attempt's record is blanked and
        // reused by the next pair.
        hand_decomposition& r = scratch.records[n];
        blank_record(r, 0);
        r.pair_kind = scratch.pairs[i];
        int32_t c[mj_kinds];
        std::copy(scratch.counts, scratch.counts + mj_kinds, c);
        c[r.pair_kind] -= 2;
        set_sink sink{&r, 0, false};
        if (!add_flagged_melds(r, h, sink)) continue;
        if (!split_sets(c, &sink)) continue;
        if (++n == 3) break;
    }
    // Record forms are numbered differently from the form test: 0 standard, 1 seven pairs, 2
    // thirteen orphans, -1 the end mark. With three standard splits no seven-pairs record is
    // added; 11223344556677 reaches that with the pairs 1, 4 and 7.
    if (n == 0 && thirteen_orphans(scratch.counts)) blank_record(scratch.records[n++], 2);
    if (n < 3 && scratch.pair_count == 7) blank_record(scratch.records[n++], 1);
    blank_record(scratch.records[n], -1);

    int32_t w = tile_kind(h.tiles[13]);
    for (int i = 0; i < n; ++i) {
        hand_decomposition& r = scratch.records[i];
        if (r.form == 1)
            r.fu = 25;
        else if (r.form == 2)
            r.fu = 30;
        else
            standard_fu(r, st.eval, w);
    }
    return n;
}

int32_t ceil_hundredth(int32_t x) { return (x + 99) / 100; }

// The amount a non-dealer's win takes from the dealer, or a dealer's win from each player. Used
// from 6 han upwards.
int32_t limit_points(int32_t han) {
    if (han <= 7) return 60;
    if (han <= 10) return 80;
    if (han <= 12) return 120;
    if (han <= 199) return 160;
    if (han <= 299) return 320;
    return 480;
}

// Scores every record and keeps the best into the context.
int32_t score_records(hand_eval_context& cx, int n) {
    cx.fu = cx.han = cx.score = cx.pay_1 = cx.pay_2 = 0;
    bool taken = false;
    bool dealer = cx.seat_wind == 0;
    for (int i = 0; i < n; ++i) {
        hand_decomposition& r = scratch.records[i];
        r.score = 0;
        if (r.fu == -1) continue;
        if (r.fu != 25) r.fu = (r.fu + 9) / 10 * 10;
        if (r.han < 6) {
            int32_t base = 0;
            // The cap of 2000 is the five-han limit. A non-dealer with 3 han and 30 fu has a base
            // of 30 << 5 = 960, hence a score of 39 and payments of 20 and 10.
            if (r.han >= 1) base = std::min<int32_t>(r.fu << (r.han + 2), 2000);
            if (dealer) {
                r.score = ceil_hundredth(6 * base);
                r.pay_1 = r.pay_2 = ceil_hundredth(2 * base);
            } else {
                r.score = ceil_hundredth(4 * base);
                r.pay_1 = ceil_hundredth(2 * base);
                r.pay_2 = ceil_hundredth(base);
            }
        } else {
            int32_t l = limit_points(r.han);
            if (dealer) {
                r.pay_1 = r.pay_2 = l;
                r.score = 3 * l;
            } else {
                r.score = 2 * l;
                r.pay_1 = l;
                r.pay_2 = l / 2;
            }
        }
        // A record replaces the best one only if neither its score nor its han is lower; on a full
        // tie the later record stays.
        if (r.score >= cx.score && r.han >= cx.han) {
            cx.fu = r.fu;
            cx.han = r.han;
            cx.score = r.score;
            cx.pay_1 = r.pay_1;
            cx.pay_2 = r.pay_2;
            std::memcpy(cx.yaku, scratch.lists[i].entry, sizeof cx.yaku);
            taken = true;
        }
    }
    return taken ? cx.score : 0;
}

}  // namespace

int32_t mahjong_eval_form(mahjong_state& st) {
    hand_ref h = player_hand(st, st.eval.player);
    count_kinds(h.tiles, h.melds, scratch.counts);
    scratch.pair_count = collect_pairs(scratch.counts, scratch.pairs);
    return form_of_counts();
}

int32_t mahjong_tenpai_waits(mahjong_state& st) {
    hand_eval_context& cx = st.eval;
    hand_ref h = player_hand(st, cx.player);
    int32_t kept = h.tiles[13];
    std::fill(cx.waits, cx.waits + mj_hand_slots, list_end);
    // Slot 13 is emptied in the player's own hand, not in a copy, so it must be restored before
    // returning.
    h.tiles[13] = 0;
    count_kinds(h.tiles, h.melds, scratch.counts);
    int32_t n = 0;
    for (int k = 1; k < mj_kinds; ++k) {
        if (!kind_is_real(k) || scratch.counts[k] == 4) continue;
        // The trial tile is taken out again after the test, and the pairs are collected anew for
        // each kind because they depend on it.
        ++scratch.counts[k];
        scratch.pair_count = collect_pairs(scratch.counts, scratch.pairs);
        // The list holds at most 13 waits before its end mark.
        if (form_of_counts() != 0 && n < mj_hand_slots - 1) cx.waits[n++] = k;
        --scratch.counts[k];
    }
    h.tiles[13] = kept;
    return n;
}

int32_t mahjong_player_tenpai(mahjong_state& st, int32_t player) {
    if (!player_is_valid(player)) return 0;
    st.eval.player = player;
    return mahjong_tenpai_waits(st);
}

int32_t mahjong_evaluate(mahjong_state& st) {
    hand_eval_context& cx = st.eval;
    if (mahjong_eval_form(st) == 0) return 0;
    hand_ref h = player_hand(st, cx.player);
    int n = build_records(st, h);
    for (int i = 0; i < mj_hand_slots; ++i) {
        scratch.tiles[i] = h.tiles[i];
        scratch.kinds[i] = tile_kind(h.tiles[i]);
    }
    for (int i = 0; i < n; ++i) {
        hand_decomposition& r = scratch.records[i];
        yaku_list& list = scratch.lists[i];
        yaku_list_clear(list);
        yaku_scan scan{st, cx, r, scratch.tiles, scratch.kinds, h.melds, scratch.kinds[13], list};
        if (r.form == 0)
            yaku_check_standard(scan);
        else if (r.form == 1)
            yaku_check_seven_pairs(scan);
        else
            yaku_check_thirteen_orphans(scan);
        r.han = list.total_han;
        // A fu of -1 makes score_records skip the record, so a split without yaku han scores
        // nothing whatever its total_han.
        if (list.yaku_han == 0)
            r.fu = -1;
        else if (list.yaku_han == 1 && r.fu == 20)
            r.fu = 30;
    }
    return score_records(cx, n);
}

int32_t mahjong_player_evaluate(mahjong_state& st, int32_t player) {
    if (!player_is_valid(player)) return 0;
    hand_eval_context& cx = st.eval;
    cx.player = player;
    if (player == mj_human) {
        cx.seat_wind = st.my_kaze;
        cx.after_reach = st.my_reach_cyokugo;
        cx.reach = st.my_is_reach;
    } else {
        cx.seat_wind = st.com_kaze[player];
        cx.after_reach = st.com_reach_cyokugo[player];
        cx.reach = st.com_is_reach[player];
    }
    std::fill(cx.dora, cx.dora + 2 * mj_dora_slots, list_end);
    cx.prevailing_wind = st.ba_kaze;
    cx.first_turn = st.o_is_tenho;
    cx.last_tile = st.o_is_haitei;
    cx.is_tumo = st.o_is_tumo;
    cx.after_kan = st.o_is_kan_cyokugo;

    int n = 0;
    while (n < mj_dora_slots && st.dora[n] != list_end) {
        cx.dora[n] = st.dora[n];
        ++n;
    }
    // With this set, one indicator of each list counts: the open one stays in entry 0, a permitted
    // reach indicator goes to entry 1, and the mark in entry 2 cuts off the rest.
    bool first_only = st.con_en != 0 && st.kandora == 0;
    if (first_only) {
        n = 1;
        cx.dora[1] = list_end;
    }
    if (cx.reach != 0) {
        if (st.con_en == 0 || st.uradora != 0)
            for (int i = 0; i < mj_dora_slots && st.dora_ura[i] != list_end; ++i) cx.dora[n + i] = st.dora_ura[i];
        if (first_only) cx.dora[2] = list_end;
    }
    return mahjong_evaluate(st);
}

int32_t mahjong_limit_class(const hand_eval_context& cx) {
    // The division brings dealer and non-dealer wins to one scale: a dealer's 120 and a
    // non-dealer's 80 both give 40, which is class 1.
    int32_t v = cx.seat_wind == 0 ? cx.score / 3 : cx.score / 2;
    constexpr int32_t limits[7] = {40, 60, 80, 120, 160, 320, 480};
    int32_t c = 0;
    while (c < 7 && v >= limits[c]) ++c;
    return c;
}

int32_t mahjong_yaku_number(const char* name) {
    if (!name) return 0;
    // The first match wins, so a name that begins with another table name must stand before it.
    for (int i = 0; i < yaku_name_count; ++i) {
        const char* entry = yaku_name_table[i];
        std::size_t len = std::strlen(entry);
        if (std::strncmp(entry, name, len) == 0) return i;
    }
    return 0;
}
