// Menus: a model of our own that the main window's menu bar shows.
//
// A menu is an ordered table of items: commands (an id and a caption), separators and popups (a
// caption and a menu of their own). Captions are Shift-JIS and keep the resource's "&" mnemonic marks
// and "\t" accelerator texts as they stand. Items are found by command id anywhere in the tree, popups
// searched in order, the first match winning, so one call greys, checks or deletes an item wherever it
// sits. The engine changes the model; the sdl backend draws it and posts OS_MSG_COMMAND with the item's
// id when one is chosen, and headless tests read the model and post the commands themselves.
//
// A menu handle is a 32-bit id, never 0 and never reused within a run. A window shows at most one menu
// as its bar; taking the bar away keeps the menu, which can be shown again.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_window.h"

using os_menu = uint32_t;  // 0 = none

enum class os_menu_item_kind { command, separator, popup };

struct os_menu_item {
    os_menu_item_kind kind;
    uint32_t id;          // commands only; 0 for separators and popups
    std::string caption;  // Shift-JIS; empty for separators
    bool greyed;
    bool checked;
    os_menu popup;  // popups only
};

// A new empty menu.
os_menu os_menu_create();
// Destroys the menu with every popup in it; a window showing it shows no bar afterwards.
void os_menu_destroy(os_menu menu);
bool os_menu_exists(os_menu menu);

// Appends an item at the end. False when the menu does not exist, or the popup does not exist or is
// already an item of some menu (a popup has one place in one tree).
bool os_menu_append_command(os_menu menu, uint32_t id, std::string_view caption);
bool os_menu_append_separator(os_menu menu);
bool os_menu_append_popup(os_menu menu, std::string_view caption, os_menu popup);

// By command id. os_menu_grey and os_menu_check return the previous state (0 or 1), or -1 when the
// tree holds no command with that id (nothing changes). os_menu_delete removes the item; false when
// there is none.
int os_menu_grey(os_menu menu, uint32_t id, bool greyed);
int os_menu_check(os_menu menu, uint32_t id, bool checked);
bool os_menu_delete(os_menu menu, uint32_t id);

// The command with that id anywhere in the tree, or none.
std::optional<os_menu_item> os_menu_find(os_menu menu, uint32_t id);
// The items of one menu (not of its popups), in order; empty for a menu that does not exist.
std::vector<os_menu_item> os_menu_items(os_menu menu);

// The window's menu bar: 0 takes the bar away (the menu is kept). False when the window or the menu
// does not exist. os_window_menu gives 0 for a window without a bar or that does not exist.
bool os_window_set_menu(os_window window, os_menu menu);
os_menu os_window_menu(os_window window);

// The bar called up for the keyboard (Alt or F10): opening shows the window's menu (os_window_set_menu)
// as an open bar. A window whose menu was set only to be called up (it had no bar shown above its
// client area when called up) gets the bar over the top of its client area, and its client area
// keeps its size, for as long as that menu stays the window's. The bar closes when an item is chosen
// or the user dismisses it (the sdl backend then posts OS_MSG_MENUSELECT, as for any bar), by this
// call with false, or when the window's menu is set again. Opening is false when the window does not
// exist or has no menu; closing is false when the window does not exist.
// os_window_menu_popup_bar_is_open tells whether the bar is called up now.
bool os_window_menu_popup_bar(os_window window, bool open);
bool os_window_menu_popup_bar_is_open(os_window window);

// The window's status strip (a development run's status bar): one line of Shift-JIS text shown
// under the client area while the text is not empty. False when the window does not exist.
// os_window_status_text gives "" for a window without one.
bool os_window_set_status_text(os_window window, std::string_view text);
std::string os_window_status_text(os_window window);
