// The screen: showing the engine's 32-bit pixels in a window, display modes, full screen, the screen
// saver, and the window commands of the window geometry.
//
// The engine decides what goes where (which rectangles, scaled how, where the bars are, which window
// rectangle and display mode); these functions only carry it out.
//
// Pixels. An os_pixels view is rows of 32-bit pixels the engine owns, each pixel blue, green, red and
// an unused fourth byte; row 0 is the top row and `pitch` the byte distance from a row to the next
// (negative for rows that lie bottom-up in memory). Colours of fills are 0x00RRGGBB.
//
// Rectangles are os_rect {left, top, right, bottom} in client coordinates of the window (0, 0 is the
// top-left pixel of the client area); anything outside the client area is cut off.
//
// Two presentation paths:
// - Software. A paint of a window runs between os_present_begin and os_present_end. In between,
//   os_present_blit and os_present_fill draw onto the window's surface, clipped to the paint's update
//   region: the rectangles os_present_invalidate collected since the last paint, or the whole client
//   area when the paint was asked for by anything else (the window was exposed, resized, shown).
//   os_present_end shows what was drawn.
// - Accelerated. One streaming texture of a fixed size, owned by one window: rectangles of pixels are
//   uploaded into it at the same place, and os_accel_present shows the whole texture stretched with
//   linear filtering to a destination rectangle, the rest of the client area black. When the path
//   cannot be opened, reset or presented, it is closed and the call reports false; the engine then uses
//   the software path. Software fills during a paint still reach the window while the path is open.
//
// Full screen belongs to this process: the desktop's own display mode is never changed, so nothing
// that happens to the process (a crash included) can leave the desktop in another mode. Full screen
// "with a mode" shows the window on the whole display as if the display had that mode: the client area
// is laid out in the mode's pixels and the backend scales the picture to the real display, keeping its
// aspect ratio. Only a mode from os_display_modes() is accepted.
//
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/os_window.h"

struct os_pixels {
    const uint8_t* data;  // the top row's first pixel
    std::ptrdiff_t pitch;
    int32_t width, height;
};

// ---- Software path ----

// Adds a rectangle to the window's update region (nullptr: the whole client area) and asks for a paint.
void os_present_invalidate(os_window window, const os_rect* rect);
// Takes the parts of the window's update region that lie wholly inside the rectangle out of it, so a
// paint leaves what covers that rectangle (the movie overlay) alone.
void os_present_validate(os_window window, os_rect rect);
// Starts a paint: takes the update region (the region is empty again afterwards) and returns its
// bounding rectangle, cut to the client area.
os_rect os_present_begin(os_window window);
// Copies the source rectangle to the destination rectangle: pixel for pixel when they have the same
// size, else stretched, each destination pixel taking the source pixel under its top-left corner. The
// source rectangle is cut to the pixels first (the destination keeps its size), so nothing outside them
// is read.
void os_present_blit(os_window window, const os_pixels& source, os_rect source_rect, os_rect destination);
void os_present_fill(os_window window, os_rect rect, uint32_t rgb);
// Ends the paint and shows what it drew.
void os_present_end(os_window window);

// ---- Accelerated path ----

// Opens the path for the window with a black texture of width x height (both at least 1). False when
// it cannot be had (nothing stays open).
bool os_accel_open(os_window window, int32_t width, int32_t height);
// Whether the path is open.
bool os_accel_is_open();
// Makes a new black texture of width x height. False (the path is closed) when that fails.
bool os_accel_reset(int32_t width, int32_t height);
// Copies a rectangle of the pixels into the texture at the same place, cut to both.
void os_accel_upload(const os_pixels& source, os_rect rect);
// Shows the texture stretched to the destination rectangle, black around it. False when the device was
// lost: the path is then closed.
bool os_accel_present(os_rect destination);
void os_accel_close();

// ---- Display modes and full screen ----

struct os_display_mode {
    int32_t width, height;
    int32_t bits;     // bits per pixel: 16, 24 or 32
    int32_t refresh;  // Hz, 0 when the display does not say
    bool operator==(const os_display_mode&) const = default;
};

// The primary display's modes in the order the display lists them; the desktop's mode is one of them.
std::vector<os_display_mode> os_display_modes();
os_display_mode os_desktop_mode();
// Full screen on the primary display in the mode (one of os_display_modes(), else false and nothing
// changes), or in the desktop's own mode.
bool os_fullscreen_enter(os_window window, const os_display_mode& mode);
bool os_fullscreen_enter_desktop(os_window window);
// Back to a normal window (true when it is not in full screen already).
bool os_fullscreen_leave(os_window window);
// The mode the window is shown in while in full screen.
std::optional<os_display_mode> os_fullscreen_mode(os_window window);

// Keeps the screen saver and display blanking away while this process runs (on), or lets them be
// again (off). Other processes are not affected.
void os_screensaver_inhibit(bool on);

// ---- Window commands of the window geometry ----

// Sizes of the window's furniture in pixels: a caption, one line of menu bar, a thin border and a
// sizing frame. A window's rectangle here is its client area and everything else lies outside it, so
// the geometry uses these only for the room it keeps inside the client area (the status bar) and for
// the full-screen menu bar's reveal.
struct os_frame_metrics {
    int32_t caption, menu, border, size_frame;
};
os_frame_metrics os_window_frame_metrics();

// Moves the window as os_window_move does and then, as a move does on a desktop, sends OS_MSG_SIZE
// (OS_SIZE_RESTORED, the new client size) to its procedure when the client size changed.
void os_window_place(os_window window, os_rect rect);
// The smallest and largest client size the user may drag the window to; 0 leaves a bound free.
void os_window_set_size_limits(os_window window, int32_t min_width, int32_t min_height, int32_t max_width,
                               int32_t max_height);
// Out of the maximised or minimised state, back to the normal rectangle.
void os_window_restore(os_window window);
// Keeps the window above other programs' windows while on.
void os_window_set_topmost(os_window window, bool on);

// ---- The movie overlay ----
//
// One movie picture laid over a rectangle of a window's client area, above whatever the window paints:
// it is drawn, stretched to the rectangle, at the end of every paint of that window and whenever it
// gets a new picture or a new place. Outside the client area nothing of it shows (a rectangle far off
// the area parks it). There is at most one overlay; a new window or none replaces it.

struct os_overlay_state {
    os_window window = 0;  // 0: no overlay
    os_rect rect{};
    bool playing = false;  // what the movie says of itself
    int32_t picture_w = 0, picture_h = 0;
};
// Places the overlay (keeping its picture when the window stays the same) and draws it.
void os_overlay_place(os_window window, os_rect rect);
// A new picture (copied) for the overlay, drawn at once.
void os_overlay_picture(const os_pixels& picture);
void os_overlay_set_playing(bool playing);
// No overlay any more; the window is painted anew where it lay.
void os_overlay_remove();
os_overlay_state os_overlay();
