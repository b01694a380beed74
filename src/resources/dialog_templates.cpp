/*
 * Builds the dialog layouts at compile time as constant tables and hands them out by name or as a
 * list. Each dialog has a table of controls, and make wraps it into a template that points at the
 * table and carries its length. Four templates are pages, which config_all reaches by address
 * through config_pages; the speed and volume pages share their first rows with a standalone dialog
 * through a macro. Both public functions read only the list all, so a new template stays
 * unreachable until it is added there.
 */
#include "resources/dialog_templates.h"

#include <array>

namespace {

using k = os_control_kind;
// Windows derives dialog units from the dialog's font, so changing the face or the size rescales
// every position and measure in the tables below.
constexpr const char* font = "ＭＳ Ｐゴシック";
constexpr int points = 9;

// Takes n from the array's type, so the control count cannot drift from the table. The template
// keeps only a pointer to the controls, so they must be static data, as the arrays here are.
template <std::size_t n>
constexpr os_dialog_template make(const char* name, const char* caption, int16_t w, int16_t h,
                                  const os_control_template (&controls)[n]) {
    // Names no pages: the braces stop after the control count. Only config_all has pages, and it
    // writes its braces out itself.
    return {name, caption, font, points, w, h, controls, n};
}
// Needed for voice_controls: a function can return a std::array but not a built-in array, and a
// std::array does not bind to the overload above.
template <std::size_t n>
constexpr os_dialog_template make(const char* name, const char* caption, int16_t w, int16_t h,
                                  const std::array<os_control_template, n>& controls) {
    return {name, caption, font, points, w, h, controls.data(), n};
}

// ---- Version and support ----

constexpr os_control_template about_controls[] = {
    os_control_template{1, k::button, "OK", 90, 70, 50, 14, OS_CONTROL_DEFAULT},
    {-1, k::icon, "SYSTEM_ICON", 5, 20, 20, 20},
    {1007, k::static_text, "", 33, 5, 171, 45, OS_CONTROL_CENTRED | OS_CONTROL_MULTILINE},
    {1012, k::link, "", 30, 55, 175, 10, OS_CONTROL_CENTRED},
};

// Ids do not follow the rows: the paired checks are 1004 with 1013 and 1005 with 1014, so keep
// each id with its caption when moving a row. The last text breaks its literal inside %fn%;
// neighbouring literals are joined, so the word stays whole.
constexpr os_control_template about_debug_controls[] = {
    os_control_template{1, k::button, "OK", 175, 280, 50, 14},
    {-1, k::icon, "SYSTEM_ICON", 5, 20, 20, 20},
    {1007, k::static_text, "", 40, 5, 171, 50, OS_CONTROL_MULTILINE},
    {1012, k::link, "", 35, 60, 180, 8},
    {1004, k::check, "音声抜けをDialogBoxにて表示", 5, 85, 110, 10},
    {1013, k::check, "ログに記録", 120, 85, 95, 10},
    {1005, k::check, "画像抜けをDialogBoxにて表示", 5, 100, 110, 10},
    {1014, k::check, "ログに記録", 120, 100, 95, 10},
    {1008, k::check, "音声再生の倍速化(16bit/Monoのみ)", 5, 110, 190, 15},
    {1006, k::check, "エラー行を自動で開く", 5, 125, 220, 10},
    {-1, k::static_text,
     "変数ウオッチ : ステータスバーに変数を表示できます(@と#のみ)\nスペースで区切って入れて下さい 例)@flag_a #flag_a "
     "@pic_back$@PIC",
     5, 145, 220, 20, OS_CONTROL_MULTILINE},
    {1011, k::edit, "", 5, 170, 220, 14},
    {-1, k::static_text, "エディタ設定", 5, 230, 45, 15},
    {1010, k::edit, "", 55, 230, 170, 14},
    {-1, k::static_text,
     "ソースフォルダ、エディタの設定をすると、[F11]"
     "にて\n実行中のソース位置をエディタで開くことが出来ます。\nエディタ設定の%"
     "fn%はファイル名に%line%はライン数に\n変換されます。",
     5, 255, 165, 40, OS_CONTROL_MULTILINE},
};

constexpr os_control_template support_controls[] = {
    os_control_template{1, k::button, "OK", 90, 80, 50, 14, OS_CONTROL_DEFAULT},
    {-1, k::icon, "SYSTEM_ICON", 5, 20, 20, 20},
    {1007, k::static_text, "より新しいサポート情報は\n下記のホームページにてご確認ください。", 31, 7, 171, 18,
     OS_CONTROL_CENTRED | OS_CONTROL_MULTILINE},
    {1012, k::link, "", 30, 30, 175, 10, OS_CONTROL_CENTRED},
    {1060, k::static_text, "", 30, 45, 175, 30, OS_CONTROL_CENTRED | OS_CONTROL_MULTILINE},
};

// ---- Text entry ----

constexpr os_control_template enter_string_controls[] = {
    os_control_template{1049, k::static_text, "", 7, 7, 226, 20, OS_CONTROL_MULTILINE},
    {1011, k::edit, "", 7, 30, 226, 14},
    {1, k::button, "OK", 183, 50, 50, 14, OS_CONTROL_DEFAULT},
};

// ---- Speeds ----

// The controls a dialog and its page share.
// clang-format off
#define SPEED_CONTROLS                                                       \
    os_control_template{-1, k::static_text, "画面効果", 7, 10, 50, 10},      \
    {1001, k::trackbar, "", 60, 7, 170, 15},                                 \
    {-1, k::static_text, "文字表示", 7, 30, 50, 10},                         \
    {1002, k::trackbar, "", 60, 27, 170, 15},                                \
    {-1, k::static_text, "オートモード", 7, 50, 50, 10},                     \
    {1003, k::trackbar, "", 60, 47, 170, 15},                                \
    {1004, k::check, "CTRLキーのスキップ動作は既読のみ", 7, 70, 220, 10}
// clang-format on

constexpr os_control_template speed_controls[] = {
    SPEED_CONTROLS,
    {1000, k::button, "初期化", 7, 90, 50, 14},
    {1, k::button, "OK", 125, 90, 50, 14, OS_CONTROL_DEFAULT},
    {2, k::button, "ｷｬﾝｾﾙ", 180, 90, 50, 14},
};

// The page has no buttons, as CONFIG_ALL brings them. Three more checks take the place where
// SPEEDCONFIG has its buttons and continue the last shared one in steps of 12: y 70, then 82, 94
// and 106.
constexpr os_control_template sub_speed_controls[] = {
    SPEED_CONTROLS,
    {1005, k::check, "選択肢後もスキップを継続", 7, 82, 220, 10},
    {1006, k::check, "クイックロード時に確認ダイアログを表示する", 7, 94, 220, 10},
    {1008, k::check, "クイックセーブ時に確認ダイアログを表示する", 7, 106, 220, 10},
};
#undef SPEED_CONTROLS

// ---- Volumes ----

// clang-format off
#define VOLUME_CONTROLS                                                      \
    os_control_template{-1, k::static_text, "音楽", 7, 10, 50, 10},          \
    {1001, k::trackbar, "", 60, 7, 170, 15},                                 \
    {-1, k::static_text, "音声", 7, 30, 50, 10},                             \
    {1002, k::trackbar, "", 60, 27, 170, 15},                                \
    {-1, k::static_text, "効果音", 7, 50, 50, 10},                           \
    {1003, k::trackbar, "", 60, 47, 170, 15},                                \
    {1004, k::check, "男性の音声をＯＦＦ", 7, 70, 110, 10},                  \
    {1005, k::check, "女性の音声をＯＦＦ", 120, 70, 110, 10},                \
    {1006, k::check, "音楽をＯＦＦ", 7, 82, 110, 10},                        \
    {1008, k::check, "効果音をOFF", 120, 82, 110, 10}
// clang-format on

constexpr os_control_template volume_controls[] = {
    VOLUME_CONTROLS,
    {1000, k::button, "初期化", 7, 100, 50, 14},
    {1, k::button, "OK", 125, 100, 50, 14, OS_CONTROL_DEFAULT},
    {2, k::button, "ｷｬﾝｾﾙ", 180, 100, 50, 14},
};

// The shared checks end at y 92, so the added slider starts at 94. The last check ends at 136 + 10
// = 146, just inside the page's height of 150.
constexpr os_control_template sub_volume_controls[] = {
    VOLUME_CONTROLS,
    {-1, k::static_text, "音声中の音楽", 7, 97, 50, 10},
    {1062, k::trackbar, "", 60, 94, 170, 15},
    {1015, k::check, "次テキスト表示時に音声を停止する", 7, 112, 220, 10},
    {1014, k::check, "人物の場所に合わせて音声をパンニング", 7, 124, 220, 10},
    {1016, k::check, "音声再生中にBGM音量を下げる", 7, 136, 220, 10},
};
#undef VOLUME_CONTROLS

// ---- Fonts ----

constexpr os_control_template selfont_controls[] = {
    os_control_template{1009, k::combo, "", 7, 7, 226, 120},
    {font_preview_id, k::preview, "", 0, 24, 240, 100},
    {1, k::button, "OK", 125, 130, 50, 14, OS_CONTROL_DEFAULT},
    {2, k::button, "ｷｬﾝｾﾙ", 180, 130, 50, 14},
};

// The preview is 70 high instead of SELFONT's 100, so it ends at 94 and leaves room for the checks
// from 100 on. The combo's height of 120 reaches over the preview because on Windows a combo's
// template height includes its dropped-down list.
constexpr os_control_template sub_selfont_controls[] = {
    os_control_template{1009, k::combo, "", 7, 7, 226, 120},
    {font_preview_id, k::preview, "", 0, 24, 240, 70},
    {1004, k::check, "アンチエイリアス", 7, 100, 110, 10},
    {1005, k::check, "影付き", 120, 100, 110, 10},
    {1006, k::check, "縁取り", 7, 112, 110, 10},
    {1008, k::check, "太字", 120, 112, 110, 10},
};

// ---- Screen ----

constexpr os_control_template screen_controls[] = {
    os_control_template{-1, k::static_text, "フルスクリーン時の解像度", 7, 7, 226, 10},
    {1009, k::combo, "", 7, 19, 226, 120},
    {1005, k::check, "常に手前に表示", 7, 40, 220, 10},
    {1006, k::check, "全画面時に拡大する", 7, 52, 220, 10},
    {1, k::button, "OK", 125, 70, 50, 14, OS_CONTROL_DEFAULT},
    {2, k::button, "ｷｬﾝｾﾙ", 180, 70, 50, 14},
};

// Ids do not carry over from SCREENOPTION: there 1006 is the check for enlarging in full screen,
// here it saves the window position and enlarging is 1008. As in a Windows dialog, the group flag
// starts a new set of radios, so 1054 and 1055 are chosen apart from 1056, 1057 and 1092.
constexpr os_control_template sub_screen_controls[] = {
    os_control_template{-1, k::static_text, "フルスクリーン時の解像度", 7, 7, 226, 10},
    {1009, k::combo, "", 7, 19, 226, 120},
    {1054, k::radio, "ウインドウモード", 7, 40, 110, 10, OS_CONTROL_GROUP},
    {1055, k::radio, "フルスクリーンモード", 120, 40, 110, 10},
    {1005, k::check, "常に手前に表示", 7, 54, 220, 10},
    {1006, k::check, "終了時にウィンドウの位置を保存", 7, 66, 220, 10},
    {1008, k::check, "全画面時に拡大する", 7, 78, 220, 10},
    {1056, k::radio, "等倍", 7, 94, 70, 10, OS_CONTROL_GROUP},
    {1057, k::radio, "縮小", 80, 94, 70, 10},
    {1092, k::radio, "小さく縮小", 153, 94, 70, 10},
};

// ---- Extra settings ----

constexpr os_control_template extrasetup_controls[] = {
    os_control_template{-1, k::static_text, "ウインドウの色", 7, 7, 226, 10},
    {1054, k::radio, "緑", 7, 19, 50, 10, OS_CONTROL_GROUP},
    {1055, k::radio, "青", 60, 19, 50, 10},
    {1075, k::radio, "深青", 113, 19, 50, 10},
    {1076, k::radio, "パープル", 166, 19, 60, 10},
    {1077, k::radio, "プラム", 7, 31, 50, 10},
    {1078, k::radio, "茶", 60, 31, 50, 10},
    {1079, k::radio, "深緑", 113, 31, 50, 10},
    {1089, k::radio, "灰", 166, 31, 60, 10},
    {1081, k::radio, "クリックを待つ", 7, 47, 110, 10, OS_CONTROL_GROUP},
    {1082, k::radio, "クリックを待たない", 120, 47, 110, 10},
    {1083, k::radio, "通常プレイ", 7, 63, 70, 10, OS_CONTROL_GROUP},
    {1084, k::radio, "ダイジェスト・モード", 80, 63, 80, 10},
    {1085, k::radio, "完全カット", 163, 63, 70, 10},
    {1086, k::radio, "通常プレイ", 7, 75, 70, 10, OS_CONTROL_GROUP},
    {1087, k::radio, "ダイジェスト・モード", 80, 75, 80, 10},
    {1088, k::radio, "完全カット", 163, 75, 70, 10},
    {1090, k::radio, "音声を消去", 7, 91, 110, 10, OS_CONTROL_GROUP},
    {1091, k::radio, "音声継続", 120, 91, 110, 10},
    {1004, k::check, "男性", 7, 107, 110, 10},
    {1005, k::check, "女性", 120, 107, 110, 10},
    {1, k::button, "OK", 125, 125, 50, 14, OS_CONTROL_DEFAULT},
    {2, k::button, "ｷｬﾝｾﾙ", 180, 125, 50, 14},
};

// ---- Voices by character: 30 checks in three columns, 15 labels in a fourth ----

constexpr std::array<os_control_template, 30 + 15 + 4> voice_controls = [] {
    // The size must equal the rows written below, 30 + 15 + 4 = 49. One row too many would index
    // past the end, which a constant expression rejects at compile time; one too few would leave a
    // zeroed control that make still counts.
    std::array<os_control_template, 30 + 15 + 4> a{};
    std::size_t n = 0;
    // Fills a column before starting the next: i / 10 is the column and i % 10 the row, so i = 17
    // lies at x = 7 + 1 * 80 = 87 and y = 7 + 7 * 12 = 91. The casts are needed because braces
    // refuse to narrow a computed int to int16_t.
    for (int i = 0; i < 30; ++i)
        a[n++] = {voice_setup_check_ids[i],   k::check, "", int16_t(7 + (i / 10) * 80),
                  int16_t(7 + (i % 10) * 12), 78,       10};
    // x 247 is 7 + 3 * 80, the column after the three of checks. The ids come from a list because
    // they are not consecutive: 1057 is followed by 1063.
    for (int i = 0; i < 15; ++i)
        a[n++] = {voice_setup_label_ids[i], k::static_text, "", 247, int16_t(7 + i * 12), 80, 10};
    a[n++] = {1039, k::check, "音声は全てOFF", 7, 132, 150, 10};
    a[n++] = {1000, k::button, "初期化", 7, 150, 50, 14};
    a[n++] = {1, k::button, "OK", 222, 150, 50, 14, OS_CONTROL_DEFAULT};
    a[n++] = {2, k::button, "ｷｬﾝｾﾙ", 277, 150, 50, 14};
    return a;
}();

// ---- The configuration ----

constexpr os_control_template config_controls[] = {
    os_control_template{1048, k::tab, "", 7, 7, 246, 175},
    {1000, k::button, "初期化", 7, 190, 50, 14},
    {1, k::button, "OK", 148, 190, 50, 14, OS_CONTROL_DEFAULT},
    {2, k::button, "ｷｬﾝｾﾙ", 203, 190, 50, 14},
};

// ---- Saving and loading ----

constexpr os_control_template loadsave_controls[] = {
    os_control_template{1, k::button, "OK", 260, 230, 50, 14, OS_CONTROL_DEFAULT},
    {2, k::button, "ｷｬﾝｾﾙ", 315, 230, 50, 14},
    {1048, k::tab, "Tab1", 7, 5, 356, 125},
    {1051, k::static_text, "", 10, 159, 75, 66},
    {1052, k::static_text, "ロードするデータを指定してください", 130, 145, 195, 10, OS_CONTROL_CENTRED},
    {1057, k::static_text, "Static", 130, 165, 195, 10, OS_CONTROL_CENTRED},
    {1049, k::static_text, "Static", 130, 185, 195, 10, OS_CONTROL_CENTRED},
    {1050, k::static_text, "Static", 130, 205, 195, 8, OS_CONTROL_CENTRED},
};

constexpr os_dialog_template about = make("ABOUTDIALOG", "バージョン情報", 209, 85, about_controls);
constexpr os_dialog_template about_debug = make("ABOUTDIALOG_DEBUG", "バージョン情報", 231, 303, about_debug_controls);
constexpr os_dialog_template support = make("USERSUPPORT", "ユーザーサポート", 210, 95, support_controls);
constexpr os_dialog_template enter_string = make("ENTER_STRING", "", 240, 70, enter_string_controls);
constexpr os_dialog_template speed = make("SPEEDCONFIG", "速度の設定", 240, 112, speed_controls);
// Like the other three pages it has an empty caption and measures 240 by 150. CONFIG_ALL's tab
// control is 246 by 175, which leaves 25 units of height beyond the page.
constexpr os_dialog_template sub_speed = make("SUB_SPEEDCONFIG", "", 240, 150, sub_speed_controls);
constexpr os_dialog_template volume = make("VOLUMECONFIG", "音量の設定", 240, 122, volume_controls);
constexpr os_dialog_template sub_volume = make("SUB_VOLUMECONFIG", "", 240, 150, sub_volume_controls);
constexpr os_dialog_template selfont = make("SELFONT", "フォントの選択", 240, 150, selfont_controls);
constexpr os_dialog_template sub_selfont = make("SUB_SELFONT", "", 240, 150, sub_selfont_controls);
constexpr os_dialog_template screen = make("SCREENOPTION", "画面の設定", 240, 92, screen_controls);
constexpr os_dialog_template sub_screen = make("SUB_SCREENOPTION", "", 240, 150, sub_screen_controls);
constexpr os_dialog_template extrasetup = make("EXTRASETUP", "拡張設定", 240, 145, extrasetup_controls);
constexpr os_dialog_template loadsave = make("LOADSAVE", "ゲームの保存と読み込み", 370, 249, loadsave_controls);
constexpr os_dialog_template voice_setup = make("VOICE_SETUP", "音声個別設定", 334, 170, voice_controls);

// The titles stand here because the pages' own captions are empty. Ids repeat between pages: 1001
// is a slider on both the speed and the volume page, so a control is identified only by its page
// and id together.
constexpr os_dialog_page_template config_pages[] = {
    {"システム", &sub_speed},
    {"サウンド", &sub_volume},
    {"スクリーン", &sub_screen},
    {"フォント", &sub_selfont},
};
// make takes no pages, so the braces are written out and have to repeat font and points. The pages
// must be defined above, since config_pages takes their addresses.
constexpr os_dialog_template config_all = {
    "CONFIG_ALL", "コンフィグレーション", font, points, 260, 210, config_controls, std::size(config_controls),
    config_pages, std::size(config_pages)};

constexpr const os_dialog_template* all[] = {&about,     &about_debug, &support,    &enter_string, &speed,
                                             &sub_speed, &volume,      &sub_volume, &selfont,      &sub_selfont,
                                             &screen,    &sub_screen,  &extrasetup, &voice_setup,  &config_all,
                                             &loadsave};

}  // namespace

const os_dialog_template* dialog_template(std::string_view name) {
    // The whole name must match, case included: neither "SPEED" nor "speedconfig" finds
    // SPEEDCONFIG. The first match wins, so names have to stay unique within the list.
    for (const os_dialog_template* t : all)
        if (name == t->name) return t;
    return nullptr;
}

std::span<const os_dialog_template* const> dialog_templates() { return all; }
