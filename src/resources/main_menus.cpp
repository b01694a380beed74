// The seven menus of the main window and their building into the menu model.
#include "resources/main_menus.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/config/settings.h"

namespace {

// The three row makers fix the fields a kind does not use: id 0 for popups and separators, and a
// null caption for separators alone, which is the one kind well_formed lets pass without a
// caption.
constexpr menu_row cmd(uint8_t depth, uint32_t id, const char* caption) {
    return {depth, menu_row_kind::command, id, caption};
}
constexpr menu_row sep(uint8_t depth) { return {depth, menu_row_kind::separator, 0, nullptr}; }
constexpr menu_row pop(uint8_t depth, const char* caption) { return {depth, menu_row_kind::popup, 0, caption}; }

// Captions several menus share.
constexpr const char* save_f2 = "セーブ(&S)\tF2";
// The key after the tab is only part of the caption. Nothing here binds it, so a changed key has
// to be changed where it is handled as well.
constexpr const char* save_as = "名前を付けてセーブ(&A)\tAlt+F2";
constexpr const char* load_f3 = "ロード(&O)\tF3";
constexpr const char* load_by_name = "名前で指定してロード(&L)\tAlt+F3";
constexpr const char* capture_f5 = "画面の保存(&T)...\tF5";
constexpr const char* joystick = "ジョイスティック使用(&J)";
constexpr const char* speed = "スピード設定(&P)...";
constexpr const char* sound = "サウンド設定(&V)...";
constexpr const char* voice = "音声個別設定(&C)...";
constexpr const char* font = "フォント設定(&F)...";
constexpr const char* to_title = "タイトルへ戻る(&B)";
constexpr const char* quit = "終了(&X)\tAlt+F4";
constexpr const char* full_f4 = "フルスクリーン(&F)\tF4";
constexpr const char* window = "ウインドウ(&W)\tAlt+Enter";
constexpr const char* wide = "ワイドモード(&M)";
constexpr const char* movie_popup = "ムービー設定(&S)";
constexpr const char* directshow = "DirectShowで再生(&S)";
constexpr const char* mci = "MCIで再生(&M)";
constexpr const char* no_movie = "ムービー禁止(&D)";
// The same command as no_movie, 40040, for the menus that put it straight into the file popup
// instead of a movie submenu; its mnemonic differs.
constexpr const char* no_movie_item = "ムービーを禁止(&M)";
constexpr const char* screen_option = "スクリーン詳細設定(&O)...";
constexpr const char* auto_play = "オートプレイ(F6)";
constexpr const char* read_skip = "既読スキップ(F7)";
constexpr const char* force_skip = "強制スキップ(F8)";
constexpr const char* last_choice = "前の選択に戻る(&P)";
constexpr const char* help_popup = "ヘルプ(&H)";
constexpr const char* help = "ヘルプ(&H)";
constexpr const char* about = "バージョン情報(&A)...";
constexpr const char* error_log = "エラーログを開く(&E)";
constexpr const char* quick_save = "Qセーブ(&S)";
constexpr const char* quick_load = "Qロード(&L)";

// The rows of several tables, one after another.
template <std::size_t... n>
constexpr auto join(const std::array<menu_row, n>&... parts) {
    std::array<menu_row, (n + ...)> out{};
    // The comma fold runs left to right and moves at on by each part's length, so rows keep the
    // order of the arguments. In file_popup the parts have 1, 4, 4, 4 and 3 rows; they start at 0,
    // 1, 5, 9 and 13 and fill 16.
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + std::ptrdiff_t(at)), at += n), ...);
    return out;
}

// Pieces several menus share.
constexpr std::array save_and_load = {cmd(1, 40009, save_f2), cmd(1, 40011, save_as), cmd(1, 40010, load_f3),
                                      cmd(1, 40012, load_by_name)};
// The depth is fixed at 1, so these rows fit only where a popup of the bar is open.
constexpr std::array settings_dialogs = {cmd(1, 40005, speed), cmd(1, 40006, sound), cmd(1, 40038, voice),
                                         cmd(1, 40035, font)};
// Brings its own leading separator, so the rows placed before it must not end with one.
constexpr std::array title_and_quit = {sep(1), cmd(1, 40017, to_title), cmd(1, 40001, quit)};
// Depth 2 ties these rows to a place right after a popup row of depth 1.
constexpr std::array movie_items = {cmd(2, 40053, directshow), cmd(2, 40052, mci), cmd(2, 40040, no_movie)};
// Depth 0 puts these commands on the bar itself and ends whatever popup was open before them.
constexpr std::array skip_items = {cmd(0, 40014, auto_play), cmd(0, 40013, read_skip), cmd(0, 40008, force_skip)};
constexpr std::array help_items = {pop(0, help_popup), cmd(1, 40028, help), cmd(1, 40004, about),
                                   cmd(1, 40037, error_log)};

constexpr auto file_popup = join(std::array{pop(0, "ファイル/設定(&F)")}, save_and_load,
                                 std::array{sep(1), cmd(1, 40007, capture_f5), cmd(1, 40039, joystick), sep(1)},
                                 settings_dialogs, title_and_quit);
// The last row goes back from depth 2 to 1, which closes the movie submenu and puts the item below
// it in the screen popup.
constexpr auto screen_popup =
    join(std::array{pop(0, "画面設定(&S)"), cmd(1, 40002, full_f4), cmd(1, 40003, window), cmd(1, 40049, wide),
                    pop(1, movie_popup)},
         movie_items, std::array{cmd(1, 40034, screen_option)});

constexpr auto main_rows = join(file_popup, screen_popup, skip_items, std::array{cmd(0, 40047, last_choice)}, help_items);

// Has no movie submenu: 40040 sits in the file popup instead, so the screen popup is spelled out
// here rather than taken from screen_popup.
constexpr auto extramenu_rows = join(
    std::array{pop(0, "ファイル/設定(&F)")}, save_and_load,
    std::array{sep(1), cmd(1, 40007, capture_f5), cmd(1, 40039, joystick), cmd(1, 40040, no_movie_item), sep(1)},
    settings_dialogs, std::array{cmd(1, 40050, "拡張設定(&E)")}, title_and_quit,
    std::array{pop(0, "画面設定(&S)"), cmd(1, 40002, full_f4), cmd(1, 40003, window), cmd(1, 40049, wide),
               cmd(1, 40034, screen_option)},
    skip_items, std::array{cmd(0, 40047, last_choice)}, help_items);

// The second popup row of depth 1 ends the first submenu, whose items lie at depth 2; both hang
// under the same popup of the bar.
constexpr auto tolu_rows = join(
    file_popup, screen_popup, skip_items,
    std::array{cmd(0, 40030, "設定(F9)"), pop(0, "麻雀設定(&O)"), pop(1, "麻雀ゲームスピード(S)"),
               cmd(2, 40023, "ゆっくり(&0)"), cmd(2, 40024, "普通(&1)"), cmd(2, 40025, "せっかち(&2)"),
               cmd(2, 40026, "瞬時(&3)"), pop(1, "フリーモード難易度(&L)"), cmd(2, 40018, "普通(&0)"),
               cmd(2, 40019, "ピリ辛(&1)"), cmd(2, 40020, "大辛(&2)"), cmd(2, 40021, "激辛(&3)"),
               cmd(2, 40022, "新宿歌舞伎町(&4)")},
    help_items);

constexpr auto noconfig_rows =
    join(std::array{pop(0, "ファイル(&F)")}, save_and_load,
         std::array{sep(1), cmd(1, 40007, capture_f5), cmd(1, 40039, joystick)}, title_and_quit, screen_popup,
         std::array{cmd(0, 40035, "フォント設定(&O)...")}, skip_items,
         std::array{cmd(0, 40030, "設定(F9)"), cmd(0, 40047, last_choice)}, help_items);

// Shows other keys than the shared captions: F4 saves, F5 loads and F2 is full screen, so the
// screen capture shows no key. Its help command is 40042 instead of 40028, which is why help_items
// is not used.
constexpr auto eda_rows = join(
    std::array{pop(0, "ファイル(&F)"), cmd(1, 40009, "セーブ(&S)\tF4"), cmd(1, 40010, "ロード(&O)\tF5"), sep(1),
               cmd(1, 40007, "画面の保存(&T)..."), cmd(1, 40039, joystick)},
    title_and_quit,
    std::array{pop(0, "スクリーン(&S)"), cmd(1, 40002, "フルスクリーン(&F)\tF2"), cmd(1, 40003, window),
               cmd(1, 40049, wide), pop(1, movie_popup)},
    movie_items,
    std::array{cmd(1, 40034, screen_option), cmd(0, 40035, "フォント(&O)"), cmd(0, 40030, "コンフィグ(F3)"),
               cmd(0, 40014, "オートモード(F6)"), cmd(0, 40013, "スキップ(F7)"), pop(0, help_popup),
               cmd(1, 40042, "ヘルプ(&H)\tF1"), cmd(1, 40004, about), cmd(1, 40041, "ユーザーサポート(&U)..."),
               cmd(1, 40037, error_log)});

// Auto play sits in the file popup here, so the two skip commands are listed singly instead of
// through skip_items.
constexpr auto qrn_rows = join(
    std::array{pop(0, "ファイル(&F)"), cmd(1, 40009, save_f2), cmd(1, 40010, load_f3), sep(1),
               cmd(1, 40014, "オートプレイ\tF6"), cmd(1, 40030, "コンフィグ(&F)...\tF9"), sep(1),
               cmd(1, 40007, capture_f5), cmd(1, 40039, joystick), cmd(1, 40040, no_movie_item)},
    title_and_quit,
    std::array{cmd(0, 40045, quick_save), cmd(0, 40046, quick_load), cmd(0, 40013, read_skip),
               cmd(0, 40008, force_skip), cmd(0, 40047, last_choice), cmd(0, 40048, "次の選択に飛ぶ(&N)")},
    help_items);

// Saving and loading appear twice, in the file popup and on the bar, so a command id can stand for
// more than one row of a menu.
constexpr auto seven_dune_rows =
    join(std::array{pop(0, "ファイル(&F)"), cmd(1, 40009, save_f2), cmd(1, 40010, load_f3), sep(1),
                    cmd(1, 40007, capture_f5), cmd(1, 40039, joystick), pop(1, "ムービー設定(&M)")},
         movie_items, title_and_quit,
         std::array{cmd(0, 40045, quick_save), cmd(0, 40046, quick_load), cmd(0, 40009, "セーブ(F2)"),
                    cmd(0, 40010, "ロード(F3)")},
         skip_items, std::array{cmd(0, 40030, "コンフィグ(F9)...")}, help_items);

// A table is well formed when it starts at the bar, goes at most one level deeper at a time and only
// under a popup, and every command id lies in the command space.
template <std::size_t n>
constexpr bool well_formed(const std::array<menu_row, n>& rows) {
    int depth = 0;
    bool under_popup = false;
    for (const menu_row& r : rows) {
        // The first row must have depth 0, since depth starts at 0 with no popup before it. After
        // a popup of depth 1 a row of depth 2 passes, after a command of depth 1 it fails; going
        // back up is allowed by any number of levels.
        if (r.depth > depth + (under_popup ? 1 : 0)) return false;
        if (r.kind == menu_row_kind::command && (r.id < 40001 || r.id > 40053)) return false;
        if (r.kind != menu_row_kind::separator && r.caption == nullptr) return false;
        depth = r.depth;
        under_popup = r.kind == menu_row_kind::popup;
    }
    return true;
}
// Checked at compile time, so a table with a wrong depth, id or caption does not build. A new
// table has to be added here as well as to variants.
static_assert(well_formed(main_rows) && well_formed(extramenu_rows) && well_formed(tolu_rows) &&
              well_formed(noconfig_rows) && well_formed(eda_rows) && well_formed(qrn_rows) &&
              well_formed(seven_dune_rows));

struct variant_entry {
    std::string_view name;
    std::span<const menu_row> rows;
};

// In the order of main_menu_variant.
const variant_entry variants[main_menu_variant_count] = {
    {"BRIVEL_MAIN", main_rows},         {"BRIVEL_MAIN_TOLU", tolu_rows},   {"BRIVEL_MAIN_EDA", eda_rows},
    {"BRIVEL_MAIN_QRN", qrn_rows},      {"BRIVEL_MAIN_7DUNE", seven_dune_rows},
    {"BRIVEL_MAIN_NOCONFIG", noconfig_rows}, {"BRIVEL_MAIN_EXTRAMENU", extramenu_rows},
};

}  // namespace

// The enumerator's number is the index, so variant must be one of the enumerators.
std::string_view main_menu_name(main_menu_variant variant) { return variants[int(variant)].name; }

std::span<const menu_row> main_menu_rows(main_menu_variant variant) { return variants[int(variant)].rows; }

// The first setting that is on decides: with both EDAMENU and NOCONFIG set, the result is eda.
main_menu_variant main_menu_variant_chosen() {
    if (env_tolumenu()) return main_menu_variant::tolu;
    if (env_edamenu()) return main_menu_variant::eda;
    if (env_qrnmenu()) return main_menu_variant::qrn;
    if (env_7dunemenu()) return main_menu_variant::seven_dune;
    if (env_noconfig()) return main_menu_variant::noconfig;
    if (env_useextrasetup()) return main_menu_variant::extramenu;
    return main_menu_variant::main;
}

os_menu main_menu_build(main_menu_variant variant) {
    os_menu bar = os_menu_create();
    // The menu each depth appends to: the bar, then the popup opened last at each level.
    std::vector<os_menu> open{bar};
    for (const menu_row& r : main_menu_rows(variant)) {
        // No popup is open at this depth, so the row has no menu to go into; the unfinished bar is
        // destroyed before giving up.
        if (r.depth >= open.size()) {
            os_menu_destroy(bar);
            return 0;
        }
        // Only ever shortens the stack, as the check above ensures. After a movie item of depth 2
        // the stack is bar, screen popup, movie popup; a row of depth 1 cuts it to two, so the row
        // goes into the screen popup.
        open.resize(std::size_t(r.depth) + 1);
        os_menu into = open.back();
        switch (r.kind) {
            case menu_row_kind::command: os_menu_append_command(into, r.id, r.caption); break;
            case menu_row_kind::separator: os_menu_append_separator(into); break;
            case menu_row_kind::popup: {
                os_menu popup = os_menu_create();
                // The popup joins its parent while still empty; the deeper rows that follow fill
                // it through the handle pushed below.
                os_menu_append_popup(into, r.caption, popup);
                open.push_back(popup);
                break;
            }
        }
    }
    return bar;
}
