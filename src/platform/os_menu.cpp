// The menu model: every menu lives in one table by handle; a popup item refers to its menu by handle
// and that menu records the one menu it sits in.
#include "platform/os_menu.h"

#include <map>

namespace {

struct menu_record {
    std::vector<os_menu_item> items;
    os_menu parent = 0;  // the menu holding this one as a popup, 0 when none
};

// A map keeps its records in place while others are added or erased, so a pointer from find_menu
// holds until that very menu is erased.
std::map<os_menu, menu_record> menus;
std::map<os_window, os_menu> bars;
std::map<os_window, std::string> status_texts;
std::map<os_window, os_menu> popup_bars;  // windows whose bar is called up, with the menu it shows
// Starts at 1 because 0 stands for no menu. The counter only goes up, so a destroyed menu's handle
// is not handed out again.
os_menu next_menu = 1;

menu_record* find_menu(os_menu menu) {
    auto it = menus.find(menu);
    return it == menus.end() ? nullptr : &it->second;
}

// The command with that id in the tree under menu, searched depth-first in item order.
os_menu_item* find_command(os_menu menu, uint32_t id, os_menu* holder = nullptr) {
    menu_record* m = find_menu(menu);
    if (!m) return nullptr;
    for (os_menu_item& item : m->items) {
        if (item.kind == os_menu_item_kind::command && item.id == id) {
            // The holder may lie several levels below the starting menu; os_menu_delete needs it
            // to erase from the right list.
            if (holder) *holder = menu;
            // Points into the menu's item vector, so it is good only until that vector changes.
            // With duplicate ids the first match wins and later ones are not reached.
            return &item;
        }
        if (item.kind == os_menu_item_kind::popup)
            if (os_menu_item* found = find_command(item.popup, id, holder)) return found;
    }
    return nullptr;
}

void destroy_tree(os_menu menu) {
    menu_record* m = find_menu(menu);
    if (!m) return;
    // The items are moved out first because erasing the record destroys its vector, and the
    // popups' handles are still needed for the recursion.
    std::vector<os_menu_item> items = std::move(m->items);
    menus.erase(menu);
    // Windows showing this menu as their bar lose it. os_window_menu then gives 0 for them, which
    // also makes a called-up bar count as closed.
    std::erase_if(bars, [&](const auto& bar) { return bar.second == menu; });
    for (const os_menu_item& item : items)
        if (item.kind == os_menu_item_kind::popup) destroy_tree(item.popup);
}

}  // namespace

os_menu os_menu_create() {
    os_menu id = next_menu++;
    menus.emplace(id, menu_record{});
    return id;
}

void os_menu_destroy(os_menu menu) {
    menu_record* m = find_menu(menu);
    if (!m) return;
    // The parent's item goes first, or it would keep a handle to a menu that no longer exists. For
    // a top-level menu the parent is 0, which is in no record, so this step is skipped.
    if (menu_record* parent = find_menu(m->parent))
        std::erase_if(parent->items, [&](const os_menu_item& item) {
            return item.kind == os_menu_item_kind::popup && item.popup == menu;
        });
    destroy_tree(menu);
}

bool os_menu_exists(os_menu menu) { return find_menu(menu) != nullptr; }

bool os_menu_append_command(os_menu menu, uint32_t id, std::string_view caption) {
    menu_record* m = find_menu(menu);
    if (!m) return false;
    m->items.push_back({os_menu_item_kind::command, id, std::string(caption), false, false, 0});
    return true;
}

bool os_menu_append_separator(os_menu menu) {
    menu_record* m = find_menu(menu);
    if (!m) return false;
    m->items.push_back({os_menu_item_kind::separator, 0, {}, false, false, 0});
    return true;
}

bool os_menu_append_popup(os_menu menu, std::string_view caption, os_menu popup) {
    menu_record* m = find_menu(menu);
    menu_record* p = find_menu(popup);
    // A popup that already has a parent is refused, so the menus form trees and destroy_tree meets
    // each menu once. The climb below covers longer loops: with B in A and C in B, appending A to
    // C goes from B up to A and is refused.
    if (!m || !p || p->parent != 0 || popup == menu) return false;
    // A menu that holds menu somewhere above it would make a loop.
    for (os_menu up = m->parent; up != 0; up = find_menu(up)->parent)
        if (up == popup) return false;
    p->parent = menu;
    m->items.push_back({os_menu_item_kind::popup, 0, std::string(caption), false, false, popup});
    return true;
}

int os_menu_grey(os_menu menu, uint32_t id, bool greyed) {
    os_menu_item* item = find_command(menu, id);
    if (!item) return -1;
    // The result is the state before the change, 0 or 1, so a caller can put it back; -1 means no
    // such command.
    int previous = item->greyed ? 1 : 0;
    item->greyed = greyed;
    return previous;
}

int os_menu_check(os_menu menu, uint32_t id, bool checked) {
    os_menu_item* item = find_command(menu, id);
    if (!item) return -1;
    int previous = item->checked ? 1 : 0;
    item->checked = checked;
    return previous;
}

bool os_menu_delete(os_menu menu, uint32_t id) {
    os_menu holder = 0;
    os_menu_item* item = find_command(menu, id, &holder);
    if (!item) return false;
    std::vector<os_menu_item>& items = find_menu(holder)->items;
    // The pointer lies inside this same vector, so its distance from the first element is the
    // index to erase.
    items.erase(items.begin() + (item - items.data()));
    return true;
}

std::optional<os_menu_item> os_menu_find(os_menu menu, uint32_t id) {
    os_menu_item* item = find_command(menu, id);
    if (!item) return std::nullopt;
    // A copy: later changes to the menu do not show in it, and changing it does not touch the
    // menu.
    return *item;
}

std::vector<os_menu_item> os_menu_items(os_menu menu) {
    menu_record* m = find_menu(menu);
    return m ? m->items : std::vector<os_menu_item>{};
}

bool os_window_set_menu(os_window window, os_menu menu) {
    if (!os_window_exists(window)) return false;
    // Setting any valid menu closes a called-up bar, even when it is the menu already shown. An
    // unknown handle leaves both the bar and its called-up state as they were.
    if (menu == 0 || find_menu(menu)) popup_bars.erase(window);
    if (menu == 0) {
        bars.erase(window);
        return true;
    }
    if (!find_menu(menu)) return false;
    bars[window] = menu;
    return true;
}

os_menu os_window_menu(os_window window) {
    if (!os_window_exists(window)) return 0;
    auto it = bars.find(window);
    return it == bars.end() ? 0 : it->second;
}

bool os_window_menu_popup_bar(os_window window, bool open) {
    if (!os_window_exists(window)) return false;
    if (!open) {
        popup_bars.erase(window);
        return true;
    }
    // Only a window that has a menu can have its bar called up.
    if (os_window_menu(window) == 0) return false;
    // The handle is stored, not just a flag, so that os_window_menu_popup_bar_is_open can tell
    // when the window's menu has changed since.
    popup_bars[window] = os_window_menu(window);
    return true;
}

bool os_window_menu_popup_bar_is_open(os_window window) {
    // A bar given another menu (or none) since it was called up is closed.
    auto it = popup_bars.find(window);
    return it != popup_bars.end() && it->second == os_window_menu(window) && it->second != 0;
}

bool os_window_set_status_text(os_window window, std::string_view text) {
    if (!os_window_exists(window)) return false;
    // Empty text removes the entry, so a window with no text and one whose text was cleared read
    // back the same.
    if (text.empty())
        status_texts.erase(window);
    else
        status_texts[window] = std::string(text);
    return true;
}

std::string os_window_status_text(os_window window) {
    auto it = status_texts.find(window);
    // The window is checked as well, because an entry can outlast its window.
    return it == status_texts.end() || !os_window_exists(window) ? std::string() : it->second;
}
