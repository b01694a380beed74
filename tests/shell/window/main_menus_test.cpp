// The menus: the tree each table builds, the variant the settings choose, and what the settings
// take out of each variant when the bar is first shown.
#include "resources/main_menus.h"

#include <set>

#include "tests/shell/window/window_fixture.h"

namespace {

// Checks menus at three stages. Trees built straight from the tables with main_menu_build are
// compared as outlines, bars and single items, and are destroyed by the code that built them. The
// choice tests load only a settings file and ask which variant it selects. The trimming tests
// start a window with given settings and look at the live menu, where items may have been removed
// or greyed.
std::string outline_of(main_menu_variant variant) {
    os_menu menu = main_menu_build(variant);
    std::string text = headless_menu_outline(menu);
    os_menu_destroy(menu);
    return text;
}

TEST(main_menus, the_plain_menu_builds_its_popups_separators_and_bar_items) {
    // In the outline ">" marks a popup, "-" a separator, and each level is indented by two spaces.
    // The tab between caption and shortcut is printed as a backslash and a t, hence the doubled
    // backslash here.
    EXPECT_EQ(outline_of(main_menu_variant::main),
              "> ファイル/設定(&F)\n"
              "  40009 セーブ(&S)\\tF2\n"
              "  40011 名前を付けてセーブ(&A)\\tAlt+F2\n"
              "  40010 ロード(&O)\\tF3\n"
              "  40012 名前で指定してロード(&L)\\tAlt+F3\n"
              "  -\n"
              "  40007 画面の保存(&T)...\\tF5\n"
              "  40039 ジョイスティック使用(&J)\n"
              "  -\n"
              "  40005 スピード設定(&P)...\n"
              "  40006 サウンド設定(&V)...\n"
              "  40038 音声個別設定(&C)...\n"
              "  40035 フォント設定(&F)...\n"
              "  -\n"
              "  40017 タイトルへ戻る(&B)\n"
              "  40001 終了(&X)\\tAlt+F4\n"
              "> 画面設定(&S)\n"
              "  40002 フルスクリーン(&F)\\tF4\n"
              "  40003 ウインドウ(&W)\\tAlt+Enter\n"
              "  40049 ワイドモード(&M)\n"
              "  > ムービー設定(&S)\n"
              "    40053 DirectShowで再生(&S)\n"
              "    40052 MCIで再生(&M)\n"
              "    40040 ムービー禁止(&D)\n"
              "  40034 スクリーン詳細設定(&O)...\n"
              "40014 オートプレイ(F6)\n"
              "40013 既読スキップ(F7)\n"
              "40008 強制スキップ(F8)\n"
              "40047 前の選択に戻る(&P)\n"
              "> ヘルプ(&H)\n"
              "  40028 ヘルプ(&H)\n"
              "  40004 バージョン情報(&A)...\n"
              "  40037 エラーログを開く(&E)\n");
}

// The bar's own items of each variant, popups by caption and commands by id.
TEST(main_menus, each_variant_has_its_own_bar) {
    // Popups have no command id to compare, so the list mixes two kinds of text: the caption for a
    // popup and the id in digits for a command.
    struct bar_case {
        main_menu_variant variant;
        std::string_view name;
        std::vector<std::string> bar;
    };
    const bar_case cases[] = {
        {main_menu_variant::main, "BRIVEL_MAIN",
         {"ファイル/設定(&F)", "画面設定(&S)", "40014", "40013", "40008", "40047", "ヘルプ(&H)"}},
        {main_menu_variant::tolu, "BRIVEL_MAIN_TOLU",
         {"ファイル/設定(&F)", "画面設定(&S)", "40014", "40013", "40008", "40030", "麻雀設定(&O)", "ヘルプ(&H)"}},
        {main_menu_variant::eda, "BRIVEL_MAIN_EDA",
         {"ファイル(&F)", "スクリーン(&S)", "40035", "40030", "40014", "40013", "ヘルプ(&H)"}},
        {main_menu_variant::qrn, "BRIVEL_MAIN_QRN",
         {"ファイル(&F)", "40045", "40046", "40013", "40008", "40047", "40048", "ヘルプ(&H)"}},
        {main_menu_variant::seven_dune, "BRIVEL_MAIN_7DUNE",
         {"ファイル(&F)", "40045", "40046", "40009", "40010", "40014", "40013", "40008", "40030", "ヘルプ(&H)"}},
        {main_menu_variant::noconfig, "BRIVEL_MAIN_NOCONFIG",
         {"ファイル(&F)", "画面設定(&S)", "40035", "40014", "40013", "40008", "40030", "40047", "ヘルプ(&H)"}},
        {main_menu_variant::extramenu, "BRIVEL_MAIN_EXTRAMENU",
         {"ファイル/設定(&F)", "画面設定(&S)", "40014", "40013", "40008", "40047", "ヘルプ(&H)"}},
    };
    for (const bar_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(main_menu_name(c.variant), c.name);
        os_menu menu = main_menu_build(c.variant);
        std::vector<std::string> bar;
        // Walks the top level only; what lies inside a popup does not appear in the list.
        for (const os_menu_item& item : os_menu_items(menu))
            bar.push_back(item.kind == os_menu_item_kind::command ? std::to_string(item.id) : item.caption);
        // Compares whole lists, so a missing, extra or misplaced bar item fails as well as a wrong
        // one.
        EXPECT_EQ(bar, c.bar);
        os_menu_destroy(menu);
    }
}

// The items where the variants differ from the plain menu, each found where the variant puts it.
TEST(main_menus, variants_hold_their_own_items_and_captions) {
    struct item_case {
        main_menu_variant variant;
        uint32_t id;
        const char* caption;  // nullptr: the variant has no such item
    };
    // A row with a caption checks its exact text, including the tab and the shortcut. The same id
    // can differ by variant: 40002 shows F2 in the eda menu but F4 in the plain one, and 40040 has
    // another caption in extramenu.
    const item_case cases[] = {
        {main_menu_variant::eda, 40009, "セーブ(&S)\tF4"},
        {main_menu_variant::eda, 40010, "ロード(&O)\tF5"},
        {main_menu_variant::eda, 40002, "フルスクリーン(&F)\tF2"},
        {main_menu_variant::eda, 40042, "ヘルプ(&H)\tF1"},
        {main_menu_variant::eda, 40041, "ユーザーサポート(&U)..."},
        {main_menu_variant::eda, 40028, nullptr},
        {main_menu_variant::eda, 40011, nullptr},
        {main_menu_variant::eda, 40005, nullptr},
        {main_menu_variant::extramenu, 40050, "拡張設定(&E)"},
        {main_menu_variant::extramenu, 40040, "ムービーを禁止(&M)"},
        {main_menu_variant::extramenu, 40053, nullptr},
        {main_menu_variant::tolu, 40022, "新宿歌舞伎町(&4)"},
        {main_menu_variant::tolu, 40026, "瞬時(&3)"},
        {main_menu_variant::tolu, 40047, nullptr},
        {main_menu_variant::noconfig, 40035, "フォント設定(&O)..."},
        {main_menu_variant::noconfig, 40005, nullptr},
        {main_menu_variant::qrn, 40014, "オートプレイ\tF6"},
        {main_menu_variant::qrn, 40030, "コンフィグ(&F)...\tF9"},
        {main_menu_variant::qrn, 40048, "次の選択に飛ぶ(&N)"},
        {main_menu_variant::qrn, 40002, nullptr},
        {main_menu_variant::seven_dune, 40009, "セーブ(&S)\tF2"},  // the file popup's comes first
        {main_menu_variant::seven_dune, 40030, "コンフィグ(F9)..."},
        {main_menu_variant::seven_dune, 40053, "DirectShowで再生(&S)"},
        {main_menu_variant::main, 40050, nullptr},
    };
    for (const item_case& c : cases) {
        SCOPED_TRACE(std::string(main_menu_name(c.variant)) + " " + std::to_string(c.id));
        os_menu menu = main_menu_build(c.variant);
        // The search goes down into popups and returns the first match. In seven_dune 40009 is
        // both in the file popup and on the bar, and the popup's caption, with its F2, is the one
        // found.
        std::optional<os_menu_item> item = os_menu_find(menu, c.id);
        // A null caption turns the check round: the id must be nowhere in the tree, not even
        // inside a popup.
        if (c.caption)
            EXPECT_TRUE(item && item->caption == c.caption);
        else
            EXPECT_FALSE(item);
        os_menu_destroy(menu);
    }
}

TEST(main_menus, every_command_of_every_variant_lies_in_the_command_space) {
    for (int v = 0; v < main_menu_variant_count; ++v) {
        SCOPED_TRACE(v);
        // Reads the table rows directly, without building a menu. Rows of other kinds are skipped,
        // and both ends of the range, 40001 and 40053, are allowed. A command added beyond 40053
        // needs this limit raised.
        for (const menu_row& r : main_menu_rows(main_menu_variant(v)))
            if (r.kind == menu_row_kind::command) {
                EXPECT_TRUE(r.id >= 40001 && r.id <= 40053) << r.id;
            }
    }
}

class menu_choice : public window_test {};

TEST_F(menu_choice, the_first_variant_key_set_wins) {
    struct choice_case {
        const char* settings;
        std::string_view name;
    };
    // From the third row on, each row sets the key that won the row before together with the one
    // that must beat it. Read downwards, the rows give the rank from lowest to highest:
    // USEEXTRASETUP, NOCONFIG, 7DUNEMENU, QRNMENU, EDAMENU, TOLUMENU. With no key set, the plain
    // menu is chosen.
    const choice_case cases[] = {
        {"", "BRIVEL_MAIN"},
        {"USEEXTRASETUP\t1\n", "BRIVEL_MAIN_EXTRAMENU"},
        {"NOCONFIG\t1\nUSEEXTRASETUP\t1\n", "BRIVEL_MAIN_NOCONFIG"},
        {"7DUNEMENU\t1\nNOCONFIG\t1\n", "BRIVEL_MAIN_7DUNE"},
        {"QRNMENU\t1\n7DUNEMENU\t1\n", "BRIVEL_MAIN_QRN"},
        {"EDAMENU\t1\nQRNMENU\t1\n", "BRIVEL_MAIN_EDA"},
        {"TOLUMENU\t1\nEDAMENU\t1\n", "BRIVEL_MAIN_TOLU"},
    };
    for (const choice_case& c : cases) {
        SCOPED_TRACE(c.name);
        game.write("brivel.env", c.settings);
        // The base folder must point at the test's folder before the load, because the settings
        // file is given by bare name.
        vfs_set_base_folder(game.path());
        // Drops the keys of the row before. Otherwise they could stay set and decide this row's
        // variant.
        env_clear();
        env_load("brivel.env");
        EXPECT_EQ(main_menu_name(main_menu_variant_chosen()), c.name);
    }
}

class menu_trimming : public window_test {};

// The three results for an item: absent from the menu, present but disabled, or present and
// usable.
enum class shown { gone, grey, kept };

TEST_F(menu_trimming, the_settings_take_items_out_of_each_variant_when_the_bar_is_first_shown) {
    struct trim_case {
        const char* settings;
        bool development;
        uint32_t id;
        shown expected;
    };
    // Many rows come in pairs, the same id with and without its setting, so that the change can be
    // put down to that setting. Some settings remove an item and others only grey it: NOSAVEAS
    // takes 40012 out, while LOADSAVEDISABLE leaves it in grey. Rows that name a variant key check
    // the same rule on an id found in that variant, such as 40042 for help in the eda menu.
    const trim_case cases[] = {
        {"", false, 40028, shown::gone},  // HELP_FILE none
        {"HELP_FILE\tmanual.html\n", false, 40028, shown::kept},
        {"EDAMENU\t1\n", false, 40042, shown::gone},
        {"EDAMENU\t1\nHELP_FILE\tmanual.html\n", false, 40042, shown::kept},
        {"LOADSAVEDISABLE\t1\n", false, 40010, shown::grey},
        {"LOADSAVEDISABLE\t1\n", false, 40012, shown::grey},
        {"", false, 40010, shown::kept},
        {"NOSAVEAS\t1\n", false, 40011, shown::gone},
        {"NOSAVEAS\t1\n", false, 40012, shown::gone},
        {"", false, 40047, shown::gone},  // RETLASTSEL_ENABLE 0
        // Kept, greyed until a previous choice exists; the QRN menu counts as enabled.
        {"RETLASTSEL_ENABLE\t1\n", false, 40047, shown::grey},
        {"QRNMENU\t1\n", false, 40047, shown::grey},
        {"", false, 40035, shown::gone},  // FONTSEL 0
        {"FONTSEL\t1\nNOCONFIG\t1\n", false, 40035, shown::kept},
        {"", false, 40038, shown::gone},  // VOICESEL 0
        {"VOICESEL\t1\n", false, 40038, shown::kept},
        {"", false, 40039, shown::gone},  // JOYUSE 0
        {"JOYUSE\t1\n", false, 40039, shown::kept},
        {"CAPTUREDISABLE\t1\n", false, 40007, shown::grey},
        {"FNDISABLE\t1\n", false, 40014, shown::gone},
        {"FNDISABLE\t1\nTOLUMENU\t1\n", false, 40030, shown::gone},
        {"FNDISABLE\t1\n7DUNEMENU\t1\n", false, 40008, shown::gone},
        {"TOLUMENU\t1\n", false, 40030, shown::kept},
        {"", false, 40049, shown::gone},  // WIDEMODEMENU 0
        {"WIDEMODEMENU\t1\n", false, 40049, shown::kept},
        {"", false, 40037, shown::gone},  // a packaged run
        {"", true, 40037, shown::kept},
    };
    for (const trim_case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " " + std::to_string(c.id));
        // Each row needs a fresh run, because the trimming happens when the bar is first shown;
        // without the reset a row would meet the state left by the row before.
        reset();
        start(c.settings, c.development);
        // Looks in the live menu of the started window. A tree from main_menu_build would still
        // hold the items the settings take out.
        std::optional<os_menu_item> item = os_menu_find(main_menu(), c.id);
        // Absence is tested first, since an empty optional must not be dereferenced. The greyed
        // flag then separates the other two results.
        shown got = !item ? shown::gone : item->greyed ? shown::grey : shown::kept;
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(menu_trimming, a_hidden_bar_is_trimmed_as_the_shown_one) {
    // With this setting the window carries no menu, yet the menu itself is still built and kept
    // apart from it.
    os_window w = start("KOSTANEMENU\t1\n");
    EXPECT_EQ(os_window_menu(w), 0u);
    // ASSERT stops the test here if there is no menu, as the searches below would have nothing to
    // look in.
    ASSERT_NE(main_menu(), 0u);
    // RETLASTSEL_ENABLE is not set, so 40047 must be gone just as it is from a visible bar.
    // Finding 40009 next shows that the menu was trimmed and not simply empty.
    EXPECT_FALSE(os_menu_find(main_menu(), 40047));
    EXPECT_TRUE(os_menu_find(main_menu(), 40009));
}

}  // namespace
