/*
 * Chooses a target hand for each computer player of a mahjong deal, with its leaning towards reach
 * and towards calling. mahjong_com_plan_hands ranks the computers, resets a plan for each, lets
 * choose_pattern run a general shape or the character's pattern, and copies the result into the
 * game state. Shapes are chains of steps that add pairs, triplets and sequences through append,
 * which takes the tiles from the plan's own stock. A step that finds nothing sets the failed flag,
 * later steps then return at once, and fallback_plan supplies a fixed hand. Steps share one random
 * stream, so their order affects the result.
 */
#include "mahjong/mahjong_planner.h"

#include <algorithm>

#include "core/vm/random.h"
#include "mahjong/mahjong_internal.h"
#include "mahjong/mahjong_wall.h"

namespace {

// A step that draws this many times without finding what it needs cannot finish (for example a
// sequence in every suit when a three-player game has no characters 2 to 8); the plan then fails.
constexpr int step_draw_limit = 10000;

constexpr int32_t orphan_kinds[13] = {1, 9, 11, 19, 21, 29, 31, 32, 33, 34, 35, 36, 37};
constexpr int32_t north = 34;

// The remainder test keeps a run inside one suit: 17 gives 17, 18, 19, while 18 would reach 20,
// which is no tile.
bool is_sequence_start(int32_t s) { return s >= 1 && s <= 27 && s % 10 >= 1 && s % 10 <= 7; }
bool simple(int32_t k) { return kind_is_number(k) && k % 10 >= 2 && k % 10 <= 8; }

// Triplet groups.
bool in_T_group(int32_t k, int32_t g) {
    // The numbers do not all match those of plan_P: kinds 35 to 37 are group 6 here and 7 there,
    // terminals and honours are 8 here and 6 there.
    switch (g) {
    case 0: return kind_is_real(k);
    case 1: return simple(k);
    case 2: return k >= 1 && k <= 9;
    case 3: return k >= 11 && k <= 19;
    case 4: return k >= 21 && k <= 29;
    case 5: return kind_is_honour(k);
    case 6: return k >= 35 && k <= 37;
    case 8: return kind_is_terminal_or_honour(k);
    default: return false;  // group 7 is served before the draws
    }
}

// Pair groups.
bool in_P_group(int32_t k, int32_t g) {
    switch (g) {
    case 0: return kind_is_real(k);
    case 1: return simple(k);
    case 2: return k >= 1 && k <= 9;
    case 3: return k >= 11 && k <= 19;
    case 4: return k >= 21 && k <= 29;
    case 5: return kind_is_honour(k);
    case 6: return kind_is_terminal_or_honour(k);
    case 7: return k >= 35 && k <= 37;
    default: return false;  // group 8 has no pairs
    }
}

// Sequence groups, by the lowest kind.
bool in_S_group(int32_t s, int32_t g) {
    // The value has already passed is_sequence_start, so one bound is enough for groups 2 and 4.
    // Group 1 stops at a start of 6 because 6, 7, 8 is the last run made only of simples.
    switch (g) {
    case 0:
    case 7:
    case 8: return true;
    case 1: return s % 10 >= 2 && s % 10 <= 6;
    case 2: return s <= 7;
    case 3: return s >= 11 && s <= 17;
    case 4: return s >= 21;
    case 6: return s % 10 == 1 || s % 10 == 7;
    default: return false;  // group 5 has no sequences
    }
}

// A kind outside the table counts as having no stock, so stock_run can ask for s + 2 without a
// bounds check of its own.
int32_t stock_of(const mahjong_hand_plan& p, int32_t k) { return k >= 0 && k < mj_kinds ? p.stock[k] : 0; }

void append(plan_builder& b, int32_t kind, int32_t role) {
    mahjong_hand_plan& p = b.plan;
    // A full plan is marked as failed instead of being written past the end of its arrays.
    if (p.count >= mj_hand_slots) {
        p.failed = true;
        return;
    }
    p.kinds[p.count] = kind;
    p.roles[p.count] = role;
    ++p.count;
    // The stock is not tested here; that is up to the step that chose the kind. Taking the tile
    // out is what lets later steps see how many are left.
    if (kind >= 0 && kind < mj_kinds) --p.stock[kind];
}

void add_triplet(plan_builder& b, int32_t k) {
    // Role 4 marks a triplet tile and role 0 a pair tile; sequence tiles carry their position, 1
    // to 3.
    for (int i = 0; i < 3; ++i) append(b, k, 4);
}
void add_pair(plan_builder& b, int32_t k) {
    for (int i = 0; i < 2; ++i) append(b, k, 0);
}
void add_sequence(plan_builder& b, int32_t s) {
    // For s = 12 this appends kinds 12, 13 and 14 with roles 1, 2 and 3.
    for (int i = 0; i < 3; ++i) append(b, s + i, i + 1);
}

bool stock_run(const mahjong_hand_plan& p, int32_t s, int32_t need) {
    // The need is the number of copies wanted of the whole run; plan_twin passes 2 because it adds
    // the run twice.
    return stock_of(p, s) >= need && stock_of(p, s + 1) >= need && stock_of(p, s + 2) >= need;
}

// A group-2 request is any kind with three players; T and P then never take north.
int32_t effective_group(const plan_builder& b, int32_t g) { return b.three_players && g == 2 ? 0 : g; }
bool north_barred(const plan_builder& b, int32_t k) { return b.three_players && k == north; }

void triplet_draws(plan_builder& b, int32_t g, int32_t drawn) {
    for (int tries = 0; tries < step_draw_limit; ++tries) {
        int32_t k = random_below(40);
        ++drawn;
        if (!kind_is_real(k) || b.plan.stock[k] < 3 || north_barred(b, k)) continue;
        // Misses count too, and from the 100th counted draw the group no longer matters. A request
        // for kinds 35 to 37 when none has three tiles left therefore ends as some other triplet
        // instead of a failed plan.
        if (drawn < 100 && !in_T_group(k, g)) continue;
        add_triplet(b, k);
        return;
    }
    b.plan.failed = true;
}

// A kind from the fixed list with enough stock: the first nine draws are given by first(), later ones
// are random(40).
template <class First>
void fixed_then_random(plan_builder& b, int32_t need, First first, bool triplet) {
    for (int n = 1; n <= step_draw_limit; ++n) {
        // After nine misses a random kind is accepted if it has enough stock, so the hand is
        // completed even when the wanted kind is used up.
        int32_t k = n <= 9 ? first() : random_below(40);
        if (!kind_is_real(k) || b.plan.stock[k] < need) continue;
        triplet ? add_triplet(b, k) : add_pair(b, k);
        return;
    }
    b.plan.failed = true;
}

template <class Draw>
void draw_until(plan_builder& b, int32_t need, Draw draw, bool triplet) {
    for (int n = 0; n < step_draw_limit; ++n) {
        int32_t k = draw();
        // The draw functions return 0 for a kind they reject, and that has to be refused here
        // before the stock is read. Unlike triplet_draws, this loop never widens the choice; it
        // fails at the limit.
        if (!kind_is_real(k) || b.plan.stock[k] < need) continue;
        triplet ? add_triplet(b, k) : add_pair(b, k);
        return;
    }
    b.plan.failed = true;
}

int32_t south_or_north() { return random_below(2) % 2 ? 32 : north; }
int32_t seven_kind() {
    constexpr int32_t sevens[3] = {7, 17, 27};
    return sevens[random_below(3)];
}

bool edge_kind(int32_t k) { return k == 1 || k == 8 || k == 11 || k == 18 || k == 21 || k == 28 || k == 35; }

// The kinds of the table steps.
bool table_kind(int32_t k) {
    return (k >= 11 && k <= 14) || (k >= 16 && k <= 18) || (k >= 21 && k <= 24) || k == 26 || k == 28 ||
           (k >= 31 && k <= 36);
}
bool table_start(int32_t s) { return (s >= 11 && s <= 14) || s == 16 || (s >= 21 && s <= 26); }

}  // namespace

void plan_T(plan_builder& b, int32_t g) {
    if (b.plan.failed) return;
    g = effective_group(b, g);
    if (g == 7) {
        int32_t w = b.seat_wind_0;
        int32_t k = 31 + w;
        // Wind 0 is kind 31 and wind 3 is kind 34, which is refused with three players.
        if (w >= 0 && w <= 3 && b.plan.stock[k] >= 3 && !north_barred(b, k)) {
            add_triplet(b, k);
            return;
        }
        // Without the wind triplet any honour will do. The count starts at 7, so the honour group
        // binds for 92 draws, counts 8 to 99, before any stocked kind is accepted.
        triplet_draws(b, 5, 7);
        return;
    }
    triplet_draws(b, g, 0);
}

void plan_P(plan_builder& b, int32_t g) {
    if (b.plan.failed) return;
    g = effective_group(b, g);
    for (int tries = 0; tries < step_draw_limit; ++tries) {
        int32_t k = random_below(40);
        // The group is never dropped here, unlike in plan_T and plan_S: if no kind in it has two
        // tiles, the plan fails at the limit. The group test comes first because it also keeps
        // numbers that are no tile away from the stock.
        if (!in_P_group(k, g) || b.plan.stock[k] < 2 || north_barred(b, k)) continue;
        add_pair(b, k);
        return;
    }
    b.plan.failed = true;
}

void plan_S(plan_builder& b, int32_t g) {
    if (b.plan.failed) return;
    g = effective_group(b, g);
    int32_t counted = 0;
    for (int tries = 0; tries < step_draw_limit; ++tries) {
        int32_t s = random_below(30);
        if (!is_sequence_start(s)) continue;
        // Only valid starts are counted, 21 of the 30 possible values. From the 100th on, a start
        // outside the group is accepted if the stock holds its three tiles.
        ++counted;
        if (counted < 100 && !in_S_group(s, g)) continue;
        if (!stock_run(b.plan, s, 1)) continue;
        add_sequence(b, s);
        return;
    }
    b.plan.failed = true;
}

void plan_X(plan_builder& b, int32_t g) {
    if (b.plan.failed) return;
    // The same g goes to either step. Groups 0 to 4 mean the same in both, but 5 to 8 do not.
    if (random_below(2) % 2 == 0)
        plan_T(b, g);
    else
        plan_S(b, g);
}

void plan_Y(plan_builder& b, int32_t g) {
    if (b.plan.failed) return;
    // A triplet comes one time in three and a sequence two times in three.
    if (random_below(3) == 0)
        plan_T(b, g);
    else
        plan_S(b, g);
}

void plan_T_white(plan_builder& b) {
    if (!b.plan.failed) fixed_then_random(b, 3, [] { return 35; }, true);
}
void plan_P_white(plan_builder& b) {
    if (!b.plan.failed) fixed_then_random(b, 2, [] { return 35; }, false);
}
void plan_T_SN(plan_builder& b) {
    if (!b.plan.failed) fixed_then_random(b, 3, south_or_north, true);
}
void plan_P_SN(plan_builder& b) {
    if (!b.plan.failed) fixed_then_random(b, 2, south_or_north, false);
}
// The pair of sevens also needs three in stock.
void plan_T_7(plan_builder& b) {
    if (b.plan.failed) return;
    for (int n = 0; n < step_draw_limit; ++n) {
        // With three players kind 7 has no stock, so 17 or 27 comes out.
        int32_t k = seven_kind();
        if (b.plan.stock[k] < 3) continue;
        add_triplet(b, k);
        return;
    }
    b.plan.failed = true;
}
void plan_P_7(plan_builder& b) {
    if (b.plan.failed) return;
    for (int n = 0; n < step_draw_limit; ++n) {
        int32_t k = seven_kind();
        if (b.plan.stock[k] < 3) continue;
        add_pair(b, k);
        return;
    }
    b.plan.failed = true;
}
// Circles 1, which an earlier pair may have used up: the plan cannot be completed then.
void plan_T_11(plan_builder& b) {
    if (b.plan.failed) return;
    if (b.plan.stock[11] >= 3)
        add_triplet(b, 11);
    else
        b.plan.failed = true;
}
void plan_P_11(plan_builder& b) {
    if (b.plan.failed) return;
    if (b.plan.stock[11] >= 2)
        add_pair(b, 11);
    else
        b.plan.failed = true;
}
void plan_T_edge(plan_builder& b) {
    if (!b.plan.failed)
        draw_until(b, 3, [] { int32_t k = random_below(40); return edge_kind(k) ? k : 0; }, true);
}
void plan_P_edge(plan_builder& b) {
    if (!b.plan.failed)
        draw_until(b, 2, [] { int32_t k = random_below(40); return edge_kind(k) ? k : 0; }, false);
}
void plan_T_red(plan_builder& b) {
    if (b.plan.failed) return;
    // There is one draw and no second try. If plan_P_red took kind 15 and 15 is drawn again here,
    // two tiles are left and a free triplet is planned instead.
    int32_t k = random_below(2) % 2 ? 15 : 37;
    if (b.plan.stock[k] < 3)
        plan_T(b, 0);
    else
        add_triplet(b, k);
}
void plan_P_red(plan_builder& b) {
    if (b.plan.failed) return;
    int32_t k = random_below(2) % 2 ? 15 : 37;
    if (b.plan.stock[k] < 2)
        plan_P(b, 0);
    else
        add_pair(b, k);
}
void plan_T_dragon(plan_builder& b) {
    if (!b.plan.failed) draw_until(b, 3, [] { return 35 + random_below(3); }, true);
}

void plan_twin(plan_builder& b, bool simples) {
    if (b.plan.failed) return;
    for (int n = 0; n < step_draw_limit; ++n) {
        int32_t suit = random_below(3);
        // For simples the start is 2 to 6, so the highest run is 6, 7, 8; otherwise it is 1 to 7.
        int32_t number = simples ? random_below(5) + 2 : random_below(7) + 1;
        int32_t k = suit * 10 + number;
        if (!stock_run(b.plan, k, 2)) continue;
        add_sequence(b, k);
        add_sequence(b, k);
        return;
    }
    b.plan.failed = true;
}

void plan_san(plan_builder& b) {
    if (b.plan.failed) return;
    for (int n = 0; n < step_draw_limit; ++n) {
        int32_t s = random_below(7) + 1;
        // All three suits must hold the run before anything is added, so a failed try leaves the
        // stock unchanged. For s = 3 the runs start at 3, 13 and 23.
        if (!stock_run(b.plan, s, 1) || !stock_run(b.plan, s + 10, 1) || !stock_run(b.plan, s + 20, 1)) continue;
        add_sequence(b, s);
        add_sequence(b, s + 10);
        add_sequence(b, s + 20);
        return;
    }
    b.plan.failed = true;
}

void plan_san_free(plan_builder& b) {
    if (b.plan.failed) return;
    int32_t s = random_below(7) + 1;
    add_sequence(b, s);
    add_sequence(b, s + 10);
    add_sequence(b, s + 20);
}

void plan_san_edge(plan_builder& b) {
    if (b.plan.failed) return;
    for (int n = 0; n < step_draw_limit; ++n) {
        int32_t s = random_below(2) * 6 + 1;
        // The shift moves the middle run inwards from the edge: 0 or 1 for a start of 1, and -1 or
        // 0 for a start of 7. Either way it costs one draw.
        int32_t d = s == 1 ? random_below(2) : (random_below(2) % 2 ? -1 : 0);
        // The shift is used only half of the time, so the middle run differs in one try out of
        // four. With s = 7 and d = -1 the starts are 7, 16 and 27.
        int32_t second = random_below(2) % 2 ? s + d + 10 : s + 10;
        if (!stock_run(b.plan, s, 1) || !stock_run(b.plan, second, 1) || !stock_run(b.plan, s + 20, 1)) continue;
        add_sequence(b, s);
        add_sequence(b, second);
        add_sequence(b, s + 20);
        return;
    }
    b.plan.failed = true;
}

void plan_ittsu_in(plan_builder& b, int32_t base) {
    if (b.plan.failed) return;
    // The caller must have checked that all nine kinds are in stock, as plan_ittsu and the pattern
    // of code 97 do. A base of 10 gives runs starting at 11, 14 and 17.
    add_sequence(b, base + 1);
    add_sequence(b, base + 4);
    add_sequence(b, base + 7);
}

void plan_ittsu(plan_builder& b) {
    if (b.plan.failed) return;
    for (int n = 0; n < step_draw_limit; ++n) {
        int32_t base = random_below(3) * 10;
        bool fits = true;
        for (int32_t k = base + 1; k <= base + 9; ++k) fits = fits && b.plan.stock[k] >= 1;
        if (!fits) continue;
        plan_ittsu_in(b, base);
        return;
    }
    b.plan.failed = true;
}

void plan_chanta_3(plan_builder& b) {
    if (b.plan.failed) return;
    for (int n = 0; n < step_draw_limit; ++n) {
        int32_t base = random_below(3) * 10;
        bool low_twice = random_below(2) % 2 == 0;
        // One of the two end runs is used twice and needs two of each tile. With base 20 and the
        // low run doubled, the starts are 21, 21 and 27.
        int32_t low_need = low_twice ? 2 : 1, high_need = low_twice ? 1 : 2;
        if (!stock_run(b.plan, base + 1, low_need) || !stock_run(b.plan, base + 7, high_need)) continue;
        add_sequence(b, base + 1);
        add_sequence(b, low_twice ? base + 1 : base + 7);
        add_sequence(b, base + 7);
        return;
    }
    b.plan.failed = true;
}

void plan_dragons_3(plan_builder& b) {
    for (int32_t k = 35; k <= 37; ++k) {
        if (b.plan.failed) return;
        // A pair planned earlier can leave only two tiles of a kind, and a free triplet then takes
        // its place. That triplet may itself use up 36 or 37, in which case the loop replaces that
        // one as well.
        if (b.plan.stock[k] >= 3)
            add_triplet(b, k);
        else
            plan_T(b, 0);
    }
}

void plan_dragons_2(plan_builder& b) {
    if (b.plan.failed) return;
    int32_t pair = 35 + random_below(3);
    for (int32_t k = 35; k <= 37; ++k) {
        if (b.plan.failed) return;
        // One of the three kinds becomes the pair and the other two triplets. A replacement has
        // the same size as the part it stands for, so success adds eight tiles.
        if (k == pair) {
            if (b.plan.stock[k] >= 2)
                add_pair(b, k);
            else
                plan_P(b, 0);
        } else if (b.plan.stock[k] >= 3) {
            add_triplet(b, k);
        } else {
            plan_T(b, 0);
        }
    }
}

void plan_table_pair(plan_builder& b) {
    if (b.plan.failed) return;
    for (int n = 0; n < step_draw_limit; ++n) {
        int32_t k = random_below(40);
        if (!table_kind(k)) continue;
        add_pair(b, k);
        return;
    }
    b.plan.failed = true;
}

void plan_table_triplet(plan_builder& b) {
    if (!b.plan.failed)
        draw_until(b, 3, [] { int32_t k = random_below(40); return table_kind(k) ? k : 0; }, true);
}

void plan_table_sequence(plan_builder& b) {
    if (b.plan.failed) return;
    for (int n = 0; n < step_draw_limit; ++n) {
        int32_t s = random_below(30);
        if (!table_start(s) || !stock_run(b.plan, s, 1)) continue;
        add_sequence(b, s);
        return;
    }
    b.plan.failed = true;
}

void plan_empty(mahjong_hand_plan& p) {
    // The tiles go back to the stock before the list is cleared, since the list is the only record
    // of what was taken. Reach, call and the failed flag are left as they are.
    for (int i = 0; i < p.count; ++i)
        if (p.kinds[i] >= 0 && p.kinds[i] < mj_kinds) ++p.stock[p.kinds[i]];
    std::fill(p.kinds, p.kinds + mj_hand_slots, list_end);
    std::fill(p.roles, p.roles + mj_hand_slots, 0);
    p.count = 0;
}

bool plan_holds_kind(const mahjong_hand_plan& p, int32_t kind) {
    for (int i = 0; i < p.count; ++i)
        if (p.kinds[i] == kind) return true;
    return false;
}

void plan_rule_h(plan_builder& b) {
    b.plan.call = 0;
    b.plan.reach = random_below(2);
    // Call is possible only without reach: reach comes out half of the time, call in one hand out
    // of six and neither in one out of three.
    if (b.plan.reach == 0 && random_below(3) == 0) b.plan.call = 1;
}

void plan_rule_k(plan_builder& b) {
    // Call is not cleared first, unlike in plan_rule_h, so this relies on the 0 from reset_plan.
    b.plan.reach = random_below(2);
    if (b.plan.reach == 0 && random_below(3) == 0) b.plan.call = 1;
}

namespace {

void tendencies(plan_builder& b, int32_t reach, int32_t call) {
    b.plan.reach = reach;
    b.plan.call = call;
}

}  // namespace

void shape_A(plan_builder& b) {
    tendencies(b, 1, 0);
    plan_P(b, 0), plan_S(b, 0), plan_S(b, 6), plan_X(b, 0), plan_X(b, 0);
}

void shape_B(plan_builder& b) {
    b.plan.reach = 0;
    b.plan.call = random_below(3) == 0 ? 1 : 0;
    plan_P(b, 1), plan_S(b, 1), plan_S(b, 1), plan_X(b, 1), plan_X(b, 1);
}

void shape_E(plan_builder& b, int32_t suit, bool rule_h) {
    if (rule_h) plan_rule_h(b);
    // A suit of 0 asks for a random one; a given suit skips this draw. The tendencies are drawn
    // before the suit.
    if (suit == 0) suit = random_below(3) + 2;
    // One time in three the triplet comes from the suit, otherwise it is a second group of honours
    // next to the pair.
    if (random_below(3) == 1)
        plan_P(b, 5), plan_T(b, suit);
    else
        plan_P(b, 5), plan_T(b, 5);
    plan_S(b, suit), plan_Y(b, suit), plan_Y(b, suit);
}

void shape_D(plan_builder& b, int32_t suit) {
    plan_rule_k(b);
    if (suit == 0) suit = random_below(3) + 2;
    plan_P(b, suit), plan_T(b, suit), plan_S(b, suit), plan_Y(b, suit), plan_Y(b, suit);
}

void shape_F(plan_builder& b) {
    tendencies(b, 0, 1);
    plan_san_free(b), plan_T(b, 0), plan_P(b, 0);
}

void shape_G(plan_builder& b) {
    tendencies(b, 1, 0);
    for (int pair = 0; pair < 7 && !b.plan.failed; ++pair) {
        // Three tiles must be in stock although a pair takes two. After a pair two are left, so
        // the same kind cannot be chosen again and the seven pairs all differ.
        draw_until(b, 3, [] {
            if (random_below(4) == 0) {
                int32_t suit = random_below(3);
                return suit * 10 + random_below(9) + 1;
            }
            return 31 + random_below(7);
        }, false);
    }
}

void shape_H(plan_builder& b) {
    tendencies(b, 0, 1);
    plan_P(b, 0), plan_T(b, 6), plan_T(b, 5), plan_S(b, 0), plan_S(b, 0);
}

void shape_I(plan_builder& b) {
    b.plan.call = 1;
    b.plan.reach = random_below(2);
    plan_P(b, 6), plan_S(b, 6);
    for (int i = 0; i < 3; ++i) {
        // Leaving at the first failure avoids drawing further coins for groups that would not be
        // added.
        if (b.plan.failed) return;
        if (random_below(2) % 2 == 0)
            plan_S(b, 6);
        else
            plan_T(b, 8);
    }
}

void shape_J(plan_builder& b) {
    tendencies(b, 0, 1);
    plan_P(b, 0), plan_dragons_3(b), plan_T(b, 0);
}

void shape_K(plan_builder& b) {
    tendencies(b, 1, 0);
    // One tile of each of the 13 kinds is added with the pair role, and the line below repeats one
    // of them for the 14th. The stock is not tested, so this has to run on a fresh plan.
    for (int32_t k : orphan_kinds) append(b, k, 0);
    append(b, orphan_kinds[random_below(13)], 0);
}

void shape_L(plan_builder& b) {
    tendencies(b, 1, 0);
    plan_P(b, 0), plan_twin(b, false), plan_S(b, 0), plan_T(b, 0);
}

void shape_M(plan_builder& b) {
    tendencies(b, 0, 1);
    plan_P(b, 0), plan_san(b), plan_T(b, 0);
}

void shape_Q(plan_builder& b) {
    tendencies(b, 1, 0);
    plan_P(b, 0), plan_S(b, 0), plan_S(b, 0), plan_S(b, 0), plan_S(b, 0);
}

void shape_T4(plan_builder& b) {
    tendencies(b, 0, 1);
    plan_P(b, 0), plan_T(b, 0), plan_T(b, 0), plan_T(b, 0), plan_T(b, 0);
}

// This shape leaves reach and call untouched, so the caller may set them before or after it.
void shape_S4(plan_builder& b) { plan_P(b, 1), plan_S(b, 1), plan_S(b, 1), plan_S(b, 1), plan_S(b, 1); }

void shape_Z(plan_builder& b) {
    tendencies(b, 1, 1);
    plan_T_dragon(b), plan_P(b, 0), plan_S(b, 0), plan_S(b, 0), plan_T(b, 0);
}

void shape_V(plan_builder& b) {
    b.plan.reach = random_below(2);
    // Exactly one of the two values is 1.
    b.plan.call = 1 - b.plan.reach;
    plan_P(b, 5), plan_T(b, 5), plan_T(b, 5), plan_S(b, 0), plan_S(b, 0);
}

namespace {

// Codes whose own pattern is always used.
constexpr bool character_flag_of(int32_t c) {
    return c == 35 || c == 39 || (c >= 48 && c <= 51) || c == 53 || (c >= 55 && c <= 59) || (c >= 61 && c <= 63) ||
           c == 66 || c == 67 || (c >= 69 && c <= 80) || c == 82 || (c >= 85 && c <= 89) || (c >= 91 && c <= 93) ||
           (c >= 97 && c <= 159);
}

// Every computer's plan starts from the deal pool: four of each kind, none of characters 2 to 8 with
// three players.
void reset_plan(mahjong_hand_plan& p, bool three_players) {
    // Each kind starts with four tiles. With three players the seven kinds 2 to 8 have none, so
    // steps that need them have to find other tiles or fail.
    for (int32_t k = 0; k < mj_kinds; ++k)
        p.stock[k] = kind_is_real(k) && !(three_players && k >= 2 && k <= 8) ? 4 : 0;
    std::fill(p.kinds, p.kinds + mj_hand_slots, list_end);
    std::fill(p.roles, p.roles + mj_hand_slots, 0);
    p.count = 0;
    // Patterns that set only one of these, or neither, depend on both starting at 0.
    p.reach = p.call = 0;
    p.failed = false;
}

// The plan that replaces one that cannot be completed: all simples in circles and bamboo, which every
// wall holds. The tendencies stay as the pattern set them.
void fallback_plan(plan_builder& b) {
    // Emptying comes first because append refuses tiles once the slots are full. The fixed hand is
    // 22 twice and the runs from 12, 15, 23 and 26, which makes 14 tiles.
    plan_empty(b.plan);
    b.plan.failed = false;
    add_pair(b, 22);
    add_sequence(b, 12);
    add_sequence(b, 15);
    add_sequence(b, 23);
    add_sequence(b, 26);
}

int32_t progress_counter(const mahjong_state& st, int32_t nanido) {
    if (st.in_suv == 0) {
        if (st.maj_mode == 2) return random_below(3) + 4;
        static constexpr int32_t add[5] = {0, 1, 2, 3, 5};
        // The level is clamped to the table, so 0 or less gives 4 to 6 and 4 or more gives 9 to
        // 11.
        return add[std::clamp(nanido, 0, 4)] + 4 + random_below(3);
    }
    if (random_below(3) == 0) return random_below(3) + 5;
    return random_below(3) + 4;
}

void choose_pattern(plan_builder& b, int32_t code) {
    // The flag is tested first, so a flagged code spends no draw here. For other codes half of the
    // hands come from the four general shapes instead of the character's own pattern.
    if (mahjong_character_flag(code) == 0 && random_below(4) < 2) {
        switch (random_below(4)) {
        case 0: shape_H(b); break;
        case 1: shape_M(b); break;
        case 2: shape_A(b); break;
        default: shape_L(b); break;
        }
        return;
    }
    if (code >= 1 && code <= 135) {
        plan_character_pattern(b, code);
        return;
    }
    switch (random_below(4)) {
    case 0: shape_H(b); break;
    case 1: shape_Q(b); break;
    case 2: shape_A(b); break;
    default: shape_L(b); break;
    }
}

// The number of players less one: mode 4 plans three computers and mode 2 one. The upper bound
// keeps the loops inside the arrays of that size.
int32_t planned_computers(const mahjong_state& st) { return std::clamp(st.maj_mode - 1, 0, mj_computers); }

}  // namespace

int32_t mahjong_character_flag(int32_t code) {
    return code >= 0 && code < mahjong_character_codes && character_flag_of(code) ? 1 : 0;
}

void mahjong_com_plan_hands(mahjong_state& st, int32_t nanido) {
    int32_t n = planned_computers(st);
    int32_t order[mj_computers] = {0, 1, 2};
    int32_t key[mj_computers] = {};
    for (int32_t i = 0; i < n; ++i) {
        int32_t strength = std::clamp(st.com_tuyosa[i], 0, mahjong_max_strength);
        // A greater strength widens the range and so tends to give a higher key: strength 0 draws
        // 0 to 3, strength 5 draws 0 to 23. A weak computer can still come first.
        key[i] = random_below(4 * strength + 4);
    }
    // Highest key first; the stable sort leaves equal keys in index order, so the result does not
    // vary between library implementations.
    std::stable_sort(order, order + n, [&key](int32_t a, int32_t b) { return key[a] > key[b]; });
    if (n > 0) st.com_yuusen = order[0];

    bool three = st.maj_mode == 3;
    for (int32_t p = 0; p < n; ++p) {
        int32_t i = order[p];
        mahjong_hand_plan plan;
        reset_plan(plan, three);
        // The last value grants priority to the first computer in the order. The wind comes from
        // entry 0 for each plan, whichever computer is being planned.
        plan_builder b{plan, three, st.com_kaze[0], p == 0};
        st.com_te_susunda[i] = progress_counter(st, nanido);
        int32_t code = st.com_lvl[i];
        // The general value was drawn first and is then replaced, so code 59 uses up as many
        // random values as other codes.
        if (code == 59) st.com_te_susunda[i] = 12;
        choose_pattern(b, code);
        // A hand that is too short is treated like a failed one, so what is copied below fills its
        // slots.
        if (plan.failed || plan.count != mj_hand_slots) fallback_plan(b);
        // Only the first hand in the order is reserved in the wall. The others were planned from
        // their own full stock and may want the same tiles.
        if (p == 0)
            for (int32_t k : plan.kinds) mahjong_wall_reserve_kind(st.wall, k);
        // Both arrays are flat, with one block of mj_hand_slots entries for each computer. The
        // block follows the computer's own index i, not its place p in the order.
        std::copy(plan.kinds, plan.kinds + mj_hand_slots, st.com_end + i * mj_hand_slots);
        std::copy(plan.roles, plan.roles + mj_hand_slots, st.com_endnaki + i * mj_hand_slots);
        st.com_do_reach[i] = plan.reach;
        st.com_do_naki[i] = plan.call;
        st.com_is_tenpai[i] = 0;
    }
}
