/*
 * Builds menus as trees of handles and checks how they are searched, changed and destroyed, alone
 * and as the bar of a window. Commands are addressed by id from any menu above them, and a popup
 * belongs to at most one parent. Destroying a menu takes its popups with it and removes it from
 * the parent or window that held it, while merely taking a menu off a window leaves it alive.
 * layout() turns a tree into one string, so a whole structure is compared at once.
 */
#include "platform/os_menu.h"

#include <gtest/gtest.h>

namespace {

intptr_t plain_proc(os_window w, uint32_t id, uintptr_t wp, intptr_t lp) { return os_default_window_proc(w, id, wp, lp); }

// The captions of one menu's items, "-" for a separator, popups in brackets with their items.
std::string layout(os_menu menu) {
    std::string s;
    for (const os_menu_item& item : os_menu_items(menu)) {
        if (!s.empty()) s += ' ';
        if (item.kind == os_menu_item_kind::separator) s += '-';
        if (item.kind == os_menu_item_kind::command) s += item.caption;
        // Recurses into the popup, so an empty one still shows as "more[]". The recursion ends
        // because appending refuses loops.
        if (item.kind == os_menu_item_kind::popup) s += item.caption + "[" + layout(item.popup) + "]";
    }
    return s;
}

}  // namespace

TEST(menu, items_are_found_by_id_through_popups) {
    // Id 3 is used twice on purpose, in sub (two popups down) and on the bar itself, to show which
    // of the two a search meets first.
    os_menu bar = os_menu_create(), file = os_menu_create(), sub = os_menu_create();
    ASSERT_TRUE(os_menu_append_command(sub, 3, "three"));
    ASSERT_TRUE(os_menu_append_command(file, 1, "one"));
    ASSERT_TRUE(os_menu_append_separator(file));
    ASSERT_TRUE(os_menu_append_popup(file, "more", sub));
    ASSERT_TRUE(os_menu_append_popup(bar, "file", file));
    ASSERT_TRUE(os_menu_append_command(bar, 3, "three again"));
    EXPECT_EQ(layout(bar), "file[one - more[three]] three again");

    // Grey and check return the state before the call, 0 or 1, and -1 when no command has the id.
    EXPECT_EQ(os_menu_grey(bar, 3, true), 0);
    EXPECT_EQ(os_menu_grey(bar, 3, true), 1) << "the previous state";
    EXPECT_TRUE(os_menu_find(sub, 3)->greyed) << "the first match, depth first";
    // The item found through the bar is the nested "three": the popup stands before "three again"
    // on the bar and is searched first.
    EXPECT_FALSE(os_menu_find(bar, 3)->caption == "three again");
    EXPECT_EQ(os_menu_check(bar, 1, true), 0);
    EXPECT_TRUE(os_menu_find(bar, 1)->checked);
    EXPECT_EQ(os_menu_check(bar, 99, true), -1);
    EXPECT_EQ(os_menu_grey(bar, 99, true), -1);
    EXPECT_EQ(os_menu_grey(bar, 0, true), -1) << "separators and popups are no commands";

    // Each call removes one item. The first takes the nested 3 and leaves its popup empty, the
    // second takes the one on the bar, and the third finds nothing.
    EXPECT_TRUE(os_menu_delete(bar, 3));
    EXPECT_EQ(layout(bar), "file[one - more[]] three again");
    EXPECT_TRUE(os_menu_delete(bar, 3));
    EXPECT_FALSE(os_menu_delete(bar, 3));
    EXPECT_EQ(layout(bar), "file[one - more[]]");
    // Only the bar is destroyed here; file goes as its popup and sub as the popup of file.
    os_menu_destroy(bar);
    EXPECT_FALSE(os_menu_exists(file));
    EXPECT_FALSE(os_menu_exists(sub));
}

TEST(menu, a_popup_has_one_place) {
    os_menu a = os_menu_create(), b = os_menu_create(), p = os_menu_create();
    EXPECT_TRUE(os_menu_append_popup(a, "p", p));
    EXPECT_FALSE(os_menu_append_popup(b, "p", p)) << "already placed";
    // p already lies in a, so putting a into p would close a ring; the next line tries the
    // shortest ring, a menu inside itself.
    EXPECT_FALSE(os_menu_append_popup(p, "a", a)) << "a loop";
    EXPECT_FALSE(os_menu_append_popup(a, "a", a));
    // A number that is no menu's handle is refused both as the popup to append and as the menu to
    // append to.
    EXPECT_FALSE(os_menu_append_popup(a, "none", 12345678));
    EXPECT_FALSE(os_menu_append_command(12345678, 1, "x"));
    os_menu_destroy(p);
    EXPECT_EQ(layout(a), "") << "destroying a popup takes its item away";
    EXPECT_TRUE(os_menu_exists(a));
    os_menu_destroy(a);
    os_menu_destroy(b);
}

TEST(menu, a_window_shows_one_bar_and_keeps_the_menu_when_it_goes) {
    os_window w = os_window_create("t", {0, 0, 10, 10}, OS_WINDOW_HIDDEN, plain_proc);
    os_menu m = os_menu_create();
    EXPECT_EQ(os_window_menu(w), 0u);
    EXPECT_TRUE(os_window_set_menu(w, m));
    EXPECT_EQ(os_window_menu(w), m);
    // 0 takes the bar off the window without destroying the menu, which can be shown again later.
    EXPECT_TRUE(os_window_set_menu(w, 0));
    EXPECT_EQ(os_window_menu(w), 0u);
    EXPECT_TRUE(os_menu_exists(m));
    // An unknown handle is refused, unlike 0, which is a valid request for no menu.
    EXPECT_FALSE(os_window_set_menu(w, 987654));
    EXPECT_TRUE(os_window_set_menu(w, m));
    os_menu_destroy(m);
    // Destroying a menu that is on show clears it from the window, so the window never reports a
    // dead handle.
    EXPECT_EQ(os_window_menu(w), 0u);

    os_menu n = os_menu_create();
    EXPECT_TRUE(os_window_set_menu(w, n));
    os_window_destroy(w);
    // A destroyed window reads as having no menu and accepts none.
    EXPECT_EQ(os_window_menu(w), 0u);
    EXPECT_FALSE(os_window_set_menu(w, n));
    os_menu_destroy(n);
}

TEST(menu, a_bar_called_up_stays_open_until_closed_or_its_menu_goes) {
    os_window w = os_window_create("t", {0, 0, 10, 10}, OS_WINDOW_HIDDEN, plain_proc);
    os_menu m = os_menu_create(), other = os_menu_create();
    EXPECT_FALSE(os_window_menu_popup_bar(w, true)) << "no menu to show";
    EXPECT_FALSE(os_window_menu_popup_bar_is_open(w));
    ASSERT_TRUE(os_window_set_menu(w, m));
    EXPECT_TRUE(os_window_menu_popup_bar(w, true));
    EXPECT_TRUE(os_window_menu_popup_bar_is_open(w));
    EXPECT_TRUE(os_window_menu_popup_bar(w, false));
    EXPECT_FALSE(os_window_menu_popup_bar_is_open(w));

    // Taking the menu away, or giving another, closes it; showing the menu again does not reopen it.
    EXPECT_TRUE(os_window_menu_popup_bar(w, true));
    ASSERT_TRUE(os_window_set_menu(w, 0));
    EXPECT_FALSE(os_window_menu_popup_bar_is_open(w));
    ASSERT_TRUE(os_window_set_menu(w, m));
    EXPECT_FALSE(os_window_menu_popup_bar_is_open(w));
    EXPECT_TRUE(os_window_menu_popup_bar(w, true));
    ASSERT_TRUE(os_window_set_menu(w, other));
    EXPECT_FALSE(os_window_menu_popup_bar_is_open(w));

    os_window_destroy(w);
    // Even closing reports false once the window is gone, while closing on a live window returned
    // true above.
    EXPECT_FALSE(os_window_menu_popup_bar(w, false));
    os_menu_destroy(m);
    os_menu_destroy(other);
}
