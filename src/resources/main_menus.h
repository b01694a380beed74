// The main window's seven menus, as tables.
//
// A menu is a flat list of rows read top to bottom: a popup row opens a popup whose items are the
// rows that follow at one level deeper, a separator row draws a line, a command row is an item with
// its command id. Captions are Shift-JIS with the "&" mnemonic marks and the "\t" accelerator texts
// as the window shows them. Command ids lie in 40001 ... 40053.
//
// The settings choose one variant; main_menu_build makes it into a menu of the platform's model.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/os_menu.h"

enum class menu_row_kind : uint8_t { command, separator, popup };

struct menu_row {
    uint8_t depth;  // 0: an item of the bar itself
    menu_row_kind kind;
    uint32_t id;          // commands only
    const char* caption;  // commands and popups
};

enum class main_menu_variant : uint8_t { main, tolu, eda, qrn, seven_dune, noconfig, extramenu };
constexpr int main_menu_variant_count = 7;

// The resource name of a variant ("BRIVEL_MAIN", "BRIVEL_MAIN_EDA", ...).
std::string_view main_menu_name(main_menu_variant variant);
std::span<const menu_row> main_menu_rows(main_menu_variant variant);

// The variant the settings choose: TOLUMENU, else EDAMENU, else QRNMENU, else 7DUNEMENU, else
// NOCONFIG, else USEEXTRASETUP, else the plain menu.
main_menu_variant main_menu_variant_chosen();

// A new menu of the platform's model holding the variant's rows (0 when a table is malformed, which
// a test rules out for every table).
os_menu main_menu_build(main_menu_variant variant);
