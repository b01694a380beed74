// The mahjong built-ins through the dispatcher, with the game's variables declared as scripts do.
#include <algorithm>
#include <set>

#include "core/vm/random.h"
#include "mahjong/mahjong_eval.h"
#include "tests/mahjong/mahjong_script_fixture.h"

namespace {

// Tests each mahjong built-in the way a script reaches it: set script variables, call by name,
// then compare the pushed result, the variables and the message boxes. A call first checks its
// arguments, then copies the script variables into the shared mahjong_game, works there and copies
// results back, so a test can look at either side. Several calls build on what earlier ones left
// in mahjong_game, such as the wall or the last evaluation, and their order matters. The last two
// tests play whole hands and feed in garbage, both going through sequences of calls.
constexpr const char* all_names[] = {
    "mahjong_com_plan",      "mahjong_tenpai_count",    "mahjong_hand_score",     "mahjong_com_try_chi",
    "mahjong_com_try_pon",   "mahjong_com_take_target", "mahjong_com_swap_tile",  "mahjong_my_is_agari",
    "mahjong_can_kan",       "mahjong_can_reach",       "mahjong_com_discard_slot", "mahjong_yaku_export",
    "mahjong_com_reset_hand", "mahjong_is_furiten",     "mahjong_set_winds",      "mahjong_deal_my_hand",
    "mahjong_do_chi",        "mahjong_do_kan",          "mahjong_do_pon",         "mahjong_sort_hand",
    "mahjong_ryukyoku_settle", "mahjong_com_draw",      "mahjong_add_dora",       "mahjong_my_draw",
    "mahjong_draw_kind",     "mahjong_draw",            "mahjong_wall_build",     "mahjong_wall_return",
};

// Pinfu on a discard: 30 fu, 1 han, 10 / 5 / 3 for a non-dealer.
const std::vector<int32_t> pinfu_hand{10, 20, 30, 60, 70, 120, 121, 140, 152, 160, 270, 280, 290, 80};
// Self-drawn after reach with nine yaku entries (see the evaluation table).
const std::vector<int32_t> nine_entry_hand{20, 21, 30, 31, 40, 41, 120, 130, 140, 220, 230, 260, 261, 240};

// Every test starts with the full set of script variables and the same random sequence. A test
// that needs a variable absent or of another shape removes or redeclares it afterwards.
class builtins_test : public mahjong_script_test {
protected:
    void SetUp() override {
        // The framework runs just the most derived SetUp, so the base fixture's preparation has to
        // be called by hand, and before anything is declared.
        mahjong_script_test::SetUp();
        declare_all();
        // A fixed seed makes wall order and other random choices repeat from run to run, so a
        // failure can be reproduced.
        random_seed(12345);
    }
};

// The size check and the lookup of 28 different names together show that nothing is missing and
// nothing extra is registered. A new built-in needs both the count and all_names changed.
TEST_F(builtins_test, all_28_are_registered_under_their_script_names) {
    EXPECT_EQ(mahjong_builtins().size(), 28u);
    for (const char* name : all_names) {
        // Lookup goes by the CRC-32 of the decorated name, not by the text itself, so the "$" and
        // the suffix must match exactly what was registered.
        const builtin_entry* e = builtin_find(crc32_str("$" + std::string(name) + "@BRIVEL_INTER"));
        // Fatal on purpose: the next checks dereference the entry.
        ASSERT_NE(e, nullptr) << name;
        // A hash alone could match another entry, so the stored plain name is compared as well.
        EXPECT_EQ(e->name, name);
        EXPECT_FALSE(e->self_tidying);
    }
}

// Pins the ends of the blocks in the exchange table: 0 to 54, the config switches starting at 55,
// the next block starting at 65, and the last entry at 76. Inserting a variable in the middle
// shifts these indices.
TEST_F(builtins_test, exchange_table_order_and_counts) {
    // Fatal on a mismatch, since the following lines index the table up to 76.
    ASSERT_EQ(mahjong_var_count(), 77);
    EXPECT_STREQ(mahjong_var_at(0).name, "@M_my_score@GLOBAL");
    EXPECT_STREQ(mahjong_var_at(54).name, "@M_last_sute_pl@GLOBAL");
    EXPECT_STREQ(mahjong_var_at(55).name, "#kuitan@CONFIG");
    EXPECT_EQ(mahjong_var_at(55).scope, 0u);
    EXPECT_STREQ(mahjong_var_at(65).name, "@InSuv@GLOBAL");
    EXPECT_STREQ(mahjong_var_at(76).name, "@M_yaku_my_kaze@GLOBAL");
    // 120 elements are three rows of 40, one row of discards for each computer player.
    EXPECT_EQ(info("@M_com_sute#@GLOBAL").length, 120);
    EXPECT_EQ(info("@M_dora#@GLOBAL").length, 12);
    EXPECT_EQ(info("@M_yaku_no#@GLOBAL").length, 8);
}

// Player number 3 is the human, whose hand lies in @M_my_pre_te#; 0 to 2 are the computers. The
// export hands over the result of an evaluation made before it, so it comes last.
TEST_F(builtins_test, hand_score_and_yaku_export) {
    set_array("@M_my_pre_te#@GLOBAL", pinfu_hand);
    EXPECT_EQ(call("mahjong_hand_score", {3}), 10);
    EXPECT_EQ(call("mahjong_my_is_agari"), 1);
    EXPECT_EQ(call("mahjong_yaku_export"), 0);
    // One entry gives its number followed by -1 as the end mark. The elements behind the mark are
    // not written and still hold their initial 0.
    EXPECT_EQ(get_array("@M_yaku_no#@GLOBAL"), (std::vector<int32_t>{37, -1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(get_array("@M_yaku_han#@GLOBAL", 0, 1), (std::vector<int32_t>{1}));
    EXPECT_EQ(get_int("@M_yaku_fu_total@GLOBAL"), 30);
    EXPECT_EQ(get_int("@M_yaku_han_total@GLOBAL"), 1);
    // Scores below the first limit, which is 80 for a non-dealer, have limit class 0.
    EXPECT_EQ(get_int("@M_yaku_man_total@GLOBAL"), 0);
    EXPECT_EQ(get_int("@M_yaku_score@GLOBAL"), 10);
    // 30 fu and 1 han give a base of 30 x 8 = 240. Each non-dealer pays 240, rounded up to 3
    // hundreds, the dealer 480, rounded up to 5, and a discarder 960, rounded up to 10.
    EXPECT_EQ(get_int("@M_yaku_score_ko@GLOBAL"), 3);
    EXPECT_EQ(get_int("@M_yaku_score_oya@GLOBAL"), 5);
    EXPECT_EQ(get_int("@M_yaku_is_tumo@GLOBAL"), 0);
    EXPECT_EQ(get_int("@M_yaku_is_reach@GLOBAL"), 0);
    EXPECT_EQ(get_int("@M_yaku_my_kaze@GLOBAL"), 1);
}

// The number array has eight elements, so a full list leaves no room for -1. A reader must stop at
// the end mark or after eight entries, whichever comes first.
TEST_F(builtins_test, yaku_export_of_eight_entries_writes_no_end_mark) {
    set_array("@M_my_pre_te#@GLOBAL", nine_entry_hand);
    set_int("@O_is_tumo@GLOBAL", 1);
    set_int("@M_my_is_reach@GLOBAL", 1);
    set_int("@M_my_reach_cyokugo@GLOBAL", 1);
    set_int("@O_is_haitei@GLOBAL", 1);
    // Indicator 10 is kind 1, which makes kind 2 the dora; the hand holds 20 and 21, hence two
    // dora.
    set_array("@M_dora#@GLOBAL", {10, -1});
    EXPECT_EQ(call("mahjong_hand_score", {3}), 240);
    call("mahjong_yaku_export");
    // The final 0 is the number of その他, the collective entry, and not an unused element.
    EXPECT_EQ(get_array("@M_yaku_no#@GLOBAL"), (std::vector<int32_t>{39, 40, 37, 31, 38, 36, 34, 0}));
    // The last 3 combines the self-draw (1) with the two dora (2). The sum over the list is 11
    // han, which scores 240 for a non-dealer.
    EXPECT_EQ(get_array("@M_yaku_han#@GLOBAL"), (std::vector<int32_t>{1, 1, 1, 2, 1, 1, 1, 3}));
    // 240 falls in limit class 4 for a non-dealer.
    EXPECT_EQ(get_int("@M_yaku_man_total@GLOBAL"), 4);
    EXPECT_EQ(get_int("@M_yaku_is_reach@GLOBAL"), 1);
    EXPECT_EQ(get_int("@M_yaku_is_tumo@GLOBAL"), 1);

    // A shorter list: the end mark after the first entry, later elements as they were.
    set_array("@M_my_pre_te#@GLOBAL", pinfu_hand);
    set_int("@O_is_tumo@GLOBAL", 0);
    // @M_my_reach_cyokugo is not cleared here. The result below still has just one entry, because
    // that flag counts for nothing without a reach.
    set_int("@M_my_is_reach@GLOBAL", 0);
    set_int("@O_is_haitei@GLOBAL", 0);
    set_array("@M_dora#@GLOBAL", {-1});
    EXPECT_EQ(call("mahjong_hand_score", {3}), 10);
    call("mahjong_yaku_export");
    // Elements 2 to 7 are left over from the first export, so anything after the -1 has no meaning
    // for the current hand.
    EXPECT_EQ(get_array("@M_yaku_no#@GLOBAL"), (std::vector<int32_t>{37, -1, 37, 31, 38, 36, 34, 0}));
    // The han array gets no end mark of its own: element 1 still holds the earlier 1. Its valid
    // length has to be taken from @M_yaku_no#.
    EXPECT_EQ(get_array("@M_yaku_han#@GLOBAL"), (std::vector<int32_t>{1, 1, 1, 2, 1, 1, 1, 3}));
}

// The evaluation results travel one way, from the module to the script. The 777 is never read, and
// even a call that scores nothing replaces it with the module's value, 0 here.
TEST_F(builtins_test, result_variables_are_overwritten_by_every_call) {
    set_int("@M_yaku_score@GLOBAL", 777);
    call("mahjong_tenpai_count", {3});
    EXPECT_EQ(get_int("@M_yaku_score@GLOBAL"), 0);
}

// The kan test is the exception to the copy back. The odd values 777 and 7 would be replaced by
// any export, so their survival shows that none took place.
TEST_F(builtins_test, can_kan_changes_no_variable) {
    // Four 5s, three of them in slots 0 to 2 and the fourth as the drawn tile in slot 13, make the
    // kan possible.
    set_array("@M_my_pre_te#@GLOBAL", {50, 51, 52, 110, 120, 130, 210, 220, 230, 310, 311, 312, 350, 53});
    set_int("@M_yaku_score@GLOBAL", 777);
    set_array("@M_reach_sel_stat#@GLOBAL", {7, 7, 7});
    EXPECT_EQ(call("mahjong_can_kan", {0}), 1);
    EXPECT_EQ(get_int("@M_yaku_score@GLOBAL"), 777);
    EXPECT_EQ(get_array("@M_reach_sel_stat#@GLOBAL", 0, 3), (std::vector<int32_t>{7, 7, 7}));
    // The reach test exports: giving up any of the four 5s leaves a wait on white.
    EXPECT_EQ(call("mahjong_can_reach"), 1);
    std::vector<int32_t> selectable(14, 0);
    // Without one 5, three sets and 555 remain, with 350 waiting for its pair. Giving up 350 in
    // slot 12 would leave only a wait on a fifth 5, which does not exist, so that slot stays 0.
    selectable[0] = selectable[1] = selectable[2] = selectable[13] = 1;
    EXPECT_EQ(get_array("@M_reach_sel_stat#@GLOBAL"), selectable);
    // In contrast to the kan test, this call did export, and the module's 0 took the place of 777.
    EXPECT_EQ(get_int("@M_yaku_score@GLOBAL"), 0);
}

// A variable that is missing on import leaves the module's field as the previous call left it. The
// call still runs to its normal result, and one box is shown for it.
TEST_F(builtins_test, missing_variable_gives_one_box_per_call_and_the_previous_value) {
    set_int("@M_my_kaze@GLOBAL", 0);  // dealer
    set_array("@M_my_pre_te#@GLOBAL", pinfu_hand);
    // A dealer gets 6 x 240 = 1440 for the same 30 fu and 1 han, rounded up to 15.
    EXPECT_EQ(call("mahjong_hand_score", {3}), 15);
    remove("@M_my_kaze@GLOBAL");
    set_int("@M_ba_kaze@GLOBAL", 0);
    EXPECT_EQ(call("mahjong_hand_score", {3}), 15);  // still the dealer
    EXPECT_EQ(boxes_with("item[@M_my_kaze@GLOBAL]が発見できませんでした"), 1);
    call("mahjong_tenpai_count", {3});
    // The boxes add up over the test: the second call reports the same missing variable once more.
    EXPECT_EQ(boxes_with("item[@M_my_kaze@GLOBAL]が発見できませんでした"), 2);
    // A result variable is only written, and reported when missing.
    remove("@M_yaku_score@GLOBAL");
    // mahjong_draw serves here just as a call that runs the exchange; the tile it returns is of no
    // interest.
    call("mahjong_draw");
    EXPECT_EQ(boxes_with("item[@M_yaku_score@GLOBAL]が発見できませんでした"), 1);
    // The unused rule switches must exist as well.
    remove("#dobon@CONFIG");
    call("mahjong_draw");
    EXPECT_EQ(boxes_with("item[#dobon@CONFIG]が発見できませんでした"), 1);
}

// A name that exists with an unsuitable type is handled as if it were absent, in both directions:
// nothing is read from it and nothing is written into it.
TEST_F(builtins_test, variable_of_another_type_counts_as_missing) {
    remove("@M_my_pre_te#@GLOBAL");
    declare("@M_my_score@GLOBAL", 3);  // an array where an integer belongs
    value_slot* hand = var_find_or_create(key_of("@M_my_pre_te#@GLOBAL", scope_save), nullptr);
    // The length of 14 is right for a hand, so the element type is the sole reason for the
    // refusal.
    slot_set_object(*hand, type_float_array, array_create(type_float_array, 1, 1, 14));
    // Set directly in the module, so that the check below can tell an untouched field from one
    // that was imported.
    mahjong_game.my_score = 250;
    call("mahjong_draw");
    EXPECT_EQ(boxes_with("item[@M_my_score@GLOBAL]が発見できませんでした"), 1);
    EXPECT_EQ(boxes_with("item[@M_my_pre_te#@GLOBAL]が発見できませんでした"), 1);
    EXPECT_EQ(mahjong_game.my_score, 250);
    // The export left the array alone too; otherwise the 250 would have changed its elements or
    // its type.
    EXPECT_EQ(get_array("@M_my_score@GLOBAL"), (std::vector<int32_t>{0, 0, 0}));
}

// The number of elements copied is the smaller of the two lengths, so neither side is read or
// written beyond its end.
TEST_F(builtins_test, short_script_array_exchanges_only_its_elements) {
    declare("@M_com_sute#@GLOBAL", 40);
    // Gives each module element a value of its own: element 40 holds 540 and element 119 holds
    // 619, which shows exactly where the copy stopped.
    for (int i = 0; i < 120; ++i) mahjong_game.com_sute[i] = 500 + i;
    set_array("@M_com_sute#@GLOBAL", std::vector<int32_t>(40, 7));
    call("mahjong_draw");
    EXPECT_EQ(mahjong_game.com_sute[39], 7);
    EXPECT_EQ(mahjong_game.com_sute[40], 540);
    EXPECT_EQ(mahjong_game.com_sute[119], 619);
    // A longer script array keeps its own elements beyond the module's length.
    declare("@M_dora#@GLOBAL", 20);
    set_array("@M_dora#@GLOBAL", {-1}, 0);
    // The module's dora list has 12 elements, so index 15 exists on the script side alone.
    set_array("@M_dora#@GLOBAL", {99}, 15);
    call("mahjong_draw");
    EXPECT_EQ(get_array("@M_dora#@GLOBAL", 15, 1), (std::vector<int32_t>{99}));
}

// Arguments are checked before any variable is read. A refused call shows one box with its own
// name and the offending value, and still pushes a result the script can go on with.
TEST_F(builtins_test, arguments_out_of_range_are_reported_with_a_fallback) {
    answer_retry(12);
    struct bad_call {
        const char* name;
        std::vector<int32_t> args;
        // The fallback depends on what the built-in returns: -1 where a tile is expected, 13, the
        // slot of the drawn tile, where a slot is expected, and 0 for the others.
        int32_t fallback;
        const char* text;
    };
    // The values lie outside the ranges: players are 0 to 3, computers 0 to 2 and kinds end at 37.
    // 600, the mark of an empty slot, is no tile either. The last two rows pass too few arguments.
    const bad_call calls[] = {
        {"mahjong_hand_score", {4}, 0, "mahjong_hand_score : プレイヤー番号[4]が不正です"},
        {"mahjong_tenpai_count", {-1}, 0, "mahjong_tenpai_count : プレイヤー番号[-1]が不正です"},
        {"mahjong_com_draw", {3}, -1, "mahjong_com_draw : コンピュータ番号[3]が不正です"},
        {"mahjong_com_discard_slot", {7}, 13, "mahjong_com_discard_slot : コンピュータ番号[7]が不正です"},
        {"mahjong_draw_kind", {38}, -1, "mahjong_draw_kind : 牌の種類[38]が不正です"},
        {"mahjong_wall_return", {600}, 0, "mahjong_wall_return : 牌[600]が不正です"},
        {"mahjong_do_pon", {3, 374}, 0, "mahjong_do_pon : 牌[374]が不正です"},
        {"mahjong_do_chi", {3, 10, 8}, 0, "mahjong_do_chi : 牌の種類[8]が不正です"},
        {"mahjong_do_kan", {9, 10}, 0, "mahjong_do_kan : プレイヤー番号[9]が不正です"},
        {"mahjong_com_swap_tile", {1}, 0, "mahjong_com_swap_tile : 引数が足りません"},
        {"mahjong_is_furiten", {}, 0, "mahjong_is_furiten : 引数が足りません"},
    };
    for (const bad_call& c : calls) {
        SCOPED_TRACE(c.name);
        // The script side says 123 and the module 0, so an import would show up as 123 in the
        // module.
        set_int("@M_pi_tumo_nokori@GLOBAL", 123);
        mahjong_game.pi_tumo_nokori = 0;
        EXPECT_EQ(call(c.name, c.args), c.fallback);
        EXPECT_EQ(boxes_with(c.text), 1);
        // Nothing was imported.
        EXPECT_EQ(mahjong_game.pi_tumo_nokori, 0);
    }
}

// These checks concern variables rather than arguments, so they can only be made once the import
// has brought the values in.
TEST_F(builtins_test, state_out_of_range_is_reported_after_the_import) {
    answer_retry(4);
    set_int("@M_maj_mode@GLOBAL", 5);
    EXPECT_EQ(call("mahjong_ryukyoku_settle"), 0);
    EXPECT_EQ(boxes_with("mahjong_ryukyoku_settle : 人数[5]が不正です"), 1);
    set_int("@M_maj_mode@GLOBAL", 3);
    // Personalities run from 0 to 169. The first one is valid, so the report has to name computer
    // 1.
    set_array("@com_lvl#@GLOBAL", {0, 170});
    set_array("@M_com_end#@GLOBAL", {99});
    EXPECT_EQ(call("mahjong_com_plan"), 0);
    EXPECT_EQ(boxes_with("mahjong_com_plan : コンピュータ[1]の性格[170]が不正です"), 1);
    // The refused plan left the 99 in place.
    EXPECT_EQ(get_array("@M_com_end#@GLOBAL", 0, 1), (std::vector<int32_t>{99}));
    // With the first two personalities valid again, the check gets as far as the strength.
    set_array("@com_lvl#@GLOBAL", {0, 0});
    set_array("@com_tuyosa#@GLOBAL", {-2});
    EXPECT_EQ(call("mahjong_com_plan"), 0);
    EXPECT_EQ(boxes_with("mahjong_com_plan : コンピュータ[0]の強さ[-2]が不正です"), 1);
    // A wall build for an unknown mode leaves the wall as it is, without a report.
    set_int("@M_maj_mode@GLOBAL", 5);
    EXPECT_EQ(call("mahjong_wall_build"), 0);
    // The returned 0 does not tell a skipped build from a done one, so the wall's size is checked.
    // It is 0 because this test has built no wall before.
    EXPECT_EQ(mahjong_game.wall.size, 0);
    set_int("@M_maj_mode@GLOBAL", 4);
    EXPECT_EQ(call("mahjong_wall_return", {10}), 0);
    EXPECT_EQ(boxes_with("mahjong_wall_return : 山に戻せる牌がありません"), 1);
}

// Follows draw_index as the measure of what has been taken: a draw moves it on, a return moves it
// back.
TEST_F(builtins_test, wall_build_draws_and_returns) {
    EXPECT_EQ(call("mahjong_wall_build"), 0);
    // 136 tiles less 4 hands of 13 and 14 set aside leave 70.
    EXPECT_EQ(get_int("@M_pi_tumo_nokori@GLOBAL"), 70);
    int32_t t = call("mahjong_draw");
    EXPECT_TRUE(tile_is_real(t));
    EXPECT_EQ(call("mahjong_wall_return", {t}), 0);
    EXPECT_EQ(mahjong_game.wall.draw_index, 0);
    // All four of a kind, then none.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(call("mahjong_draw_kind", {27}) / 10, 27);
    // Remembered to show that a search without a match takes nothing from the wall.
    uint32_t di = uint32_t(mahjong_game.wall.draw_index);
    EXPECT_EQ(call("mahjong_draw_kind", {27}), -1);
    EXPECT_EQ(uint32_t(mahjong_game.wall.draw_index), di);
    set_int("@M_maj_mode@GLOBAL", 3);
    call("mahjong_wall_build");
    // The same sum for three players: 108 tiles less 39 dealt and 14 set aside leave 55.
    EXPECT_EQ(get_int("@M_pi_tumo_nokori@GLOBAL"), 55);
    EXPECT_EQ(mahjong_game.wall.size, 108);
}

TEST_F(builtins_test, add_dora_fills_the_next_pair_of_indicators) {
    call("mahjong_wall_build");
    EXPECT_EQ(call("mahjong_add_dora"), 0);
    std::vector<int32_t> dora = get_array("@M_dora#@GLOBAL", 0, 2);
    std::vector<int32_t> ura = get_array("@M_dora_ura#@GLOBAL", 0, 2);
    EXPECT_TRUE(tile_is_real(dora[0]));
    EXPECT_TRUE(tile_is_real(ura[0]));
    EXPECT_NE(dora[0], ura[0]);
    EXPECT_EQ(dora[1], 0);  // the entries after n are not touched
    // One call takes two tiles from the wall, the indicator and its ura counterpart.
    EXPECT_EQ(mahjong_game.wall.draw_index, 2);

    // Six indicators are the most that can be open, although the arrays are longer. The call then
    // changes neither list and draws no tile.
    set_array("@M_dora#@GLOBAL", {100, 101, 102, 103, 110, 111, -1});
    set_array("@M_dora_ura#@GLOBAL", {200, 201, 202, 203, 210, 211, -1});
    EXPECT_EQ(call("mahjong_add_dora"), 0);
    EXPECT_EQ(get_array("@M_dora#@GLOBAL", 0, 7), (std::vector<int32_t>{100, 101, 102, 103, 110, 111, -1}));
    EXPECT_EQ(get_array("@M_dora_ura#@GLOBAL", 0, 7), (std::vector<int32_t>{200, 201, 202, 203, 210, 211, -1}));
    EXPECT_EQ(mahjong_game.wall.draw_index, 2);
}

// The human waits on 12 and 15 and computer 0 is flagged as ready, so two of four are ready. The
// other two pay 15 each and the ready ones get 15 each: 265 and 235.
TEST_F(builtins_test, exhaustive_draw_through_the_builtin) {
    set_array("@M_my_pre_te#@GLOBAL", {10, 20, 30, 40, 50, 60, 70, 80, 90, 110, 111, 130, 140, 600});
    set_array("@M_com_is_tenpai#@GLOBAL", {1, 0, 0});
    // Computer 0 has wind 0 and is therefore the dealer; being ready, it makes the call return 1.
    set_array("@M_com_kaze#@GLOBAL", {0, 2, 3});
    set_array("@M_com_score#@GLOBAL", {250, 250, 250});
    set_int("@M_my_score@GLOBAL", 250);
    EXPECT_EQ(call("mahjong_ryukyoku_settle"), 1);
    EXPECT_EQ(get_array("@M_com_score#@GLOBAL"), (std::vector<int32_t>{265, 235, 235}));
    EXPECT_EQ(get_int("@M_my_score@GLOBAL"), 265);
}

TEST_F(builtins_test, melds_on_a_players_arrays) {
    // Each computer has 14 slots in the shared array, so offset 14 is the start of computer 1's
    // hand.
    set_array("@M_com_pre_te#@GLOBAL", {50, 51, 110, 120, 130, 210, 220, 230, 310, 311, 312, 350, 351, 600}, 14);
    set_int("@M_last_sute_pl@GLOBAL", 3);
    EXPECT_EQ(call("mahjong_do_pon", {1, 52}), 0);
    // The pon occupies the first three slots of that hand, each flagged 4; the tile after it stays
    // unflagged.
    EXPECT_EQ(get_array("@M_com_naki_flag#@GLOBAL", 14, 4), (std::vector<int32_t>{4, 4, 4, 0}));
    // The position is computed for the human as claimer: 2 - discarder 3 is none.
    EXPECT_EQ(get_array("@M_com_naki_flag2#@GLOBAL", 14, 3), (std::vector<int32_t>{0, 0, 0}));
    // The fourth 5 is the human's own drawn tile in slot 13, so this kan is not made on a discard.
    set_array("@M_my_pre_te#@GLOBAL", {50, 51, 52, 110, 120, 130, 210, 220, 230, 310, 311, 312, 350, 53});
    EXPECT_EQ(call("mahjong_do_kan", {3, 53}), 1);
    EXPECT_EQ(get_int("@O_is_kan_cyokugo@GLOBAL"), 1);
    EXPECT_EQ(get_int("@M_kan_kazu@GLOBAL"), 1);
    set_array("@M_my_pre_te#@GLOBAL", {310, 110, 20}, 3);
    EXPECT_EQ(call("mahjong_sort_hand", {3}), 0);
    // Sorting leaves the kan in slots 0 to 2 where it is, which is why 20 comes after 52. Only the
    // tiles behind it are put in order.
    EXPECT_EQ(get_array("@M_my_pre_te#@GLOBAL", 0, 6), (std::vector<int32_t>{50, 51, 52, 20, 110, 210}));
}

// First dealer 1 moved on by 2 makes player 3, the human, the dealer with wind 0. The computers
// follow with 1, 2 and 3.
TEST_F(builtins_test, winds_and_deal) {
    set_int("@M_tatioya@GLOBAL", 1);
    set_int("@M_ba_mawari@GLOBAL", 2);
    call("mahjong_set_winds");
    EXPECT_EQ(get_array("@M_com_kaze#@GLOBAL"), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(get_int("@M_my_kaze@GLOBAL"), 0);
    call("mahjong_wall_build");
    call("mahjong_deal_my_hand");
    std::vector<int32_t> hand = get_array("@M_my_pre_te#@GLOBAL");
    // The empty mark 600 is larger than any tile, so the array is in order including its open slot
    // 13.
    EXPECT_TRUE(std::is_sorted(hand.begin(), hand.end()));
    EXPECT_EQ(hand[13], 600);
    EXPECT_TRUE(std::all_of(hand.begin(), hand.begin() + 13, tile_is_real));
}

// A whole hand of four players: build, winds, deal, plan, then turns of draws and discards until the
// wall's count runs out, and the settlement. Every tile handed out is a real tile and none twice.
TEST_F(builtins_test, a_whole_hand_of_four_players) {
    for (uint32_t seed : {1u, 2u, 3u, 12345u, 99999u}) {
        SCOPED_TRACE(seed);
        // The module's state outlives a round, so both it and the script variables are set up
        // afresh for each seed.
        mahjong_state_init(mahjong_game);
        declare_all();
        random_seed(seed);
        // The remainders keep the personalities within 0 to 169 while varying them: seed 12345
        // gives 105 and 55.
        set_array("@com_lvl#@GLOBAL", {int32_t(seed % 136), int32_t(seed * 7 % 170), 89});
        set_array("@com_tuyosa#@GLOBAL", {1, 2, 3});
        set_array("@com_luck#@GLOBAL", {30, 30, 30});
        set_int("@M_my_luck@GLOBAL", 40);
        set_array("@M_com_score#@GLOBAL", {250, 250, 250});
        set_int("@M_my_score@GLOBAL", 250);
        call("mahjong_wall_build");
        call("mahjong_set_winds");
        call("mahjong_deal_my_hand");
        call("mahjong_com_plan");
        call("mahjong_add_dora");
        // Collects tiles as they are handed out; insert reports false for a tile that was there
        // already.
        std::set<int32_t> seen;
        for (int32_t t : get_array("@M_my_pre_te#@GLOBAL", 0, 13)) ASSERT_TRUE(seen.insert(t).second);
        for (int32_t t : get_array("@M_dora#@GLOBAL", 0, 1)) ASSERT_TRUE(seen.insert(t).second);
        for (int32_t t : get_array("@M_dora_ura#@GLOBAL", 0, 1)) ASSERT_TRUE(seen.insert(t).second);
        int discards[4] = {};
        while (get_int("@M_pi_tumo_nokori@GLOBAL") > 0) {
            for (int32_t c = 0; c < 3; ++c) {
                int32_t t = call("mahjong_com_draw", {c});
                ASSERT_TRUE(tile_is_real(t));
                ASSERT_TRUE(seen.insert(t).second) << t;
                int32_t slot = call("mahjong_com_discard_slot", {c});
                ASSERT_TRUE(slot >= 0 && slot <= 13);
                // Each river has 40 elements. The index within it is at most 38, so the -1 behind
                // the tile lands on element 39 at the latest and never in the next player's row.
                set_array("@M_com_sute#@GLOBAL", {t, -1}, std::size_t(c * 40 + discards[c]++ % 39));
                // The claim attempts below concern the last discard, so tile and discarder must be
                // set before them.
                set_int("@M_last_sute@GLOBAL", t);
                set_int("@M_last_sute_pl@GLOBAL", c);
                call("mahjong_com_try_pon", {(c + 1) % 3});
                call("mahjong_com_try_chi", {(c + 1) % 3});
            }
            int32_t t = call("mahjong_my_draw");
            ASSERT_TRUE(tile_is_real(t));
            ASSERT_TRUE(seen.insert(t).second) << t;
            // The drawn tile has to be in slot 13 before the tests on the complete hand of 14.
            set_array("@M_my_pre_te#@GLOBAL", {t}, 13);
            call("mahjong_hand_score", {3});
            call("mahjong_can_reach");
            call("mahjong_can_kan", {0});
            call("mahjong_is_furiten", {3});
            // Discards the drawn tile again, so the human keeps the dealt 13 tiles for the whole
            // hand.
            set_array("@M_my_pre_te#@GLOBAL", {600}, 13);
            set_array("@M_my_sute#@GLOBAL", {t, -1}, std::size_t(discards[3]++ % 39));
            // The test counts down the four draws of a round itself. From 70, steps of 4 end at -2
            // and not at 0, hence the comparison with > in the loop.
            set_int("@M_pi_tumo_nokori@GLOBAL", get_int("@M_pi_tumo_nokori@GLOBAL") - 4);
        }
        for (int32_t c = 0; c < 3; ++c) {
            call("mahjong_com_take_target", {c});
            call("mahjong_com_reset_hand", {c});
            call("mahjong_tenpai_count", {c});
        }
        int32_t dealer_ready = call("mahjong_ryukyoku_settle");
        EXPECT_TRUE(dealer_ready == 0 || dealer_ready == 1);
        int32_t total = get_int("@M_my_score@GLOBAL");
        for (int32_t s : get_array("@M_com_score#@GLOBAL")) total += s;
        EXPECT_EQ(total, 1000);  // without the alternative mode, the settlement pays out what it takes in
    }
}

// Garbage in every variable and argument: nothing may read or write outside its table (the sanitizers
// watch), and every call still pushes exactly one result.
TEST_F(builtins_test, garbled_state_never_breaks_a_builtin) {
    // Mixes extremes with values on either side of limits, such as 37 and 38 for kinds, 169 and
    // 170 for personalities, or 373 and 374 for tiles. The smallest integer is written as a
    // difference because its digits alone do not fit the type.
    const int32_t edge[] = {-2147483647 - 1, -600, -11, -1, 0, 1, 2, 3, 4, 5, 9, 13, 14, 30, 37, 38, 39, 40, 59,
                            89, 102, 150, 151, 169, 170, 373, 374, 380, 399, 400, 600, 999, 2147483647};
    // A small generator with its state in s, independent of the module's own random numbers.
    // Unsigned arithmetic wraps without undefined behaviour.
    auto pick = [&](uint32_t& s) {
        s = s * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are dropped.
        uint32_t r = s >> 8;
        return r % 3 == 0 ? int32_t(r % 400) : edge[r % (sizeof edge / sizeof edge[0])];
    };
    uint32_t s = 7;
    for (int round = 0; round < 300; ++round) {
        for (int v = 0; v < mahjong_var_count(); ++v) {
            mahjong_var_info info = mahjong_var_at(v);
            // Length 0 marks a plain integer; anything else is an array that is filled completely.
            if (info.length == 0) {
                set_int(info.name, pick(s));
                continue;
            }
            std::vector<int32_t> values;
            for (int i = 0; i < info.length; ++i) values.push_back(pick(s));
            set_array(info.name, values);
        }
        // Keep a plausible mode most of the time so the deeper paths run.
        if (round % 4 != 0) set_int("@M_maj_mode@GLOBAL", 2 + round % 3);
        // Comes after the mode has been set, since an unknown mode would build nothing. Rounds 1,
        // 9, 17 and so on have a valid one.
        if (round % 8 == 1) call("mahjong_wall_build");
        if (round % 2 == 1) {
            // The mask removes the sign, so the remainder cannot be negative: -1 becomes 65535 and
            // then 85. With valid personalities and strengths the plan gets past its checks.
            set_array("@com_lvl#@GLOBAL", {(pick(s) & 0xFFFF) % 170, (pick(s) & 0xFFFF) % 170, 89});
            set_array("@com_tuyosa#@GLOBAL", {0, 1, 2});
        }
        for (const char* name : all_names) {
            SCOPED_TRACE(name);
            // The first argument stays between -4 and 4, so it is often a valid player number and
            // the call goes on into its work. The second call uses unrestricted values.
            call(name, {pick(s) % 5, pick(s), pick(s)});
            call(name, {pick(s), pick(s), pick(s)});
        }
    }
}

}  // namespace
