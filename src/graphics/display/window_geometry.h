// Window geometry: the main window's size and place, the switch between the window and full screen
// (with a display mode when needed), how the logical screen is scaled and centred in each mode, and a
// member of the message handler chain that keeps the window in shape.
//
// A window's rectangle on this platform is its client area (the frame belongs to the desktop), so the
// frame rectangles below are client rectangles: the windowed rectangle holds the logical screen plus
// the status-bar allowance, and the full-screen rectangles cover the display, the "shown" one moved
// down by the menu bar's height so that the bar has room above the image, which is drawn that much
// higher (screen_present.h), so it keeps its place on the display.
//
// Window messages that the desktop sends while a window is dragged arrive here as their results: a
// SIZE after the size changed (the size rules then move the window to the size they allow), SIZE with
// OS_SIZE_MAXIMISED or OS_SIZE_MINIMISED for the maximise and minimise buttons. The size limits are
// handed to the platform whenever the windowed rectangle is known.
//
// Main thread only; toggle_busy guards against re-entry through the messages pumped during a switch.
#pragma once
#include <cstdint>

#include "core/hook_table.h"
#include "platform/os_window.h"

// Messages of the menus and the power manager, with the numbers the handlers are written against.
constexpr uint32_t msg_menuselect = 0x011F;
constexpr uint32_t msg_powerbroadcast = 0x0218;
constexpr uintptr_t sc_keymenu = 0xF100;         // SYSCOMMAND: the menu opened from the keyboard
constexpr uintptr_t pbt_query_suspend = 0x0000;  // POWERBROADCAST: may the machine suspend?

struct window_geometry_state {
    int32_t logical_w = 0, logical_h = 0;
    int32_t client_w = 0, client_h = 0;
    int32_t fit_w = 0, fit_h = 0;
    int32_t fs_w = 0, fs_h = 0;      // the display size for full screen; fs_w -1: the desktop's mode
    int32_t pick_w = 0, pick_h = 0;  // chosen full-screen size, 0 = not chosen
    int32_t fs_refresh = 0, fs_bits = 0;
    int32_t fs_key = 115;  // F4
    int32_t min_base_x = -1, min_base_y = -1;
    os_rect window_rect{-9999, -9999, 0, 0};
    os_rect fs_rect_shown{}, fs_rect_hidden{}, saved_rect{};
    int32_t fullscreen = 0;
    int32_t status_flag = 0, status_h = 0;
    int32_t menu_extra = 0;
    int32_t shrink_mode = 0;
    int32_t free_client_area = 0;
    int32_t scale_mode = 0;
    int32_t aspect_pref = 0;
    int32_t fallback_class = 0;
    int32_t centre_x = 0, centre_y = 0;
    int32_t mode_found = 0;
    int32_t relayout_pending = 0;
    int32_t toggle_busy = 0;
    uint32_t last_toggle = 0;
    int32_t handler_installed = 0;
};
extern window_geometry_state window_geometry;

// The logical size and the status-bar allowance (flag > 0 sets it; 0 and -1 keep it); picks the
// full-screen size; with flag > 0 computes the rectangles.
void window_set_client_size(int32_t w, int32_t h, int32_t flag);
void window_rects_compute();
void window_relayout();
void window_refresh_client();
// Places the window as its mode asks: windowed at its own rectangle under the size rules, full screen
// at the full-screen rectangle with the menu bar shown or hidden.
void window_move_to_state();
// Scale and centre for a window of ww x wh showing a logical screen of lw x lh, handed to the
// presentation.
void client_layout(double ww, double wh, double lw, double lh, double sx, double sy);
void half_size_update(int32_t shrink_mode);
// The debounced switch (keys, maximise, minimise, suspend) goes through the screen-mode switch
// (fullscreen_hook_enter and fullscreen_hook_leave); fullscreen_toggle_now switches at once.
void fullscreen_toggle(int32_t on);
void fullscreen_toggle_now(int32_t on);
void fullscreen_apply(int32_t on);
void fullscreen_enter();
void fullscreen_leave_restore();
// 0 on success.
int32_t display_switch_fullscreen();
int32_t fullscreen_height_pick(int32_t lw, int32_t lh);
int32_t fullscreen_width_pick(int32_t lw, int32_t lh);
int window_geometry_handler(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
void menu_bar_height_update();
void window_place_initial();
int32_t is_fullscreen();
bool fullscreen_active();
// The window's shrink mode 0 ... 2 (2: a window smaller than the logical screen shows it at exactly
// half size), then the window laid out again.
void window_shrink_apply(int32_t mode);
// The full-screen module's enter and leave hooks and the message boxes' before-dialog step: the
// screen-mode switch to full screen or to the window, which under IGNORESCREENMODE asks the scripts.
void fullscreen_hook_enter();
void fullscreen_hook_leave();
// The before-dialog step: fullscreen_hook_leave on the main thread. A box another thread asks for
// (the streaming thread's) leaves the window alone, which belongs to the main thread.
void fullscreen_leave_before_dialog();
int32_t window_client_width();
int32_t window_client_height();

void set_fullscreen_key(int32_t key);
void set_fullscreen_scale_mode(int32_t mode);
void set_free_client_area(int32_t v);
void set_fullscreen_refresh(int32_t refresh, int32_t bits);
void set_fullscreen_width(int32_t w);
void set_fullscreen_height(int32_t h);
void set_fullscreen_fallback(int32_t fallback_class);
void set_aspect_preference(int32_t pref);

// What the geometry asks of later subsystems (the shape: core/hook_table.h).
struct window_geometry_hook_table {
    // Switches the input method off (input). Fallback: nothing.
    void (*ime_off)();
    // Places the movie windows again after a move or size change (movie). Fallback: nothing.
    void (*movie_window_reposition)();
};
inline constexpr window_geometry_hook_table window_geometry_hooks_fallbacks = {
    .ime_off = hook_nothing<void>,
    .movie_window_reposition = hook_nothing<void>,
};
inline constexpr std::array window_geometry_hooks_members = {"ime_off", "movie_window_reposition"};
static_assert(hook_members_match<window_geometry_hook_table>(window_geometry_hooks_members));
extern window_geometry_hook_table window_geometry_hooks;
void window_geometry_hooks_reset();

// Forgets the state (the handler stays in the chain it was added to). Test hook.
void window_geometry_reset();
