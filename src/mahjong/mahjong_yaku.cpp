// The yaku catalogue: the name table and the checks that run over one split of a winning hand.
#include <algorithm>
#include <cstring>

#include "mahjong/mahjong_eval.h"
#include "mahjong/mahjong_internal.h"

// The order matters to mahjong_yaku_number: a longer name comes before every name that is its prefix.
const char* const yaku_name_table[yaku_name_count + 1] = {
    "その他", "天和", "地和", "人和", "九連宝燈", "緑一色", "大車輪", "字一色", "大三元", "百万石",
    "四槓子", "四連刻", "清老頭", "大四喜", "小四喜", "四暗刻単騎", "四暗刻", "国士無双", "清一色", "混一色",
    "混老頭", "二盃口", "ジュンチャン", "三槓子", "小三元", "三暗刻", "三連刻", "対々和", "七対子", "一気通貫",
    "三色同刻", "三色同順", "チャンタ", "ダブル立直", "ハイテイ", "嶺上開花", "タンヤオ", "平和", "一盃口", "立直",
    "一発", "自摸", "ダブ東", "ダブ南", "ダブ西", "ダブ北", "東", "南", "西", "北",
    "白", "発", "中", "ドラドラ", "ドラ３", "ドラ４", "ドラ５", "ドラ６", "ドラ７", "ドラ８",
    "ドラ爆", "ドラ", "役牌", "",
};

// An empty name marks a free slot for yaku_add, and zeroing the list makes every slot free and
// both han sums 0. A list has to be cleared before its first use.
void yaku_list_clear(yaku_list& list) { std::memset(&list, 0, sizeof list); }

// Takes the first slot with an empty name. When none is left, the last slot is renamed to the
// catch-all entry and gathers the surplus: if it held a 1-han yaku, a further 2-han yaku leaves it
// at 3.
void yaku_add(yaku_list& list, int32_t number, int32_t han, bool is_dora) {
    yaku_entry* e = nullptr;
    for (yaku_entry& x : list.entry)
        if (x.name[0] == '\0') {
            e = &x;
            break;
        }
    if (e) {
        // The copy stops one byte short of the field, so the terminator is the zero that clearing
        // left in the last byte.
        std::strncpy(e->name, yaku_name_table[number], sizeof e->name - 1);
        e->han = han;
    } else {
        e = &list.entry[mj_yaku_slots - 1];
        std::strncpy(e->name, yaku_name_table[yaku_other], sizeof e->name - 1);
        e->han += han;
    }
    // Dora raise total_han but not yaku_han, so a hand whose only han are dora ends with yaku_han
    // at 0.
    if (!is_dora) list.yaku_han += han;
    list.total_han += han;
}

// Finds the entry by its full name and empties it; a name not in the list changes nothing. The
// hole is the first free slot for the next yaku_add, so a replacement lands in the removed yaku's
// place.
void yaku_remove(yaku_list& list, int32_t number) {
    for (yaku_entry& x : list.entry) {
        if (x.name[0] != '\0' && std::strcmp(x.name, yaku_name_table[number]) == 0) {
            list.total_han -= x.han;
            std::memset(&x, 0, sizeof x);
            return;
        }
    }
}

namespace {

bool record_open(const hand_decomposition& r) {
    for (int m = 0; m < 4; ++m)
        if (marker_is_open(r.meld_marker[m])) return true;
    return false;
}

// A meld that is not a sequence counts as a triplet. Kinds that do not exist, such as 10 or 20,
// match no meld, and the checks for consecutive triplets rely on that at the end of a suit.
bool triplet_of(const hand_decomposition& r, int32_t kind) {
    for (int m = 0; m < 4; ++m)
        if (!r.meld_is_seq[m] && r.meld_kind[m] == kind) return true;
    return false;
}

bool sequence_at(const hand_decomposition& r, int32_t kind) {
    for (int m = 0; m < 4; ++m)
        if (r.meld_is_seq[m] && r.meld_kind[m] == kind) return true;
    return false;
}

bool all_triplets(const hand_decomposition& r) {
    for (int m = 0; m < 4; ++m)
        if (r.meld_is_seq[m]) return false;
    return true;
}

// Walks the tile slots instead of the four melds, so checks built on it also serve the seven-pairs
// hand.
template <class Pred>
bool every_kind(const yaku_scan& s, Pred pred) {
    for (int i = 0; i < mj_hand_slots; ++i)
        if (!pred(s.kinds[i])) return false;
    return true;
}

template <class Pred>
int count_kinds(const yaku_scan& s, Pred pred) {
    int n = 0;
    for (int i = 0; i < mj_hand_slots; ++i)
        if (pred(s.kinds[i])) ++n;
    return n;
}

bool is_kan_flag(int32_t flag) { return flag == -1 || flag == 5; }

// The flag stands on each of the three slots of a meld, so one kan adds 3: nine means three kans
// and twelve means four.
int kan_flag_count(const yaku_scan& s) {
    int n = 0;
    for (int i = 0; i < mj_hand_slots; ++i)
        if (is_kan_flag(s.melds[i])) ++n;
    return n;
}

void add(yaku_scan& s, int32_t number, int32_t han) { yaku_add(s.list, number, han); }
// Han that differ between a closed hand and one with an open meld.
void add_closed_open(yaku_scan& s, int32_t number, int32_t closed, int32_t open) {
    add(s, number, record_open(s.rec) ? open : closed);
}

// Seat wind 0 is the dealer, who gets a yaku here only for a self-drawn win. The other seats get
// one either way, with the name chosen by how they won.
void first_turn_yaku(yaku_scan& s) {
    if (!s.cx.first_turn) return;
    if (s.cx.seat_wind == 0) {
        if (s.cx.is_tumo) add(s, yaku_tenho, 100);
    } else {
        add(s, s.cx.is_tumo ? yaku_chiho : yaku_renho, 100);
    }
}

void tsuuiisou(yaku_scan& s) {
    if (every_kind(s, kind_is_honour)) add(s, yaku_tsuuiisou, 100);
}

void daisangen(yaku_scan& s) {
    if (triplet_of(s.rec, 35) && triplet_of(s.rec, 36) && triplet_of(s.rec, 37)) add(s, yaku_daisangen, 100);
}

// One sequence, or one meld with a marker other than 0 or -2, rules the hand out.
void suuankou(yaku_scan& s) {
    for (int m = 0; m < 4; ++m) {
        int32_t marker = s.rec.meld_marker[m];
        if (s.rec.meld_is_seq[m] || (marker != 0 && marker != -2)) return;
    }
    // The winning tile is of the pair's kind, so the four triplets were already complete and the
    // wait was on the pair: 200 han instead of 100.
    if (s.rec.pair_kind == s.w)
        add(s, yaku_suuankou_tanki, 200);
    else
        add(s, yaku_suuankou, 100);
}

// Starts from the lowest triplet and looks for the next three kinds.
void suurenkou(yaku_scan& s) {
    if (!all_triplets(s.rec)) return;
    int32_t m = s.rec.meld_kind[0];
    for (int i = 1; i < 4; ++i) m = std::min(m, s.rec.meld_kind[i]);
    // The highest run is 26-27-28-29. Without the bound, the four winds 31 to 34 would pass as
    // consecutive numbers. A run cannot cross suits, because 17 would need the missing kind 20.
    if (m < 27 && triplet_of(s.rec, m + 1) && triplet_of(s.rec, m + 2) && triplet_of(s.rec, m + 3))
        add(s, yaku_suurenkou, 100);
}

void suukantsu(yaku_scan& s) {
    if (kan_flag_count(s) == 12) add(s, yaku_suukantsu, 100);
}

// Counts wind tiles over the slots: four triplets give 12, three triplets and a wind pair give 3 *
// 3 + 2 = 11.
void suushii(yaku_scan& s) {
    int winds = count_kinds(s, [](int32_t k) { return k >= 31 && k <= 34; });
    if (winds == 12)
        add(s, yaku_daisuushii, 200);
    else if (winds == 11)
        add(s, yaku_shousuushii, 100);
}

void chinroutou(yaku_scan& s) {
    if (every_kind(s, [](int32_t k) { return kind_is_number(k) && (k % 10 == 1 || k % 10 == 9); }))
        add(s, yaku_chinroutou, 100);
}

void ryuuiisou(yaku_scan& s) {
    if (every_kind(s, [](int32_t k) { return k == 22 || k == 23 || k == 24 || k == 26 || k == 28 || k == 36; }))
        add(s, yaku_ryuuiisou, 100);
}

// Recognises one split only: pair 12, then 13-14-15 twice and 16-17-18 twice, with marker 0 on
// each sequence. The same tiles split around a pair of 15 or 18 do not match here.
void daisharin(yaku_scan& s) {
    if (s.rec.pair_kind != 12) return;
    int at13 = 0, at16 = 0;
    for (int m = 0; m < 4; ++m) {
        if (!s.rec.meld_is_seq[m] || s.rec.meld_marker[m] != 0) continue;
        if (s.rec.meld_kind[m] == 13) ++at13;
        if (s.rec.meld_kind[m] == 16) ++at16;
    }
    if (at13 == 2 && at16 == 2) add(s, yaku_daisharin, 100);
}

// The first tile fixes the suit. Three 1s, three 9s and one each of 2 to 8 make 13 tiles, and the
// fourteenth may be any number of that suit.
void chuuren(yaku_scan& s) {
    if (record_open(s.rec)) return;
    int32_t suit = s.kinds[0] / 10;
    int numbers[10] = {};
    for (int i = 0; i < mj_hand_slots; ++i) {
        int32_t k = s.kinds[i];
        if (!kind_is_number(k) || k / 10 != suit) return;
        ++numbers[k % 10];
    }
    if (numbers[1] < 3 || numbers[9] < 3) return;
    for (int d = 2; d <= 8; ++d)
        if (numbers[d] < 1) return;
    add(s, yaku_chuuren, 100);
}

// Only kinds 1 to 9 qualify, so a kind is also its face value. Triplets of 9, 8, 7 and 6 with a
// pair of 5 give 27 + 24 + 21 + 18 + 10 = 100, which is just enough.
void hyakuman(yaku_scan& s) {
    int32_t sum = 0;
    for (int i = 0; i < mj_hand_slots; ++i) {
        int32_t k = s.kinds[i];
        if (k < 1 || k > 9) return;
        sum += k;
    }
    // A kan fills only three slots, so its fourth tile is added here, once per group, from the
    // group's first slot.
    for (int g = 0; g <= 12; g += 3)
        if (is_kan_flag(s.melds[g])) sum += s.kinds[g];
    if (sum >= 100) add(s, yaku_hyakuman, 100);
}

void reach_yaku(yaku_scan& s) {
    if (s.cx.reach == 1) add(s, yaku_reach, 1);
    if (s.cx.reach == 2) add(s, yaku_double_reach, 2);
    if (s.cx.reach != 0 && s.cx.after_reach) add(s, yaku_ippatsu, 1);
}

// Besides adding the yaku it overwrites the split's fu: 30 for a win on a discard, 20 for a
// self-drawn one. A self-drawn win refused by the settings keeps the fu it came with.
void pinfu(yaku_scan& s) {
    if (record_open(s.rec) || s.rec.pair_fu != 0) return;
    for (int m = 0; m < 4; ++m)
        if (!s.rec.meld_is_seq[m]) return;
    int32_t w = s.w;
    // The winning tile must be an end of a sequence whose other two tiles also wait on the far
    // side. Winning on 14 in 14-15-16 qualifies, since 15-16 also waits on 17. Winning on 17 in
    // 17-18-19 or on 13 in 11-12-13 is an edge wait, and a middle tile matches neither test.
    bool two_sided = (sequence_at(s.rec, w) && w % 10 != 7) || (sequence_at(s.rec, w - 2) && w % 10 != 3);
    if (!two_sided) return;
    if (!s.cx.is_tumo) {
        add(s, yaku_pinfu, 1);
        s.rec.fu = 30;
    } else if (s.st.con_en == 0 || s.st.tumopin != 0) {
        add(s, yaku_pinfu, 1);
        s.rec.fu = 20;
    }
}

// Two dragon triplets and a dragon pair make 3 + 3 + 2 = 8 tiles.
void shousangen(yaku_scan& s) {
    if (count_kinds(s, [](int32_t k) { return k >= 35 && k <= 37; }) == 8) add(s, yaku_shousangen, 2);
}

// One bit per suit: 1, 2 or 4 means a single suit, a sum such as 3 means a mix, and 0 means
// honours only, which is not a flush.
void flush(yaku_scan& s) {
    int suits = 0;
    bool honours = false;
    for (int i = 0; i < mj_hand_slots; ++i) {
        int32_t k = s.kinds[i];
        if (kind_is_number(k)) suits |= 1 << (k / 10);
        if (kind_is_honour(k)) honours = true;
    }
    if (suits != 1 && suits != 2 && suits != 4) return;
    if (honours)
        add_closed_open(s, yaku_honitsu, 3, 2);
    else
        add_closed_open(s, yaku_chinitsu, 6, 5);
}

void sankantsu(yaku_scan& s) {
    if (kan_flag_count(s) == 9) add(s, yaku_sankantsu, 2);
}

void sanshoku_doukou(yaku_scan& s) {
    for (int n = 1; n <= 9; ++n)
        if (triplet_of(s.rec, n) && triplet_of(s.rec, 10 + n) && triplet_of(s.rec, 20 + n)) {
            add(s, yaku_sanshoku_doukou, 2);
            return;
        }
}

// A sequence is known by its lowest tile, so 7 is the last possible start.
void sanshoku(yaku_scan& s) {
    for (int n = 1; n <= 7; ++n)
        if (sequence_at(s.rec, n) && sequence_at(s.rec, 10 + n) && sequence_at(s.rec, 20 + n)) {
            add_closed_open(s, yaku_sanshoku, 2, 1);
            return;
        }
}

void sanrenkou(yaku_scan& s) {
    for (int m = 0; m < 4; ++m) {
        int32_t k = s.rec.meld_kind[m];
        // Honours are skipped, or the winds 31-32-33 would count as a run. A start at 8 fails
        // because kind 10 does not exist.
        if (s.rec.meld_is_seq[m] || k >= 30) continue;
        if (triplet_of(s.rec, k + 1) && triplet_of(s.rec, k + 2)) {
            add(s, yaku_sanrenkou, 2);
            return;
        }
    }
}

// Markers below 1 count as concealed. The test is for exactly three; four belong to suuankou.
void sanankou(yaku_scan& s) {
    int n = 0;
    for (int m = 0; m < 4; ++m)
        if (!s.rec.meld_is_seq[m] && s.rec.meld_marker[m] < 1) ++n;
    if (n == 3) add(s, yaku_sanankou, 2);
}

// Each meld counts itself and its copies, so a twin pair is seen from both sides: one pair gives
// twins = 2, two different pairs give 4.
void peikou(yaku_scan& s) {
    if (record_open(s.rec)) return;
    int twins = 0;
    for (int m = 0; m < 4; ++m) {
        if (!s.rec.meld_is_seq[m]) continue;
        int same = 0;
        for (int j = 0; j < 4; ++j)
            if (s.rec.meld_is_seq[j] && s.rec.meld_marker[j] == 0 && s.rec.meld_kind[j] == s.rec.meld_kind[m]) ++same;
        if (same == 2) ++twins;
    }
    if (twins == 2)
        add(s, yaku_iipeikou, 1);
    else if (twins == 4)
        add(s, yaku_ryanpeikou, 3);
}

void toitoi(yaku_scan& s) {
    if (all_triplets(s.rec)) add(s, yaku_toitoi, 2);
}

// The start b is 1, 11 or 21, the lowest tile of each suit; for 11 the sequences wanted start at
// 11, 14 and 17.
void ittsu(yaku_scan& s) {
    for (int b = 1; b <= 21; b += 10)
        if (sequence_at(s.rec, b) && sequence_at(s.rec, b + 3) && sequence_at(s.rec, b + 6)) {
            add_closed_open(s, yaku_ittsu, 2, 1);
            return;
        }
}

// The pair and each meld must hold a terminal or an honour; a sequence does so only when it starts
// at 1 or 7. A single honour anywhere turns the 3-han name into the 2-han one.
void chanta(yaku_scan& s) {
    const hand_decomposition& r = s.rec;
    if (!kind_is_terminal_or_honour(r.pair_kind)) return;
    bool honour = kind_is_honour(r.pair_kind);
    for (int m = 0; m < 4; ++m) {
        int32_t k = r.meld_kind[m];
        if (r.meld_is_seq[m]) {
            if (!kind_is_number(k) || (k % 10 != 1 && k % 10 != 7)) return;
        } else if (kind_is_honour(k)) {
            honour = true;
        } else if (!kind_is_number(k) || (k % 10 != 1 && k % 10 != 9)) {
            return;
        }
    }
    if (honour)
        add_closed_open(s, yaku_chanta, 2, 1);
    else
        add_closed_open(s, yaku_junchan, 3, 2);
}

// Such a hand has also passed chanta, so that entry is taken out first, and this check has to run
// after it. Junchan needs no removal: a standard hand of terminals alone is chinroutou and stops
// at the limit hands.
void honroutou(yaku_scan& s) {
    if (!every_kind(s, kind_is_terminal_or_honour)) return;
    yaku_remove(s.list, yaku_chanta);
    add(s, yaku_honroutou, 2);
}

void tanyao(yaku_scan& s) {
    if (!every_kind(s, [](int32_t k) { return kind_is_number(k) && k % 10 >= 2 && k % 10 <= 8; })) return;
    // The ban on open hands applies only when con_en is set and kuitan is 0.
    if (s.st.con_en != 0 && s.st.kuitan == 0 && record_open(s.rec)) return;
    add(s, yaku_tanyao, 1);
}

void last_tile_yaku(yaku_scan& s) {
    if (s.cx.last_tile) add(s, yaku_haitei, 1);
}

void tsumo(yaku_scan& s) {
    if (s.cx.is_tumo && !record_open(s.rec)) add(s, yaku_tsumo, 1);
}

bool wind_is_valid(int32_t w) { return w >= 0 && w <= 3; }

// When seat and round wind are the same, one triplet earns a single 2-han entry. Otherwise each
// wind is worth 1, the lower number listed first. The wind is used as an offset into the yaku
// numbers, so values outside 0 to 3 are kept out.
void winds(yaku_scan& s) {
    int32_t seat = s.cx.seat_wind, prevailing = s.cx.prevailing_wind;
    if (seat == prevailing) {
        if (wind_is_valid(seat) && triplet_of(s.rec, 31 + seat)) add(s, yaku_double_east + seat, 2);
        return;
    }
    int32_t order[2] = {std::min(seat, prevailing), std::max(seat, prevailing)};
    for (int32_t w : order)
        if (wind_is_valid(w) && triplet_of(s.rec, 31 + w)) add(s, yaku_east + w, 1);
}

void dragons(yaku_scan& s) {
    if (triplet_of(s.rec, 35)) add(s, yaku_haku, 1);
    if (triplet_of(s.rec, 36)) add(s, yaku_hatsu, 1);
    if (triplet_of(s.rec, 37)) add(s, yaku_chun, 1);
}

// The kind an indicator of this kind makes dora; -1 for no real kind.
int32_t dora_of(int32_t k) {
    // The last of each cycle wraps to its first: 19 gives 11, 34 gives 31 and 37 gives 35.
    if (kind_is_number(k)) return k % 10 == 9 ? k - 8 : k + 1;
    if (k >= 31 && k <= 34) return k == 34 ? 31 : k + 1;
    if (k >= 35 && k <= 37) return k == 37 ? 35 : k + 1;
    return -1;
}

// Compares each tile with each indicator, so two equal indicators count a tile twice. The
// indicator list ends at list_end or when its slots run out.
void dora(yaku_scan& s) {
    int32_t count = 0;
    for (int i = 0; i < mj_hand_slots; ++i) {
        for (int d = 0; d < 2 * mj_dora_slots && s.cx.dora[d] != list_end; ++d) {
            if (s.kinds[i] != dora_of(tile_kind(s.cx.dora[d]))) continue;
            ++count;
            // A kan shows three of its four tiles, so its first slot counts once more: a kan of 15
            // under indicator 14 gives 3 + 1 = 4.
            if (i % 3 == 0 && i <= 12 && is_kan_flag(s.melds[i])) ++count;
        }
    }
    if (s.st.maj_mode == 2 || (s.st.con_en != 0 && s.st.akau != 0))
        for (int i = 0; i < mj_hand_slots; ++i)
            if (s.tiles[i] == 150 || s.tiles[i] == 151) ++count;
    if (count <= 0) return;
    // Five or more share one name, and the han stop at 13.
    int32_t number = yaku_dora_many, han = std::min<int32_t>(count, 13);
    if (count == 1) number = yaku_dora;
    if (count == 2) number = yaku_dora2;
    if (count == 3) number = yaku_dora3;
    if (count == 4) number = yaku_dora4;
    yaku_add(s.list, number, han, true);
}

}  // namespace

// Expects a cleared list, since it reads yaku_han to learn whether a limit hand was found. The
// order of the calls is the order of the entries, as long as slots are free.
void yaku_check_standard(yaku_scan& s) {
    first_turn_yaku(s);
    tsuuiisou(s);
    daisangen(s);
    suuankou(s);
    suurenkou(s);
    suukantsu(s);
    suushii(s);
    chinroutou(s);
    ryuuiisou(s);
    daisharin(s);
    chuuren(s);
    hyakuman(s);
    // Limit hands add up among themselves, for example daisangen with tsuuiisou for 200, but
    // ordinary yaku and dora are never added to them.
    if (s.list.yaku_han != 0) return;
    reach_yaku(s);
    pinfu(s);
    shousangen(s);
    flush(s);
    sankantsu(s);
    sanshoku_doukou(s);
    sanshoku(s);
    sanrenkou(s);
    sanankou(s);
    peikou(s);
    toitoi(s);
    ittsu(s);
    chanta(s);
    honroutou(s);
    tanyao(s);
    last_tile_yaku(s);
    if (s.cx.is_tumo && s.cx.after_kan) add(s, yaku_rinshan, 1);
    tsumo(s);
    winds(s);
    dragons(s);
    dora(s);
}

// Uses checks that look at tiles and not at melds, apart from the open-hand test. All honours is
// the one limit hand tested, and it ends the scan before the 2 han for the pairs.
void yaku_check_seven_pairs(yaku_scan& s) {
    tsuuiisou(s);
    if (s.list.yaku_han != 0) return;
    reach_yaku(s);
    flush(s);
    honroutou(s);
    add(s, yaku_chiitoitsu, 2);
    last_tile_yaku(s);
    tanyao(s);
    tsumo(s);
    dora(s);
}

// Nothing is tested about the tiles; the caller must already know the shape. A first-turn win adds
// its own 100, for 200 in total.
void yaku_check_thirteen_orphans(yaku_scan& s) {
    first_turn_yaku(s);
    add(s, yaku_kokushi, 100);
}
