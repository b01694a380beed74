// The ImGui layer of the sdl backend on SDL's dummy video driver: the room of the bar, what the bar
// takes of the mouse, the messages of choosing an item, a bar called up, and boxes drawn in the window.
// Events are pushed with SDL_PushEvent and come back as the messages the window gets.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/os_backend.h"
#include "platform/os_clock.h"
#include "platform/os_dialogs.h"
#include "platform/os_keys.h"
#include "platform/os_menu.h"
#include "platform/os_present.h"
#include "platform/os_window.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_imgui.h"
#include "platform/sdl/sdl_internal.h"
#include "tests/support/pump.h"

namespace {

// Leaves the window out, so a check on these records cannot tell which window got a message.
struct seen_message {
    uint32_t id;
    uintptr_t wparam;
    intptr_t lparam;
};
std::vector<seen_message> seen;
// Called for each timer message. The tests store lambdas that refer to their own locals, so it
// must be reset or its timer killed before those locals go.
std::function<void(uint32_t)> on_timer;

// Plain grey that the tests look for to tell untouched client area from anything drawn over it.
constexpr uint32_t client_grey = 0x404040;
constexpr uint32_t bar_colour = 0xF0F0F0;  // the layer's menu line

intptr_t record_proc(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    seen.push_back({id, wparam, lparam});
    if (id == OS_MSG_PAINT) {
        // The engine's part of a paint: the client area in one colour.
        os_present_begin(window);
        // Oversized, so the fill covers the client area without asking how large it is at the
        // moment.
        os_present_fill(window, {0, 0, 9999, 9999}, client_grey);
        os_present_end(window);
    }
    // Runs inside the window procedure, and so also while os_message_box or os_dialog_run has not
    // yet returned. That is how a test can read pixels and push keys during a modal call.
    if (id == OS_MSG_TIMER && on_timer) on_timer(uint32_t(wparam));
    return os_default_window_proc(window, id, wparam, lparam);
}

// Returns the matches in the order they arrived, whatever the order of ids, so callers can check
// both count and sequence.
std::vector<seen_message> seen_of(std::initializer_list<uint32_t> ids) {
    std::vector<seen_message> out;
    for (const seen_message& m : seen)
        for (uint32_t id : ids)
            if (m.id == id) out.push_back(m);
    return out;
}

Uint32 sdl_id(os_window w) { return SDL_GetWindowID(sdl_window_handle(w)); }

// x and y are those of the SDL window, which include the bar's line. With a bar of 20 lines, y 120
// here is y 100 in the client area.
void push_motion(os_window w, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = sdl_id(w);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void push_click(os_window w, int x, int y) {
    // Moves the pointer there first, since the layer decides by the pointer's place whether the
    // bar or the client area gets the press.
    push_motion(w, x, y);
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = sdl_id(w);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        // SDL's own click count; 1 makes it a single click.
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}

void push_key(os_window w, SDL_Scancode sc) {
    // Press and release are both queued before anything is handled; the caller has to pump before
    // looking at the result.
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = sdl_id(w);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        // The key code is derived from the scancode, so the two ways of naming the key agree. No
        // text event is pushed.
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        SDL_PushEvent(&e);
    }
}

// The pixel of the SDL window's surface, 0x00RRGGBB.
uint32_t pixel(os_window w, int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(sdl_window_handle(w));
    // More than 24 bits can hold, so an expected colour never equals it and a read outside the
    // surface fails the check.
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0xFFFFFFFF;
    Uint32 v = 0;
    // Rows are pitch bytes apart, which may be more than width times pixel size. The copy assumes
    // four-byte pixels, and SDL_GetRGB then sorts out the channel order.
    std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, 4);
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// Gives each test a painted 640 by 480 window and a ready menu that is not yet on the window; the
// tests set it themselves, since that changes the window's height.
struct sdl_imgui_test : testing::Test {
    os_window window = 0;
    os_menu bar = 0, file = 0;
    void SetUp() override {
        seen.clear();
        on_timer = nullptr;
        window = os_window_create("imgui", {0, 0, 640, 480}, 0, record_proc);
        ASSERT_NE(window, 0u);
        // "ファイル(&F)" with two commands, the second greyed; a command on the bar's own line.
        bar = os_menu_create();
        file = os_menu_create();
        // "&" marks the letter that chooses the item from the keyboard, and the tab separates the
        // caption from its shortcut text.
        os_menu_append_command(file, 40009, "セーブ(&S)\tF2");
        os_menu_append_command(file, 40010, "ロード(&O)\tF3");
        os_menu_grey(file, 40010, true);
        os_menu_append_popup(bar, "ファイル(&F)", file);
        os_menu_append_command(bar, 40014, "オートプレイ(F6)");
        // Paints once before the test body, so the client area is already grey when the first
        // pixel is read.
        os_window_invalidate(window);
        pump_for(20);
    }
    void TearDown() override {
        // Cleared before the window is destroyed, so a late timer message cannot call a lambda
        // whose test has ended.
        on_timer = nullptr;
        if (window) os_window_destroy(window);
        // Takes file with it, as a popup placed in the bar.
        os_menu_destroy(bar);
    }
};

// The height of the whole SDL window, bar included, where os_window_client_size gives the client
// area alone.
int sdl_height(os_window w) {
    int sw = 0, sh = 0;
    SDL_GetWindowSize(sdl_window_handle(w), &sw, &sh);
    return sh;
}

TEST_F(sdl_imgui_test, the_bar_takes_a_line_above_the_client_area) {
    int cw = 0, ch = 0;
    os_window_client_size(window, &cw, &ch);
    EXPECT_EQ(ch, 480);
    EXPECT_EQ(sdl_height(window), 480);
    ASSERT_TRUE(os_window_set_menu(window, bar));
    os_window_client_size(window, &cw, &ch);
    EXPECT_EQ(cw, 640);
    EXPECT_EQ(ch, 480) << "the client area keeps its size";
    // 480 for the client area plus 20 for the bar. Below, y 10 falls in the middle of the bar and
    // y 25 in the sixth line of the client area.
    EXPECT_EQ(sdl_height(window), 500) << "the window grows by the bar";
    pump_for(100);
    EXPECT_EQ(pixel(window, 300, 10), bar_colour) << "the bar is drawn above the client area";
    EXPECT_EQ(pixel(window, 300, 25), client_grey) << "the client area starts below it";
    ASSERT_TRUE(os_window_set_menu(window, 0));
    os_window_client_size(window, &cw, &ch);
    EXPECT_EQ(ch, 480);
    EXPECT_EQ(sdl_height(window), 480);
}

TEST_F(sdl_imgui_test, the_accelerated_path_draws_the_bar_with_its_renderer) {
    ASSERT_TRUE(os_window_set_menu(window, bar));
    ASSERT_TRUE(os_accel_open(window, 64, 48));
    std::vector<uint32_t> grey(64 * 48, client_grey);
    // The picture has 64 * 4 = 256 bytes to a row; the present below stretches it tenfold to 640
    // by 480.
    os_accel_upload({reinterpret_cast<const uint8_t*>(grey.data()), 64 * 4, 64, 48}, {0, 0, 64, 48});
    ASSERT_TRUE(os_accel_present({0, 0, 640, 480}));
    pump_for(50);
    // Presents once more after the pump, so the pixels read below come from a frame made when the
    // window's events had been handled.
    ASSERT_TRUE(os_accel_present({0, 0, 640, 480}));
    // SDL's dummy driver renders in software onto the window surface.
    EXPECT_EQ(pixel(window, 300, 10), bar_colour);
    EXPECT_EQ(pixel(window, 300, 100), client_grey);
    // Closed before TearDown destroys the window it was opened on.
    os_accel_close();
}

TEST_F(sdl_imgui_test, clicks_on_the_bar_do_not_reach_the_client_area_and_the_rest_arrive_below_it) {
    ASSERT_TRUE(os_window_set_menu(window, bar));
    pump_for(50);
    // Drops what setting the bar caused, so the counts below come from the clicks alone.
    seen.clear();
    push_click(window, 300, 10);  // on the bar, beside its items
    push_click(window, 100, 120);
    pump_for(100);
    std::vector<seen_message> downs = seen_of({OS_MSG_LBUTTONDOWN});
    ASSERT_EQ(downs.size(), 1u);
    // SDL's y 120 less the bar's 20 lines gives 100; x is unchanged.
    EXPECT_EQ(downs[0].lparam, os_make_point(100, 100));
    // The first click moved the pointer to y 10, which as a client position would be 10 - 20 =
    // -10. No such move may reach the window.
    for (const seen_message& m : seen_of({OS_MSG_MOUSEMOVE})) EXPECT_GE(os_point_y(m.lparam), 0);
}

TEST_F(sdl_imgui_test, choosing_an_item_opens_and_closes_the_bar_and_posts_its_command) {
    ASSERT_TRUE(os_window_set_menu(window, bar));
    pump_for(50);
    seen.clear();
    push_click(window, 30, 10);  // "ファイル"
    pump_for(150);
    std::vector<seen_message> init = seen_of({OS_MSG_INITMENU});
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].wparam, uintptr_t(bar));
    // The popup is open and nothing has been chosen, so neither the closing message nor a command
    // is due yet.
    EXPECT_TRUE(seen_of({OS_MSG_MENUSELECT, OS_MSG_COMMAND}).empty());

    // A greyed item also leaves the popup open: the next click relies on that to hit the item
    // above it without opening the menu again.
    push_click(window, 40, 60);  // the greyed "ロード" does nothing
    pump_for(100);
    EXPECT_TRUE(seen_of({OS_MSG_COMMAND}).empty());
    push_click(window, 40, 36);  // "セーブ"
    pump_for(150);
    std::vector<seen_message> after = seen_of({OS_MSG_MENUSELECT, OS_MSG_COMMAND, OS_MSG_LBUTTONDOWN});
    // Two messages also mean that no press reached the client area, though the popup lies over it.
    // The bar reports its closing before the command comes.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].id, uint32_t(OS_MSG_MENUSELECT));
    EXPECT_EQ(after[0].wparam, uintptr_t(0xFFFF0000u));
    EXPECT_EQ(after[0].lparam, 0);
    EXPECT_EQ(after[1].id, uint32_t(OS_MSG_COMMAND));
    EXPECT_EQ(after[1].wparam, 40009u);

    // A command of the bar's own line, chosen with the bar closed.
    seen.clear();
    // The item has no popup, yet its choice is framed by the same INITMENU and MENUSELECT, so a
    // handler need not tell the two cases apart.
    push_click(window, 130, 10);
    pump_for(150);
    std::vector<seen_message> direct = seen_of({OS_MSG_INITMENU, OS_MSG_MENUSELECT, OS_MSG_COMMAND});
    ASSERT_EQ(direct.size(), 3u);
    EXPECT_EQ(direct[0].id, uint32_t(OS_MSG_INITMENU));
    EXPECT_EQ(direct[2].wparam, 40014u);
}

TEST_F(sdl_imgui_test, a_bar_called_up_lies_over_the_client_area_until_dismissed) {
    ASSERT_TRUE(os_window_set_menu(window, bar));
    ASSERT_TRUE(os_window_menu_popup_bar(window, true));
    pump_for(100);
    int cw = 0, ch = 0;
    os_window_client_size(window, &cw, &ch);
    EXPECT_EQ(ch, 480);
    // A bar that is set but not called up would make this 500.
    EXPECT_EQ(sdl_height(window), 480) << "no room is made for it";
    ASSERT_EQ(seen_of({OS_MSG_INITMENU}).size(), 1u);
    EXPECT_EQ(pixel(window, 300, 10), bar_colour) << "drawn over the client area's top";
    push_key(window, SDL_SCANCODE_ESCAPE);
    pump_for(150);
    EXPECT_FALSE(os_window_menu_popup_bar_is_open(window));
    // Escape ends the bar with one MENUSELECT and no command.
    EXPECT_EQ(seen_of({OS_MSG_MENUSELECT}).size(), 1u);
    EXPECT_TRUE(seen_of({OS_MSG_KEYDOWN}).empty()) << "the keys went to the bar";
    // As the window's handler does on MENUSELECT: the menu goes, the window never grew.
    os_window_set_menu(window, 0);
    pump_for(50);
    EXPECT_EQ(sdl_height(window), 480);

    // Called up again it takes the marked letters: "ファイル(&F)" opens, "セーブ(&S)" is chosen.
    seen.clear();
    ASSERT_TRUE(os_window_set_menu(window, bar));
    ASSERT_TRUE(os_window_menu_popup_bar(window, true));
    pump_for(100);
    // The same letter means different things by level: ignored on the bar's line, it chooses "セーブ"
    // once the popup is open.
    push_key(window, SDL_SCANCODE_S);  // no item of the bar's line has it
    push_key(window, SDL_SCANCODE_F);
    // The popup must be open before its letters are pushed, or they would be looked up on the
    // bar's line.
    pump_for(100);
    // Ignored without closing the popup, so the S that follows still finds its item; the count of
    // one command below depends on it.
    push_key(window, SDL_SCANCODE_O);  // "ロード(&O)" is greyed
    push_key(window, SDL_SCANCODE_S);
    pump_for(150);
    std::vector<seen_message> chosen = seen_of({OS_MSG_COMMAND});
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].wparam, 40009u);
    EXPECT_FALSE(os_window_menu_popup_bar_is_open(window));
    EXPECT_EQ(sdl_height(window), 480);
}

TEST_F(sdl_imgui_test, a_box_is_drawn_in_the_window_and_answers_while_the_window_keeps_its_timers) {
    struct box_case {
        os_box_buttons buttons;
        SDL_Scancode key;
        os_box_answer answer;
    };
    // Escape gives the answer that declines: no where the box has no Cancel, cancel where it has
    // one.
    const box_case cases[] = {
        {os_box_buttons::yesno, SDL_SCANCODE_RETURN, os_box_answer::yes},
        {os_box_buttons::yesno, SDL_SCANCODE_ESCAPE, os_box_answer::no},
        {os_box_buttons::retrycancel, SDL_SCANCODE_ESCAPE, os_box_answer::cancel},
    };
    for (const box_case& c : cases) {
        SCOPED_TRACE(os_box_buttons_name(c.buttons));
        seen.clear();
        int ticks = 0;
        uint32_t centre = 0, side = 0;
        on_timer = [&](uint32_t) {
            // Waits for the third tick, about 90 ms in, so that the box has been drawn before its
            // pixels are read.
            if (++ticks == 3) {
                centre = pixel(window, 320, 240);
                side = pixel(window, 20, 240);
                // Queued ahead of the answering key, so the box is still up when it is handled; a
                // leak would show as KEYDOWN or CHAR below.
                push_key(window, SDL_SCANCODE_A);  // not for the window while the box is up
                push_key(window, c.key);
            }
        };
        // inner copies the function before the assignment replaces it; calling on_timer itself
        // here would recurse without end. The first tick asks for a repaint while the box is open,
        // which the check for a paint message relies on.
        on_timer = [&, inner = on_timer](uint32_t id) {
            if (ticks == 0) os_window_invalidate(window);
            inner(id);
        };
        os_set_timer(window, 7, 30);
        // Does not return until the box is answered; the timer above supplies the answer from
        // inside the call.
        os_box_answer a =
            os_message_box(window, "終了してよろしいですか？", "確認", c.buttons, os_box_icon::question, false);
        // Stops the timer before ticks, centre and side go out of scope at the end of this pass,
        // as on_timer still refers to them.
        os_kill_timer(window, 7);
        EXPECT_EQ(a, c.answer);
        EXPECT_GE(ticks, 3);
        EXPECT_NE(centre, client_grey) << "the box lies over the middle of the window";
        EXPECT_EQ(side, client_grey) << "and leaves the rest as the window painted it";
        EXPECT_FALSE(seen_of({OS_MSG_PAINT}).empty());
        EXPECT_TRUE(seen_of({OS_MSG_KEYDOWN, OS_MSG_CHAR}).empty());
    }
}

// A template dialog drawn in the window: the player's keys reach its procedure, not the window.
constexpr os_control_template dialog_controls[] = {
    {1, os_control_kind::button, "OK", 90, 70, 50, 14, OS_CONTROL_DEFAULT},
    {2, os_control_kind::button, "ｷｬﾝｾﾙ", 150, 70, 50, 14},
    {1004, os_control_kind::check, "チェック", 10, 10, 100, 10},
    {1001, os_control_kind::trackbar, "", 10, 30, 150, 15},
};
// Keeps the address of dialog_controls, which has static lifetime; the count is taken from the
// array, so it follows when a control is added.
constexpr os_dialog_template test_dialog = {"TESTDIALOG", "設定", "ＭＳ Ｐゴシック", 9, 209, 85, dialog_controls,
                                            std::size(dialog_controls)};

TEST_F(sdl_imgui_test, a_dialog_is_drawn_over_the_window_and_takes_the_keys) {
    struct key_case {
        SDL_Scancode key;
        int32_t result;
    };
    // Return presses the default button, OK with id 1, and Escape stands for id 2; the id comes
    // back as the result.
    for (const key_case c : {key_case{SDL_SCANCODE_RETURN, 1}, key_case{SDL_SCANCODE_ESCAPE, 2}}) {
        seen.clear();
        int ticks = 0;
        uint32_t centre = 0, side = 0;
        on_timer = [&](uint32_t) {
            // Asks for a paint with the dialog already up, so side shows the window's own painting
            // next to it.
            if (ticks == 0) os_window_invalidate(window);
            if (++ticks == 3) {
                centre = pixel(window, 320, 240);
                side = pixel(window, 5, 240);
                push_key(window, c.key);
            }
        };
        os_set_timer(window, 7, 30);
        auto proc = [](os_dialog& d, os_dialog_event e, int32_t id, int32_t) {
            // The dialog does not close by itself on a button: the procedure has to end it, and
            // the value given here is what os_dialog_run returns.
            if (e == os_dialog_event::command && (id == 1 || id == 2)) os_dialog_end(d, id);
        };
        int32_t result = os_dialog_run(window, test_dialog, proc, nullptr);
        os_kill_timer(window, 7);
        EXPECT_EQ(result, c.result);
        EXPECT_GE(ticks, 3) << "the window keeps its timers";
        EXPECT_NE(centre, client_grey) << "the dialog lies over the middle of the window";
        EXPECT_EQ(side, client_grey);
        EXPECT_TRUE(seen_of({OS_MSG_KEYDOWN, OS_MSG_CHAR}).empty()) << "the window gets no input";
    }
}

TEST_F(sdl_imgui_test, in_full_screen_the_bar_lies_over_the_picture_while_revealed) {
    ASSERT_TRUE(os_window_set_menu(window, bar));
    ASSERT_TRUE(os_fullscreen_enter_desktop(window));
    os_display_mode mode = os_desktop_mode();
    int real_w = 0, real_h = 0;
    SDL_GetWindowSize(sdl_window_handle(window), &real_w, &real_h);
    ASSERT_EQ(real_w, mode.width) << "the desktop's mode maps the client area one to one";
    // Hidden: the client area starts at the display's top, and a click there is the client's.
    os_window_move(window, {0, 0, mode.width, mode.height});
    pump_for(50);
    seen.clear();
    push_click(window, 30, 10);
    pump_for(100);
    ASSERT_EQ(seen_of({OS_MSG_LBUTTONDOWN}).size(), 1u);
    EXPECT_EQ(seen_of({OS_MSG_LBUTTONDOWN})[0].lparam, os_make_point(30, 10));
    EXPECT_TRUE(seen_of({OS_MSG_INITMENU}).empty());
    // Revealed: the window geometry moves the client area down by the bar, which lies above it.
    os_window_move(window, {0, sdl_imgui_bar_height, mode.width, mode.height + sdl_imgui_bar_height});
    pump_for(50);
    seen.clear();
    push_click(window, 30, 10);
    pump_for(150);
    EXPECT_TRUE(seen_of({OS_MSG_LBUTTONDOWN}).empty());
    EXPECT_EQ(seen_of({OS_MSG_INITMENU}).size(), 1u);
    // Closes the popup the click opened, so that full screen is left with no menu open.
    push_key(window, SDL_SCANCODE_ESCAPE);
    pump_for(100);
    EXPECT_EQ(seen_of({OS_MSG_MENUSELECT}).size(), 1u);
    EXPECT_TRUE(os_fullscreen_leave(window));
    pump_for(50);
    // The client area still has the height of the desktop's mode, and the bar's line is added on
    // top of it again.
    EXPECT_EQ(sdl_height(window), mode.height + sdl_imgui_bar_height) << "the room comes back with the window";
}

TEST_F(sdl_imgui_test, the_status_strip_is_the_bottom_line_of_the_client_area_and_the_notice_lies_in_the_middle) {
    ASSERT_TRUE(os_window_set_status_text(window, "ステータス 鴎"));  // a kanji beyond the usual ranges
    pump_for(100);
    EXPECT_EQ(sdl_height(window), 480);
    // The strip takes its room from inside the client area: y 470 is covered, while y 450 just
    // above still shows the window's grey.
    EXPECT_NE(pixel(window, 600, 470), client_grey);
    EXPECT_EQ(pixel(window, 600, 450), client_grey);
    // An empty text removes the strip, and its place has to be repainted by the window.
    ASSERT_TRUE(os_window_set_status_text(window, ""));
    pump_for(100);
    EXPECT_EQ(pixel(window, 600, 470), client_grey) << "painted again once the strip goes";

    os_notice_show(0, "BOOTING BRIVEL...", "フォルダ情報の読み込み中…");
    pump_for(100);
    EXPECT_NE(pixel(window, 320, 240), client_grey);
    os_notice_close();
    pump_for(100);
    EXPECT_EQ(pixel(window, 320, 240), client_grey);
}

// The SDL window with that title, if any (ids are handed out from 1 up).
SDL_Window* window_titled(const char* title) {
    // SDL returns null for an id that names no window, so gaps left by closed windows are skipped.
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id))
            if (std::strcmp(SDL_GetWindowTitle(w), title) == 0) return w;
    return nullptr;
}

// A plain TEST without the fixture, whose SetUp would create the main window this case must begin
// without.
TEST(sdl_imgui_notice, shows_in_a_window_of_its_own_until_the_main_window_exists) {
    ASSERT_EQ(os_window_first(), 0u);
    os_notice_show(0, "BOOTING BRIVEL...", "フォルダ情報の読み込み中…");
    pump_for(50);
    SDL_Window* alone = window_titled("BOOTING BRIVEL...");
    ASSERT_NE(alone, nullptr);
    SDL_Surface* s = SDL_GetWindowSurface(alone);
    ASSERT_NE(s, nullptr);
    Uint32 v = 0;
    // Reads the pixel at x 4 in the middle row, 4 * 4 bytes in. The mask below drops the fourth
    // byte, so only the colour counts as drawn.
    std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + (s->h / 2) * s->pitch + 4 * 4, 4);
    EXPECT_NE(v & 0xFFFFFF, 0u) << "drawn";
    os_notice_close();
    pump_for(50);
    EXPECT_EQ(window_titled("BOOTING BRIVEL..."), nullptr);

    // Once the main window exists the notice is drawn there instead.
    os_notice_show(0, "BOOTING BRIVEL...", "フォルダ情報の読み込み中…");
    pump_for(50);
    // Created while the notice is showing: the notice's own window must go without os_notice_close
    // being called.
    os_window w = os_window_create("main", {0, 0, 320, 240}, 0, record_proc);
    pump_for(50);
    EXPECT_EQ(window_titled("BOOTING BRIVEL..."), nullptr);
    os_notice_close();
    os_window_destroy(w);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Has to come before the backend is installed, since SDL reads this hint when its video part
    // starts; the dummy driver needs no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    std::string error;
    if (!sdl_backend_install(&error)) {
        std::fprintf(stderr, "the sdl backend does not start: %s\n", error.c_str());
        return 1;
    }
    int result = RUN_ALL_TESTS();
    // The backend shuts down after the last test, and the tests' own result stays the exit code.
    os_backend_active()->exiting(0);
    return result;
}
