/*
 * Offers the mahjong rules to scripts as a table of built-ins. A call reads its arguments from the
 * value stack, checks them, then usually goes through with_state, which imports the script
 * variables into mahjong_game, runs one operation and exports the result. Each path pushes exactly
 * one integer, also after an error, so a script finds a value to take. Checks on arguments run
 * before the import; checks on the number of players need the imported state and run inside the
 * operation.
 */
#include "mahjong/mahjong_builtins.h"

#include <array>
#include <cmath>

#include "core/config/registry.h"
#include "core/diag/report_error.h"
#include "core/vm/value_stack.h"
#include "mahjong/mahjong_eval.h"
#include "mahjong/mahjong_exchange.h"
#include "mahjong/mahjong_ops.h"
#include "mahjong/mahjong_planner.h"
#include "mahjong/mahjong_state.h"
#include "mahjong/mahjong_wall.h"

namespace {

// --- Arguments (argument 1 on top).

// An integer argument; a float counts by its integer part, anything else as 0.
int32_t arg_int(int k) {
    // vm_top() is the top slot itself, so k = 1 reads it and k = 3 reads two slots below. The
    // depth is not tested here, so has_args must come first, and arguments must be read before a
    // result is pushed on top of them.
    const value_slot& s = *(vm_top() - (k - 1));
    if (slot_type(s) == type_int) return slot_int(s);
    if (slot_type(s) == type_float) {
        float f = slot_float(s);
        // Converting a float outside the int32_t range is undefined, so such values give 0. The
        // negated test also catches NaN, for which both comparisons are false. Inside the range
        // 2.9 gives 2 and -2.9 gives -2.
        if (!(f > -2147483648.0f && f < 2147483648.0f)) return 0;
        return int32_t(std::trunc(f));
    }
    return 0;
}

// Extra arguments are accepted. On false the error is reported but nothing is pushed; that is left
// to the caller.
bool has_args(const builtin_call& call, const char* name, int n) {
    if (call.argc >= n) return true;
    report_error("%s : 引数が足りません", name);
    return false;
}

// Like the other checks below, this reports the built-in's name and the bad value and returns
// false without pushing, so the caller must still push a result.
bool player_ok(const char* name, int32_t p) {
    if (player_is_valid(p)) return true;
    report_error("%s : プレイヤー番号[%d]が不正です", name, p);
    return false;
}

bool computer_ok(const char* name, int32_t c) {
    if (computer_is_valid(c)) return true;
    report_error("%s : コンピュータ番号[%d]が不正です", name, c);
    return false;
}

bool tile_ok(const char* name, int32_t t) {
    if (tile_is_real(t)) return true;
    report_error("%s : 牌[%d]が不正です", name, t);
    return false;
}

bool kind_ok(const char* name, int32_t k) {
    if (kind_is_real(k)) return true;
    report_error("%s : 牌の種類[%d]が不正です", name, k);
    return false;
}

// Reads the number of players from the state, so it must run after the import, inside the
// operation given to with_state.
bool mode_ok(const mahjong_state& st, const char* name) {
    if (mode_is_valid(st.maj_mode)) return true;
    report_error("%s : 人数[%d]が不正です", name, st.maj_mode);
    return false;
}

// Returns 0 so that a built-in can push its result and finish in one return statement.
int push(int32_t v) {
    vm_push_int(v);
    return 0;
}

// Import, the operation, export, and its result.
template <class Op>
int with_state(Op op) {
    // The export also runs when the operation stopped early on an error, so any change it had made
    // by then reaches the script variables. The result is pushed last, after import, operation and
    // export are done.
    mahjong_state& st = mahjong_game;
    mahjong_import_vars(st);
    int32_t result = op(st);
    mahjong_export_vars(st);
    return push(result);
}

// Reads the one argument a built-in takes and checks it; false when the fallback was pushed.
template <class Check>
bool one_arg(const builtin_call& call, const char* name, Check check, int32_t& value, int32_t fallback) {
    // The comma pushes the fallback and then returns false. The caller must return at once, since
    // another push would leave two results. The fallback is mostly 0, but 13 for the discard slot
    // and list_end for draws.
    if (!has_args(call, name, 1)) return push(fallback), false;
    value = arg_int(1);
    if (!check(name, value)) return push(fallback), false;
    return true;
}

// --- The built-ins.

int b_com_plan(const builtin_call&) {
    return with_state([](mahjong_state& st) {
        const char* name = "mahjong_com_plan";
        if (!mode_ok(st, name)) return 0;
        // The human is not among the computers, so with four players this checks numbers 0 to 2.
        // All of them are checked before planning starts, so one bad setting leaves every hand
        // unplanned.
        for (int32_t c = 0; c < st.maj_mode - 1; ++c) {
            if (st.com_lvl[c] < 0 || st.com_lvl[c] >= mahjong_character_codes) {
                report_error("%s : コンピュータ[%d]の性格[%d]が不正です", name, c, st.com_lvl[c]);
                return 0;
            }
            // The strength may equal its maximum, while the character code above must stay below
            // its count.
            if (st.com_tuyosa[c] < 0 || st.com_tuyosa[c] > mahjong_max_strength) {
                report_error("%s : コンピュータ[%d]の強さ[%d]が不正です", name, c, st.com_tuyosa[c]);
                return 0;
            }
        }
        mahjong_com_plan_hands(st, nanido_value());
        return 0;
    });
}

int b_tenpai_count(const builtin_call& call) {
    int32_t p;
    if (!one_arg(call, "mahjong_tenpai_count", player_ok, p, 0)) return 0;
    return with_state([p](mahjong_state& st) { return mahjong_player_tenpai(st, p); });
}

int b_hand_score(const builtin_call& call) {
    int32_t p;
    if (!one_arg(call, "mahjong_hand_score", player_ok, p, 0)) return 0;
    return with_state([p](mahjong_state& st) { return mahjong_player_evaluate(st, p); });
}

int b_com_try_chi(const builtin_call& call) {
    int32_t c;
    if (!one_arg(call, "mahjong_com_try_chi", computer_ok, c, 0)) return 0;
    return with_state([c](mahjong_state& st) { return mahjong_com_chi_decide(st, c); });
}

int b_com_try_pon(const builtin_call& call) {
    int32_t c;
    if (!one_arg(call, "mahjong_com_try_pon", computer_ok, c, 0)) return 0;
    return with_state([c](mahjong_state& st) { return mahjong_com_pon_decide(st, c); });
}

int b_com_take_target(const builtin_call& call) {
    int32_t c;
    if (!one_arg(call, "mahjong_com_take_target", computer_ok, c, 0)) return 0;
    return with_state([c](mahjong_state& st) { return mahjong_com_pull_target(st, c); });
}

int b_com_swap_tile(const builtin_call& call) {
    const char* name = "mahjong_com_swap_tile";
    if (!has_args(call, name, 2)) return push(0);
    int32_t c = arg_int(1), tile = arg_int(2);
    // The tests stop at the first failure, so one bad call gives one report and one pushed 0.
    if (!computer_ok(name, c) || !tile_ok(name, tile)) return push(0);
    return with_state([c, tile](mahjong_state& st) { return mahjong_com_pull_target_swap(st, c, tile); });
}

int b_my_is_agari(const builtin_call&) {
    // The evaluation's number is reduced to a flag: above 0 gives 1, anything else 0. b_hand_score
    // returns the same function's number unreduced.
    return with_state([](mahjong_state& st) { return mahjong_player_evaluate(st, mj_human) > 0 ? 1 : 0; });
}

// The kan test changes nothing, so nothing is written back.
int b_can_kan(const builtin_call& call) {
    if (!has_args(call, "mahjong_can_kan", 1)) return push(0);
    int32_t mode = arg_int(1);
    // Calls the import directly because with_state would also export. The mode is handed on as
    // read, without a range check here.
    mahjong_import_vars(mahjong_game);
    return push(mahjong_human_can_kan(mahjong_game, mode));
}

int b_can_reach(const builtin_call&) {
    return with_state([](mahjong_state& st) { return mahjong_human_can_reach(st); });
}

int b_com_discard_slot(const builtin_call& call) {
    int32_t c;
    if (!one_arg(call, "mahjong_com_discard_slot", computer_ok, c, 13)) return 0;
    return with_state([c](mahjong_state& st) { return mahjong_com_pick_discard(st, c); });
}

// Copies the last evaluation into the result variables.
int b_yaku_export(const builtin_call&) {
    return with_state([](mahjong_state& st) {
        // No hand is evaluated here; the values are those an earlier evaluation left in st.eval,
        // so one must have run first.
        const hand_eval_context& cx = st.eval;
        for (int e = 0; e < mj_yaku_slots; ++e) {
            // The end mark is written first and replaced when the slot holds a yaku. With three
            // yaku, entries 0 to 2 get numbers and entry 3 keeps list_end; later entries and their
            // han are left as they were, so readers must stop at the mark.
            st.yaku_no[e] = list_end;
            if (cx.yaku[e].name[0] == '\0') break;
            st.yaku_no[e] = mahjong_yaku_number(cx.yaku[e].name);
            st.yaku_han[e] = cx.yaku[e].han;
        }
        st.yaku_han_total = cx.han;
        st.yaku_fu_total = cx.fu;
        st.yaku_man_total = mahjong_limit_class(cx);
        st.yaku_score = cx.score;
        // The order is crossed: pay_2 goes to the ko variable and pay_1 to the oya variable.
        st.yaku_score_ko = cx.pay_2;
        st.yaku_score_oya = cx.pay_1;
        st.yaku_is_tumo = cx.is_tumo;
        st.yaku_is_reach = cx.reach;
        st.yaku_my_kaze = cx.seat_wind;
        return 0;
    });
}

int b_com_reset_hand(const builtin_call& call) {
    int32_t c;
    if (!one_arg(call, "mahjong_com_reset_hand", computer_ok, c, 0)) return 0;
    return with_state([c](mahjong_state& st) {
        mahjong_com_rebuild_hand(st, c);
        return 0;
    });
}

int b_is_furiten(const builtin_call& call) {
    int32_t p;
    if (!one_arg(call, "mahjong_is_furiten", player_ok, p, 0)) return 0;
    return with_state([p](mahjong_state& st) { return mahjong_player_furiten(st, p); });
}

int b_set_winds(const builtin_call&) {
    return with_state([](mahjong_state& st) {
        if (mode_ok(st, "mahjong_set_winds")) mahjong_assign_winds(st);
        return 0;
    });
}

int b_deal_my_hand(const builtin_call&) {
    return with_state([](mahjong_state& st) {
        mahjong_deal_human(st);
        return 0;
    });
}

int b_do_chi(const builtin_call& call) {
    const char* name = "mahjong_do_chi";
    if (!has_args(call, name, 3)) return push(0);
    int32_t p = arg_int(1), tile = arg_int(2), first = arg_int(3);
    if (!player_ok(name, p) || !tile_ok(name, tile)) return push(0);
    // A chi is a run of three that begins at first, so its last digit may be 7 at most: 7 gives 7,
    // 8, 9, while 8 would run past 9.
    if (!kind_is_number(first) || first % 10 > 7) {
        report_error("%s : 牌の種類[%d]が不正です", name, first);
        return push(0);
    }
    return with_state([p, tile, first](mahjong_state& st) {
        // player_hand is called inside the operation so that the hand is taken from the state
        // after the import.
        mahjong_meld_chi(st, player_hand(st, p), tile, first);
        return 0;
    });
}

int b_do_kan(const builtin_call& call) {
    const char* name = "mahjong_do_kan";
    if (!has_args(call, name, 2)) return push(0);
    int32_t p = arg_int(1), tile = arg_int(2);
    if (!player_ok(name, p) || !tile_ok(name, tile)) return push(0);
    // Unlike chi and pon, which push 0, kan passes the operation's own result to the script.
    return with_state([p, tile](mahjong_state& st) { return mahjong_meld_kan(st, player_hand(st, p), tile); });
}

int b_do_pon(const builtin_call& call) {
    const char* name = "mahjong_do_pon";
    if (!has_args(call, name, 2)) return push(0);
    int32_t p = arg_int(1), tile = arg_int(2);
    if (!player_ok(name, p) || !tile_ok(name, tile)) return push(0);
    return with_state([p, tile](mahjong_state& st) {
        mahjong_meld_pon(st, player_hand(st, p), tile);
        return 0;
    });
}

int b_sort_hand(const builtin_call& call) {
    int32_t p;
    if (!one_arg(call, "mahjong_sort_hand", player_ok, p, 0)) return 0;
    return with_state([p](mahjong_state& st) {
        hand_ref h = player_hand(st, p);
        // The melds are passed along with the tiles because the sort is for the concealed part of
        // the hand.
        mahjong_sort_concealed(h.tiles, h.melds);
        return 0;
    });
}

int b_ryukyoku_settle(const builtin_call&) {
    return with_state([](mahjong_state& st) {
        // A bad number of players gives 0 after the report, and the settlement is not run.
        if (!mode_ok(st, "mahjong_ryukyoku_settle")) return 0;
        return mahjong_settle_exhaustive_draw(st);
    });
}

int b_com_draw(const builtin_call& call) {
    int32_t c;
    if (!one_arg(call, "mahjong_com_draw", computer_ok, c, list_end)) return 0;
    return with_state([c](mahjong_state& st) { return mahjong_com_draw_pick(st, c); });
}

// A dora and an ura-dora indicator at the first free position, while fewer than six are out.
int b_add_dora(const builtin_call&) {
    return with_state([](mahjong_state& st) {
        // With three indicators out, n stops at 3 and both new ones go to position 3. No end mark
        // is written after them, so the entry that follows must already hold list_end.
        int n = 0;
        while (n < mj_dora_slots && st.dora[n] != list_end) ++n;
        if (n >= 6) return 0;
        // The dora is picked before the ura-dora from the same state; swapping the two calls could
        // change which indicator each one gets.
        st.dora[n] = mahjong_pick_dora_indicator(st);
        st.dora_ura[n] = mahjong_pick_dora_indicator(st);
        return 0;
    });
}

int b_my_draw(const builtin_call&) {
    return with_state([](mahjong_state& st) { return mahjong_my_draw_pick(st); });
}

int b_draw_kind(const builtin_call& call) {
    int32_t k;
    // A bad kind gives list_end rather than 0, so a script should test for that value before it
    // uses the result as a tile.
    if (!one_arg(call, "mahjong_draw_kind", kind_ok, k, list_end)) return 0;
    return with_state([k](mahjong_state& st) { return mahjong_wall_take_kind(st.wall, k); });
}

int b_draw(const builtin_call&) {
    return with_state([](mahjong_state& st) { return mahjong_wall_draw_next(st.wall); });
}

int b_wall_build(const builtin_call&) {
    return with_state([](mahjong_state& st) {
        // Two and four players share one wall and three have their own. Other numbers leave the
        // wall as it is, with no report, and still give 0.
        if (st.maj_mode == 2 || st.maj_mode == 4)
            mahjong_wall_fill(st);
        else if (st.maj_mode == 3)
            mahjong_wall_fill_3p(st);
        return 0;
    });
}

int b_wall_return(const builtin_call& call) {
    int32_t tile;
    if (!one_arg(call, "mahjong_wall_return", tile_ok, tile, 0)) return 0;
    return with_state([tile](mahjong_state& st) {
        // A failed return is reported, but the pushed value is 0 either way, so a script cannot
        // tell the cases apart by the result.
        if (!mahjong_wall_put_back(st.wall, tile)) report_error("mahjong_wall_return : 山に戻せる牌がありません");
        return 0;
    });
}

// A new built-in needs an entry here, and the count asserted below must change with it.
constexpr std::array mahjong_table = {
    builtin("mahjong_com_plan", b_com_plan),
    builtin("mahjong_tenpai_count", b_tenpai_count),
    builtin("mahjong_hand_score", b_hand_score),
    builtin("mahjong_com_try_chi", b_com_try_chi),
    builtin("mahjong_com_try_pon", b_com_try_pon),
    builtin("mahjong_com_take_target", b_com_take_target),
    builtin("mahjong_com_swap_tile", b_com_swap_tile),
    builtin("mahjong_my_is_agari", b_my_is_agari),
    builtin("mahjong_can_kan", b_can_kan),
    builtin("mahjong_can_reach", b_can_reach),
    builtin("mahjong_com_discard_slot", b_com_discard_slot),
    builtin("mahjong_yaku_export", b_yaku_export),
    builtin("mahjong_com_reset_hand", b_com_reset_hand),
    builtin("mahjong_is_furiten", b_is_furiten),
    builtin("mahjong_set_winds", b_set_winds),
    builtin("mahjong_deal_my_hand", b_deal_my_hand),
    builtin("mahjong_do_chi", b_do_chi),
    builtin("mahjong_do_kan", b_do_kan),
    builtin("mahjong_do_pon", b_do_pon),
    builtin("mahjong_sort_hand", b_sort_hand),
    builtin("mahjong_ryukyoku_settle", b_ryukyoku_settle),
    builtin("mahjong_com_draw", b_com_draw),
    builtin("mahjong_add_dora", b_add_dora),
    builtin("mahjong_my_draw", b_my_draw),
    builtin("mahjong_draw_kind", b_draw_kind),
    builtin("mahjong_draw", b_draw),
    builtin("mahjong_wall_build", b_wall_build),
    builtin("mahjong_wall_return", b_wall_return),
};
static_assert(mahjong_table.size() == 28);

// Compares each pair once at compile time, so a repeated id or name stops the build. Ids are
// compared as well as names because different names could still share an id.
constexpr bool ids_unique() {
    for (std::size_t i = 0; i < mahjong_table.size(); ++i)
        for (std::size_t j = i + 1; j < mahjong_table.size(); ++j)
            if (mahjong_table[i].id == mahjong_table[j].id || mahjong_table[i].name == mahjong_table[j].name)
                return false;
    return true;
}
static_assert(ids_unique());

}  // namespace

// The span refers to a constant table with static lifetime, so callers may keep it.
std::span<const builtin_entry> mahjong_builtins() { return mahjong_table; }
