// Screen presentation: the screen page shown in the main window's client area, scaled by the
// presentation scale, placed by the centring and scroll offsets, surrounded by black bars and shifted
// up by the full-screen menu bar while that bar is revealed.
//
// Two paths present it, both redrawing only the tiles flagged in screen_tile_flags:
// - the software path ("GDI"): with a scale other than 1 the flagged tiles are rescaled into a scaled
//   page of the presented size (bilinear, or exact halving in half-size mode), and the scaled page (or
//   the screen page itself at scale 1) is copied to the window within the update region;
// - the accelerated path (the d3d_ operations, a renderer of the platform): the flagged tiles are
//   uploaded into one texture of the screen size, which is stretched with linear filtering to the
//   presented rectangle. A path that cannot be opened, reset or presented is closed for the rest of the
//   run and the software path takes over without a message.
//
// The tiles divide the screen page into 16 x 9: tile (r, j) spans x from j * W / 16 to (j + 1) * W / 16
// and y from r * H / 9 to (r + 1) * H / 9. Row 9 and column 16 are guard tiles; with these bounds they
// lie past the page's edge and hold no pixels, so every pixel of the page belongs to exactly one
// ordinary tile, and the flags, the rescaling and the upload agree about it.
//
// Coordinates: window coordinates are those of the client area; screen coordinates those of the
// screen page. The conversions below are what input, hit areas and movie windows use.
//
// Main thread only.
#pragma once
#include <array>
#include <cstdint>

#include "core/hook_table.h"

#include "graphics/page/page.h"
#include "platform/os_window.h"

constexpr int screen_tile_cols = 16, screen_tile_rows = 9;

struct presentation_state {
    uint32_t screen_page = 0;  // page id, 0 before the first set_screen_page
    uint32_t scaled_page = 0;  // 32-bit page of the presented size (software path, scale not 1)
    int32_t screen_w = 800, screen_h = 600;
    int32_t present_w = 800, present_h = 600;
    double scale_x = 1.0, scale_y = 1.0;
    int32_t centre_x = 0, centre_y = 0;
    int32_t scroll_x = 0, scroll_y = 0;
    int32_t half_size = 0;
    int32_t menu_autohide = 0;  // 1 while in full screen
    int32_t menu_shown = 0;
    int32_t menu_h = 0;  // the upward shift of the image: menu_bar_height while revealed
    int32_t menu_bar_height = 0;
    // 1 = present this tile again; [row][column], guards included.
    std::array<std::array<uint8_t, screen_tile_cols + 1>, screen_tile_rows + 1> screen_tile_flags{};
    int32_t paint_installed = 0;
    // The accelerated path: the last sizes passed to d3d_recreate, and whether its handlers are set up.
    int32_t d3d_window_w = 0, d3d_window_h = 0, d3d_present_w = 0, d3d_present_h = 0;
    int32_t d3d_handlers_installed = 0;
    // The window size of the last set_presentation_scale, to rebuild the scaled page after a loss.
    int32_t layout_window_w = 0, layout_window_h = 0;
};
extern presentation_state presentation;

// The screen page, or nullptr.
page* get_screen_page();
// Makes the page (or none) the screen page. The first call adds the paint handler to the message
// handler chain. A page of another size than the last resets scale, centre and scroll to a plain 1:1
// presentation; none frees the scaled page.
void set_screen_page(page* p);
// Every byte of the screen page's pixels := 0.
void screen_page_clear();
// The screen page becomes none (the page layer's exit action runs this before it frees every page).
void clear_screen_page();
// The scroll offset back to 0, 0 (the script-state reset).
void reset_view_offset();

// Frees the scaled page, takes the scale and the presented size, and (software path, scale not 1)
// makes a cleared scaled page of that size; the accelerated path is reset to the window size instead.
// Then everything is flagged and the centre goes back to 0. A scale that is not a positive finite
// number counts as 1.
void set_presentation_scale(double window_w, double window_h, double present_w, double present_h, double scale_x,
                            double scale_y);
void set_centre_offset(int32_t x, int32_t y);
void set_screen_scroll(int32_t x, int32_t y);
// With a screen page: presented size and centre as given, scroll 0, then set_presentation_scale with
// the window size present + 2 x centre, which puts the centre back to 0. The scales are multipliers.
void set_screen_layout(int32_t centre_x, int32_t centre_y, int32_t present_w, int32_t present_h, double scale_x,
                       double scale_y);
void set_half_size_mode(int32_t on);

int32_t screen_to_window_x(int32_t x);
int32_t screen_to_window_y(int32_t y);
int32_t window_to_screen_x(int32_t x);
int32_t window_to_screen_y(int32_t y);
// 1 when the window point lies within the presented image and its centring margins.
int32_t window_point_inside(int32_t x, int32_t y);
// The part of the screen page not pushed off the left or top edge of the window.
page_rect screen_visible_rect();

// Flags the tiles a rectangle of the screen page touches (nullptr: all of it) and invalidates the
// matching window rectangle. Nothing without a screen page. The frame compositor calls this with
// every rectangle it redrew.
void invalidate_screen_rect(const page_rect* rect);
// The tiles a rectangle touches, as invalidate_screen_rect flags them (touching an edge counts).
void screen_tiles_flag(int32_t screen_w, int32_t screen_h, page_rect rect,
                       std::array<std::array<uint8_t, screen_tile_cols + 1>, screen_tile_rows + 1>& flags);
// The pixels of tile (r, j) of a screen of w x h, cut to the screen (guard tiles are empty).
page_rect screen_tile_rect(int32_t w, int32_t h, int32_t r, int32_t j);

// A member of the main window's message handler chain: presents on paint, repaints everything when
// the window gets the focus. Returns 0 for every message.
int screen_paint_handler(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Rescales the flagged tiles into the scaled page and clears their flags.
void present_scaled_tiles();
// The software path's copy: the scaled page (or the screen page) to the presented rectangle.
void present_gdi_stretch(os_window window);
// The four black bars around the image whose top-left is (x, y) before the menu shift.
void present_letterbox_bars(os_window window, int32_t x, int32_t y);
// The rectangles present_letterbox_bars fills: left, right, top, bottom.
std::array<os_rect, 4> letterbox_bar_rects(int32_t x, int32_t y, int32_t present_w, int32_t present_h, int32_t menu_h);

// The accelerated path. d3d_present_init: 0 ready, 1 not usable (the software path is used).
int32_t d3d_present_init(int32_t w, int32_t h);
// Uploads the flagged tiles of rows 0 .. rows and columns 0 .. cols (guards included) and clears their
// flags; horizontally adjacent flagged tiles go up as one rectangle.
void d3d_upload_tiles(int32_t cols, int32_t rows, const page& p,
                      std::array<std::array<uint8_t, screen_tile_cols + 1>, screen_tile_rows + 1>& flags);
void d3d_present(int32_t x, int32_t y, int32_t w, int32_t h, int32_t menu_h);
void d3d_recreate(int32_t window_w, int32_t window_h, int32_t present_w, int32_t present_h);
void d3d_release();
int d3d_display_change_handler(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
int32_t d3d_is_active();

// The full-screen menu bar's auto-hide.
void menu_autohide_set(int32_t on);
int32_t menu_autohide_enabled();
void menu_bar_height_set(int32_t h);
int32_t menu_bar_is_shown();
// The mouse position on the screen: reveals the bar at the top 4 rows, hides it below the bar.
void menu_autohide_track(int32_t x, int32_t y);
void menu_bar_show(int32_t show);
// The main loop's full-screen menu-bar step, once per due frame (only in full screen), by
// DISABLEFSMENUMOUSE: 0 hands the cursor's screen position to menu_autohide_track; 2 reveals the
// hidden bar once the cursor has rested for 1000 ms on client row 0 and hides the shown bar once the
// cursor is more than 10 rows down; other values do nothing.
void fullscreen_menu_step();

// What presentation asks of movies (the shape: core/hook_table.h).
struct presentation_hook_table {
    // Takes the movie windows' rectangles out of the update region. Fallback: nothing.
    void (*movie_window_validate)();
    // A window movie or an MCI movie is playing: the accelerated path then draws only the bars.
    // Fallback: false.
    bool (*movie_playing)();
};
inline constexpr presentation_hook_table presentation_hooks_fallbacks = {
    .movie_window_validate = hook_nothing<void>,
    .movie_playing = hook_nothing<bool>,
};
inline constexpr std::array presentation_hooks_members = {"movie_window_validate", "movie_playing"};
static_assert(hook_members_match<presentation_hook_table>(presentation_hooks_members));
extern presentation_hook_table presentation_hooks;
void presentation_hooks_reset();

// Forgets the state (the paint handler stays in the chain it was added to). Test hook.
void presentation_reset();
