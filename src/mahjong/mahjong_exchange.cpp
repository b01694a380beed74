/*
 * Copies the mahjong state from and to the script variables, driven by one table whose rows tie a
 * variable's name, scope, length and direction to a state field. An import fills the state from
 * the rows that are not export-only; after the operation, an export writes back the rows that are
 * not import-only. Both look up each variable anew, skip one that is absent or of the wrong type,
 * and copy no more elements than the two sides share.
 */
#include "mahjong/mahjong_exchange.h"

#include <algorithm>
#include <array>

#include "core/diag/message_box.h"
#include "core/files/crc.h"
#include "core/vm/value.h"
#include "core/vm/variables.h"

namespace {

using dir = mahjong_var_info::direction;
using field_fn = int32_t* (*)(mahjong_state&);

// One row of the table. Lookups go by hash and scope; the name serves for messages and for
// mahjong_var_at. The field function yields a plain int32_t pointer for integers and arrays alike,
// so the copy loops need no code per variable.
struct exchange_var {
    const char* name;
    uint32_t hash;
    uint32_t scope;
    int32_t length;  // 0: an integer
    dir direction;
    field_fn field;
};

// Being constexpr, it lets the constexpr table hold name hashes worked out at compile time, so no
// lookup hashes a string.
constexpr exchange_var var(const char* name, uint32_t scope, int32_t length, dir d, field_fn f) {
    return {name, crc32_of(name), scope, length, d, f};
}

#define MJ_INT(name, member, d) var(name, scope_save, 0, d, [](mahjong_state& s) { return &s.member; })
// The length comes from the member's own size, so resizing the array in the state changes the
// exchanged length with it. The member must be a one-dimensional int32_t array, or it would not
// convert to the returned pointer.
#define MJ_ARR(name, member, d)                                                                     \
    var(name, scope_save, int32_t(sizeof(mahjong_state::member) / sizeof(int32_t)), d,              \
        [](mahjong_state& s) { return s.member; })
// Configuration values live in the system scope and are import-only, so an export never changes
// the player's settings.
#define MJ_CFG(name, member) var(name, scope_system, 0, dir::in, [](mahjong_state& s) { return &s.member; })

// The exchanged variables in their fixed order: 55 both ways, 11 imported, 11 exported.
constexpr std::array exchange_table = {
    MJ_INT("@M_my_score@GLOBAL", my_score, dir::both),
    MJ_ARR("@M_my_pre_te#@GLOBAL", my_pre_te, dir::both),
    MJ_ARR("@M_my_naki_flag#@GLOBAL", my_naki_flag, dir::both),
    MJ_ARR("@M_my_naki_flag2#@GLOBAL", my_naki_flag2, dir::both),
    MJ_ARR("@M_my_sute#@GLOBAL", my_sute, dir::both),
    MJ_INT("@M_my_is_reach@GLOBAL", my_is_reach, dir::both),
    MJ_INT("@M_my_reach_cyokugo@GLOBAL", my_reach_cyokugo, dir::both),
    MJ_INT("@M_my_kaze@GLOBAL", my_kaze, dir::both),
    MJ_INT("@M_my_luck@GLOBAL", my_luck, dir::both),
    MJ_INT("@M_my_unluck@GLOBAL", my_unluck, dir::both),
    MJ_INT("@M_tatioya@GLOBAL", tatioya, dir::both),
    MJ_INT("@M_ba_kaze@GLOBAL", ba_kaze, dir::both),
    MJ_INT("@M_ba_mawari@GLOBAL", ba_mawari, dir::both),
    MJ_INT("@M_kan_kazu@GLOBAL", kan_kazu, dir::both),
    MJ_INT("@M_ba_100ten@GLOBAL", ba_100ten, dir::both),
    MJ_INT("@M_ba_1000ten@GLOBAL", ba_1000ten, dir::both),
    MJ_ARR("@M_dora#@GLOBAL", dora, dir::both),
    MJ_ARR("@M_dora_ura#@GLOBAL", dora_ura, dir::both),
    MJ_INT("@M_maj_mode@GLOBAL", maj_mode, dir::both),
    MJ_INT("@M_pi_tumo_nokori@GLOBAL", pi_tumo_nokori, dir::both),
    MJ_ARR("@M_reach_sel_stat#@GLOBAL", reach_sel_stat, dir::both),
    MJ_ARR("@M_com_end#@GLOBAL", com_end, dir::both),
    MJ_ARR("@M_com_end2#@GLOBAL", com_end2, dir::both),
    MJ_ARR("@M_com_endnaki#@GLOBAL", com_endnaki, dir::both),
    MJ_ARR("@M_com_endnaki2#@GLOBAL", com_endnaki2, dir::both),
    MJ_ARR("@M_com_do_reach#@GLOBAL", com_do_reach, dir::both),
    MJ_ARR("@M_com_do_naki#@GLOBAL", com_do_naki, dir::both),
    MJ_ARR("@M_com_te_susunda#@GLOBAL", com_te_susunda, dir::both),
    MJ_ARR("@M_com_is_tenpai#@GLOBAL", com_is_tenpai, dir::both),
    MJ_INT("@M_com_yuusen@GLOBAL", com_yuusen, dir::both),
    MJ_ARR("@M_com_sute#@GLOBAL", com_sute, dir::both),
    MJ_ARR("@M_com_score#@GLOBAL", com_score, dir::both),
    MJ_ARR("@M_com_kaze#@GLOBAL", com_kaze, dir::both),
    MJ_ARR("@M_com_pre_te#@GLOBAL", com_pre_te, dir::both),
    MJ_ARR("@M_com_naki_flag#@GLOBAL", com_naki_flag, dir::both),
    MJ_ARR("@M_com_naki_flag2#@GLOBAL", com_naki_flag2, dir::both),
    MJ_ARR("@M_com_is_reach#@GLOBAL", com_is_reach, dir::both),
    MJ_ARR("@M_com_reach_cyokugo#@GLOBAL", com_reach_cyokugo, dir::both),
    MJ_ARR("@com_id#@GLOBAL", com_id, dir::both),
    MJ_ARR("@com_lvl#@GLOBAL", com_lvl, dir::both),
    MJ_ARR("@com_tuyosa#@GLOBAL", com_tuyosa, dir::both),
    MJ_ARR("@com_luck#@GLOBAL", com_luck, dir::both),
    MJ_ARR("@com_unluck#@GLOBAL", com_unluck, dir::both),
    MJ_ARR("@ply_luck_seed#@GLOBAL", ply_luck_seed, dir::both),
    MJ_ARR("@ply_unluck_seed#@GLOBAL", ply_unluck_seed, dir::both),
    MJ_INT("@O_is_tumo_not_wait@GLOBAL", o_is_tumo_not_wait, dir::both),
    MJ_INT("@O_is_quit@GLOBAL", o_is_quit, dir::both),
    MJ_INT("@O_winner@GLOBAL", o_winner, dir::both),
    MJ_INT("@O_is_tenho@GLOBAL", o_is_tenho, dir::both),
    MJ_INT("@O_is_haitei@GLOBAL", o_is_haitei, dir::both),
    MJ_INT("@O_is_tumo@GLOBAL", o_is_tumo, dir::both),
    MJ_INT("@O_is_kan_cyokugo@GLOBAL", o_is_kan_cyokugo, dir::both),
    MJ_INT("@O_is_kandora_akero@GLOBAL", o_is_kandora_akero, dir::both),
    MJ_INT("@M_last_sute@GLOBAL", last_sute, dir::both),
    MJ_INT("@M_last_sute_pl@GLOBAL", last_sute_pl, dir::both),
    MJ_CFG("#kuitan@CONFIG", kuitan),
    MJ_CFG("#tumopin@CONFIG", tumopin),
    MJ_CFG("#uradora@CONFIG", uradora),
    MJ_CFG("#kandora@CONFIG", kandora),
    MJ_CFG("#akau@CONFIG", akau),
    MJ_CFG("#dobon@CONFIG", dobon),
    MJ_CFG("#tonnan@CONFIG", tonnan),
    MJ_CFG("#syairi@CONFIG", syairi),
    MJ_CFG("#oyanagare@CONFIG", oyanagare),
    MJ_INT("@ConEn@GLOBAL", con_en, dir::in),
    MJ_INT("@InSuv@GLOBAL", in_suv, dir::in),
    MJ_ARR("@M_yaku_no#@GLOBAL", yaku_no, dir::out),
    MJ_ARR("@M_yaku_han#@GLOBAL", yaku_han, dir::out),
    MJ_INT("@M_yaku_fu_total@GLOBAL", yaku_fu_total, dir::out),
    MJ_INT("@M_yaku_han_total@GLOBAL", yaku_han_total, dir::out),
    MJ_INT("@M_yaku_man_total@GLOBAL", yaku_man_total, dir::out),
    MJ_INT("@M_yaku_score@GLOBAL", yaku_score, dir::out),
    MJ_INT("@M_yaku_score_ko@GLOBAL", yaku_score_ko, dir::out),
    MJ_INT("@M_yaku_score_oya@GLOBAL", yaku_score_oya, dir::out),
    MJ_INT("@M_yaku_is_tumo@GLOBAL", yaku_is_tumo, dir::out),
    MJ_INT("@M_yaku_is_reach@GLOBAL", yaku_is_reach, dir::out),
    MJ_INT("@M_yaku_my_kaze@GLOBAL", yaku_my_kaze, dir::out),
};

#undef MJ_INT
#undef MJ_ARR
#undef MJ_CFG

// Adds the comparison results, true counting as 1, over the finished table.
constexpr int count_of(dir d) {
    int n = 0;
    for (const exchange_var& v : exchange_table) n += v.direction == d;
    return n;
}
// A row added, removed or given another direction stops the build until these numbers are
// adjusted, which guards against accidental changes to the table.
static_assert(count_of(dir::both) == 55 && count_of(dir::in) == 11 && count_of(dir::out) == 11);

// The variable when it exists with the type the module expects; null otherwise.
value_slot* find_var(const exchange_var& v) {
    // The key is an empty slot carrying just the hash and the scope.
    value_slot key{};
    slot_set_name_hash(key, v.hash);
    slot_set_scope(key, v.scope);
    value_slot* slot = var_find(key, nullptr);
    if (!slot) return nullptr;
    // The type check comes before any use of the slot's content, so a script variable that holds
    // something other than an integer is treated as absent rather than read as a number.
    if (v.length == 0) return slot_type(*slot) == type_int ? slot : nullptr;
    if (slot_type(*slot) != type_int_array || !slot_array(*slot)) return nullptr;
    return slot;
}

// The elements both sides hold: the module's length, the script array's two inner extents, and never
// more than the array object has.
uint32_t shared_count(const exchange_var& v, const array_object* a) {
    // The product is formed in 64 bits so that large extents cannot wrap around. For a field of 14
    // elements and an array with extents 2 and 5, at most 10 elements are copied; with extents 4
    // and 5, at most 14.
    uint64_t inner = uint64_t(a->dim_middle) * a->dim_inner;
    uint64_t held = std::max<uint64_t>(array_element_count(a), 1);
    return uint32_t(std::min<uint64_t>({uint64_t(v.length), inner, held}));
}

void report_missing(const exchange_var& v) { error_box("item[%s]が発見できませんでした", v.name); }

}  // namespace

void mahjong_import_vars(mahjong_state& st) {
    for (const exchange_var& v : exchange_table) {
        if (v.direction == dir::out) continue;
        value_slot* slot = find_var(v);
        if (!slot) {
            // The field keeps its previous value and the import goes on, so one pass reports each
            // missing variable.
            report_missing(v);
            continue;
        }
        int32_t* field = v.field(st);
        if (v.length == 0) {
            *field = slot_int(*slot);
            continue;
        }
        const array_object* a = slot_array(*slot);
        const uint32_t* elements = array_elements(a);
        uint32_t n = shared_count(v, a);
        // Fields beyond the shared count are left as they were, not cleared.
        for (uint32_t i = 0; i < n; ++i) field[i] = int32_t(elements[i]);
    }
}

void mahjong_export_vars(mahjong_state& st) {
    for (const exchange_var& v : exchange_table) {
        if (v.direction == dir::in) continue;
        value_slot* slot = find_var(v);
        if (!slot) {
            // A variable exchanged both ways is skipped silently here because the import looks for
            // it too and reports it. Export-only variables are looked up nowhere else, so their
            // absence is reported at this point.
            if (v.direction == dir::out) report_missing(v);
            continue;
        }
        const int32_t* field = v.field(st);
        if (v.length == 0) {
            // The field's bits are stored unchanged, so a negative value such as -1 reads back as
            // the same integer. find_var has already made sure that the slot is an integer.
            slot_set_bits(*slot, uint32_t(*field));
            continue;
        }
        array_object* a = slot_array(*slot);
        uint32_t* elements = array_elements(a);
        uint32_t n = shared_count(v, a);
        // Script elements past the shared count keep their contents, so a larger script array is
        // only partly overwritten.
        for (uint32_t i = 0; i < n; ++i) elements[i] = uint32_t(field[i]);
    }
}

int mahjong_var_count() { return int(exchange_table.size()); }

mahjong_var_info mahjong_var_at(int index) {
    // The index is not checked: it must lie between 0 and mahjong_var_count() - 1. The returned
    // name points to a string literal and stays valid for the whole run.
    const exchange_var& v = exchange_table[std::size_t(index)];
    return {v.name, v.scope, v.length, v.direction};
}
