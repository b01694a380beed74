// Window geometry: sizes and rectangles, the layouts, the full-screen switch and the window handler.
#include "graphics/display/window_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/config/registry.h"
#include "core/diag/desktop.h"
#include "core/diag/main_window.h"
#include "core/vm/main_loop.h"
#include "graphics/display/display_internal.h"
#include "graphics/display/display_modes.h"
#include "graphics/display/screen_present.h"
#include "platform/os_clock.h"
#include "platform/os_init.h"
#include "platform/os_keys.h"
#include "platform/os_menu.h"
#include "platform/os_present.h"
#include "platform/os_system.h"

// Keeps the main window's size, the image's place in it and the full-screen state, all in the one
// shared window_geometry. window_set_client_size stores the logical size and the display mode to
// use, window_rects_compute derives the windowed and full-screen rectangles, and
// window_move_to_state puts the window on one of them. The SIZE messages that follow reach
// window_geometry_handler, which goes through client_layout to hand scale, presented size and
// centre to the presentation. fullscreen_apply makes the actual switch between window and full
// screen; with relayout_pending set it only places the window again.
window_geometry_state window_geometry;

namespace {

constexpr uint32_t toggle_debounce_ms = 1000;

bool window_has_menu() { return os_window_menu(main_window()) != 0; }

// A left edge of -9999 marks a rectangle not yet computed; window_rects_compute overwrites it with
// the frame's real position.
bool window_rect_known() { return window_geometry.window_rect.left != -9999; }

void ime_off() { window_geometry_hooks.ime_off(); }

void movies_reposition() { window_geometry_hooks.movie_window_reposition(); }

// The display full screen uses: fs_w x fs_h, or the desktop's size while fs_w says the desktop's mode.
int32_t display_w() {
    int w = 0, h = 0;
    if (window_geometry.fs_w >= 1) return window_geometry.fs_w;
    os_screen_size(&w, &h);
    return w;
}

int32_t display_h() {
    int w = 0, h = 0;
    // fs_h counts only together with a valid fs_w, so the desktop's width never goes with the
    // height of another mode.
    if (window_geometry.fs_w >= 1 && window_geometry.fs_h >= 1) return window_geometry.fs_h;
    os_screen_size(&w, &h);
    return h;
}

// The full-screen menu bar: the caption, and the menu line when the window has a menu.
int32_t menu_bar_height_now() {
    os_frame_metrics m = os_window_frame_metrics();
    return window_has_menu() ? m.menu + m.caption : m.caption;
}

void apply_layout(double ww, double wh, int32_t pw, int32_t ph, double sx, double sy, int32_t cx, int32_t cy) {
    window_geometry.centre_x = cx;
    window_geometry.centre_y = cy;
    set_presentation_scale(ww, wh, pw, ph, sx, sy);
    // Must come after set_presentation_scale, which puts the centre back to 0.
    set_centre_offset(cx, cy);
}

// The size the windowed frame may have when asked for w x h: with a fixed client area always the
// windowed rectangle's size; with a free one, a size near it snaps to it.
void size_rule(int32_t& w, int32_t& h) {
    const window_geometry_state& g = window_geometry;
    if (!window_rect_known()) return;
    int32_t rw = g.window_rect.width(), rh = g.window_rect.height();
    if (!g.free_client_area) {
        w = rw;
        h = rh;
        return;
    }
    // Guards the divisions below against an empty rectangle.
    if (rw <= 0 || rh <= 0) return;
    double fx = double(w) / rw, fy = double(h) / rh;
    // For a windowed rectangle of 800 x 600, widths from 792 to 896 together with heights from 552
    // to 672 snap to it. Both axes must be in range; otherwise the size asked for stands.
    if (fx >= 0.99 && fx <= 1.12 && fy >= 0.92 && fy <= 1.12) {
        w = rw;
        h = rh;
    }
}

void set_windowed_size_limits() {
    const window_geometry_state& g = window_geometry;
    int sw = 0, sh = 0;
    os_screen_size(&sw, &sh);
    // The minimum follows half of the first client size: 800 x 600 gives 400 + 16 by 300 + 50, so
    // 416 x 350, and never less than 320 x 240.
    int32_t min_w = std::max(g.min_base_x + 16, 320), min_h = std::max(g.min_base_y + 50, 240);
    // The maximum leaves 100 pixels beyond the windowed rectangle, so an image larger than the
    // desktop can still have its full window.
    int32_t max_w = std::max(sw, g.window_rect.width() + 100), max_h = std::max(sh, g.window_rect.height() + 100);
    os_window_set_size_limits(main_window(), min_w, min_h, max_w, max_h);
}

// A restored SIZE of the windowed frame: lays the client area out.
void windowed_size(int32_t w, int32_t h) {
    const window_geometry_state& g = window_geometry;
    int32_t ch = h - g.status_h;
    if (g.free_client_area && g.logical_w > 0 && g.logical_h > 0) {
        // The smaller ratio keeps the whole image visible. 800 x 600 in 1200 x 750 gives min(1.5,
        // 1.25) = 1.25, an image of 1000 x 750 with 100 pixels free at each side.
        double s = std::min(double(w) / g.logical_w, double(ch) / g.logical_h);
        client_layout(w, ch, g.logical_w, g.logical_h, s, s);
    } else {
        client_layout(w, ch, g.logical_w, g.logical_h, 1.0, 1.0);
    }
}

void fullscreen_size(int32_t w, int32_t h) {
    const window_geometry_state& g = window_geometry;
    if (g.logical_w < 1 || g.logical_h < 1) return;
    // The full-screen rectangles reach status_h below the display. Taking the strip off twice
    // removes that overhang and then the strip's own room: a height of 1100 with a strip of 20
    // leaves 1060.
    int32_t ch = h - 2 * g.status_h;
    double s = std::min(double(w) / g.logical_w, double(ch) / g.logical_h);
    client_layout(w, ch, g.logical_w, g.logical_h, s, s);
}

// Another program changed the display mode: the window is a window again.
void display_changed() {
    window_geometry_state& g = window_geometry;
    ime_off();
    os_fullscreen_leave(main_window());
    // Cleared before the messages are pumped, because the SIZE handling chooses the windowed or
    // the full-screen layout by this flag.
    g.fullscreen = 0;
    menu_autohide_set(0);
    windows_restore();
    pump_messages();
}

}  // namespace

// Takes w x h as the new logical, client and fitted size. A positive flag also sets the status
// strip and computes the rectangles at once; with 0 or less the strip's setting stays and the
// caller has to follow up, as front_page_set does with window_relayout.
void window_set_client_size(int32_t w, int32_t h, int32_t flag) {
    window_geometry_state& g = window_geometry;
    os_window win = main_window();
    // Only the first size sets the base of the minimum window size; later pages leave it alone.
    if (g.min_base_x == -1) {
        g.min_base_x = w / 2;
        g.min_base_y = h / 2;
    }
    os_frame_metrics m = os_window_frame_metrics();
    if (flag > 0) g.status_flag = flag;
    g.status_h = g.status_flag ? m.menu + m.border : 0;
    int cw = 0, ch = 0;
    os_window_client_size(win, &cw, &ch);
    int32_t frame_extra = os_window_rect(win).height() - ch;
    // What the frame has beyond the caption, two borders and one menu line, as when the menu wraps
    // onto a second line. With caption 23, border 4 and menu 20, a frame of 71 leaves 20 and one
    // of 51 leaves 0; the clamp allows one extra line at most.
    g.menu_extra = std::clamp(frame_extra - m.caption - 2 * m.size_frame - (window_has_menu() ? m.menu : 0), 0, m.menu);
    menu_bar_height_set(menu_bar_height_now());
    g.logical_w = g.client_w = g.fit_w = w;
    g.logical_h = g.client_h = g.fit_h = h;
    g.pick_w = fullscreen_width_pick(w, h);
    g.pick_h = fullscreen_height_pick(w, h);
    g.fs_w = g.pick_w;
    g.fs_h = g.pick_h;
    if (flag > 0) window_rects_compute();
    pump_messages();
    os_present_invalidate(win, nullptr);
    pump_messages();
}

void window_rects_compute() {
    window_geometry_state& g = window_geometry;
    os_window win = main_window();
    int32_t dw = display_w(), dh = display_h();
    // The flag keeps repeated calls from adding the handler to the chain more than once.
    if (!g.handler_installed) {
        msg_handler_add(window_geometry_handler);
        g.handler_installed = 1;
    }
    os_frame_metrics m = os_window_frame_metrics();
    os_rect frame = os_window_rect(win);
    // Keeps the frame's present top-left and takes the size from the client area, status strip and
    // extra menu line. A frame at (100, 50) with a client of 800 x 600, a strip of 21 and no extra
    // line gives right 900 and bottom 671.
    g.window_rect = {frame.left, frame.top, frame.left + g.client_w,
                     frame.top + g.status_h + g.menu_extra + g.client_h};
    // While the bar is hidden the window starts menu_extra above the display's top edge; while it
    // is shown, below the caption and menu. The bottom is the same in both, so revealing the bar
    // changes the window's height as well as its top.
    g.fs_rect_hidden = {0, -g.menu_extra, dw, g.status_h + dh};
    int32_t t = window_has_menu() ? m.menu + m.caption : m.caption;
    g.fs_rect_shown = {0, t, dw, g.status_h + dh};
    // Skipped in full screen, where window_move_to_state has replaced the windowed limits.
    if (!g.fullscreen) set_windowed_size_limits();
}

void window_relayout() {
    // Set first so that fullscreen_apply neither returns early for an unchanged state nor switches
    // modes; it clears the flag and only moves the window. The rectangles must be computed before
    // that move, which uses them.
    window_geometry.relayout_pending = 1;
    window_refresh_client();
    window_rects_compute();
    fullscreen_apply(window_geometry.fullscreen);
    window_move_to_state();
}

void window_refresh_client() {
    const window_geometry_state& g = window_geometry;
    os_window win = main_window();
    // A minimised window has no useful client size, and full screen is laid out by the move to its
    // own rectangle.
    if (g.fullscreen || os_window_is_minimised(win)) return;
    int cw = 0, ch = 0;
    os_window_client_size(win, &cw, &ch);
    if (d3d_is_active()) {
        if (g.logical_w < 1 || g.logical_h < 1) return;
        double s = std::min(double(cw) / g.logical_w, double(ch - g.status_h) / g.logical_h);
        client_layout(cw, ch - g.status_h, g.logical_w, g.logical_h, s, s);
    } else {
        // What a move to the same rectangle makes the desktop send: the client area laid out again.
        os_send_message(win, OS_MSG_SIZE, OS_SIZE_RESTORED, os_make_point(cw, ch));
    }
}

void window_move_to_state() {
    const window_geometry_state& g = window_geometry;
    os_window win = main_window();
    os_rect before = os_window_rect(win), target;
    if (!g.fullscreen) {
        int32_t w = before.width(), h = before.height();
        // The top-left corner stays; only the size is corrected, and before the first
        // window_rects_compute not even that.
        size_rule(w, h);
        if (window_rect_known()) set_windowed_size_limits();
        target = {before.left, before.top, before.left + w, before.top + h};
    } else {
        // The windowed limits are replaced before the move, since the full-screen rectangle need
        // not obey them.
        os_window_set_size_limits(win, 0, 0, 0, 0);
        target = menu_bar_is_shown() ? g.fs_rect_shown : g.fs_rect_hidden;
    }
    os_window_place(win, target);
    // A move that keeps the size sends no SIZE, but the mode may have changed: lay out all the same.
    if (target.width() == before.width() && target.height() == before.height())
        os_send_message(win, OS_MSG_SIZE, OS_SIZE_RESTORED, os_make_point(target.width(), target.height()));
    os_present_invalidate(win, nullptr);
}

// Turns the available area ww x wh and the logical size lw x lh into presented size, scale and
// centre. The first case that fits decides: minimised, accelerated path, half-size mode, plain
// window, then full screen by scale mode. The caller's sx and sy are not used in the minimised
// case or in the last one.
void client_layout(double ww, double wh, double lw, double lh, double sx, double sy) {
    window_geometry_state& g = window_geometry;
    // Written as a negated comparison so that a NaN is turned away too, not just sizes below 1.
    if (!(lw >= 1.0) || !(lh >= 1.0)) return;
    const int32_t ilw = display_trunc(lw), ilh = display_trunc(lh);
    if (os_window_is_minimised(main_window())) {
        g.fit_w = ilw;
        g.fit_h = ilh;
        half_size_update(-1);
        // The client area says nothing while minimised, so the image is centred on the display's
        // size at scale 1 until the next real layout.
        apply_layout(ww, wh, ilw, ilh, 1.0, 1.0, (display_w() - ilw) / 2, (display_h() - ilh) / 2);
        return;
    }
    if (d3d_is_active()) {
        // One scale for both axes keeps the proportions. 800 x 600 in 1600 x 900 comes in with 1.5
        // and gives 1200 x 900, centred at x 200, y 0.
        double s = std::min(sx, sy);
        int32_t pw = display_trunc(lw * s), ph = display_trunc(lh * s);
        apply_layout(ww, wh, pw, ph, s, s, display_trunc((ww - pw) / 2), display_trunc((wh - ph) / 2));
        return;
    }
    if (g.shrink_mode == 2 && (!g.fullscreen || g.scale_mode == 2)) {
        // Only full or exactly half size is possible here. An 800 x 600 image in a 700 x 600 area
        // needs 0.875, so it drops to 400 x 300 with margins of 150 on each side.
        double f = sx < 1.0 || sy < 1.0 ? 0.5 : 1.0;
        g.fit_w = display_trunc(lw * f);
        g.fit_h = display_trunc(lh * f);
        half_size_update(-1);
        apply_layout(ww, wh, g.fit_w, g.fit_h, f, f, display_trunc((ww - g.fit_w) / 2),
                     display_trunc((wh - g.fit_h) / 2));
        return;
    }
    if (!g.fullscreen) {
        double s = std::min(sx, sy);
        int32_t pw = display_trunc(lw * s), ph = display_trunc(lh * s);
        // The argument -1 keeps the shrink mode and only works out the half-size flag again, as
        // the full-screen state may have changed since.
        half_size_update(-1);
        apply_layout(ww, wh, pw, ph, s, s, display_trunc((ww - pw) / 2), display_trunc((wh - ph) / 2));
        return;
    }
    // Full screen on the software path: the display's size decides. With the desktop's mode (fs_w -1)
    // the image is fitted to the desktop's size.
    const int32_t dw = display_w(), dh = display_h();
    // These return the stored picks when they are nonzero; a pick below 1 falls back to the
    // display's size on the next line.
    int32_t pick_w = fullscreen_width_pick(ilw, ilh), pick_h = fullscreen_height_pick(ilw, ilh);
    double big_w = pick_w >= 1 ? pick_w : dw, big_h = pick_h >= 1 ? pick_h : dh;
    double ry = big_h / lh, s = std::min(big_w / lw, ry);
    // An image wider than the mode is always fitted. fs_w of -1 is below every logical width, so
    // the desktop's own mode takes this way whatever scale_mode says.
    int32_t mode = g.fs_w < ilw ? 1 : g.scale_mode;
    // An unknown scale mode leaves the previous layout in place.
    if (mode < 0 || mode > 4) return;
    // In the stretching modes 2 to 4 the presented height is the fitted height, so the scaled page holds
    // exactly the stretched image, centred on the display.
    switch (mode) {
        case 0:
            g.fit_w = ilw;
            g.fit_h = ilh;
            half_size_update(-1);
            apply_layout(ww, wh, g.fit_w, g.fit_h, 1.0, 1.0, (dw - g.fit_w) / 2, (dh - g.fit_h) / 2);
            break;
        // Fits with the proportions kept: 800 x 600 on 1280 x 720 takes min(1.6, 1.2) = 1.2,
        // giving 960 x 720 with 160 pixels at the left.
        case 1:
            g.fit_w = display_trunc(lw * s);
            g.fit_h = display_trunc(lh * s);
            half_size_update(-1);
            apply_layout(ww, wh, g.fit_w, g.fit_h, s, s, (dw - g.fit_w) / 2, (dh - g.fit_h) / 2);
            break;
        // Stretches the height alone by a fixed factor, whatever the display's height: 800 x 600
        // becomes 800 x 720.
        case 2: {
            double f = ilw == 1024 ? 1.3 : 1.2;
            g.fit_w = ilw;
            g.fit_h = display_trunc(lh * f);
            half_size_update(-1);
            apply_layout(ww, wh, g.fit_w, g.fit_h, 1.0, f, (dw - ilw) / 2, (dh - g.fit_h) / 2);
            break;
        }
        // Here the height is stretched to fill the mode: 600 lines on a height of 720 use ry =
        // 1.2.
        case 3:
        case 4:
            g.fit_w = ilw;
            g.fit_h = display_trunc(lh * ry);
            half_size_update(-1);
            apply_layout(ww, wh, g.fit_w, g.fit_h, mode == 3 ? 1.0 : 1.05, ry, mode == 3 ? (dw - ilw) / 2 : 0,
                         (dh - g.fit_h) / 2);
            break;
    }
}

// Stores a new shrink mode unless given -1, then sets the half-size flag. In full screen it needs
// scale mode 0 and an image no wider than fs_w, so it is off in the desktop's mode, where fs_w is
// -1.
void half_size_update(int32_t shrink_mode) {
    window_geometry_state& g = window_geometry;
    if (shrink_mode != -1) g.shrink_mode = shrink_mode;
    bool half = g.shrink_mode == 2 && (!g.fullscreen || (g.logical_w <= g.fs_w && g.scale_mode == 0));
    set_half_size_mode(half ? 1 : 0);
}

void fullscreen_toggle(int32_t on) {
    window_geometry_state& g = window_geometry;
    uint32_t now = os_time_ms();
    // The unsigned difference read as signed survives the clock's wrap: from 0xFFFFFF00 to
    // 0x00000100 it is 512 ms. A request within a second of the last accepted one is dropped, not
    // delayed, and does not restart the wait.
    int64_t since = std::llabs(int64_t(int32_t(now - g.last_toggle)));
    if (since < toggle_debounce_ms) return;
    g.last_toggle = now;
    if (on) fullscreen_hook_enter();
    else fullscreen_hook_leave();
}

void fullscreen_toggle_now(int32_t on) {
    window_geometry_state& g = window_geometry;
    // The pumped messages below can ask for another switch; the busy flag drops such a nested
    // request.
    if (g.toggle_busy) return;
    g.toggle_busy = 1;
    window_rects_compute();
    pump_messages();
    fullscreen_apply(on);
    pump_messages();
    g.toggle_busy = 0;
}

void fullscreen_apply(int32_t on) {
    window_geometry_state& g = window_geometry;
    os_window win = main_window();
    if (on) {
        if (g.fullscreen && !g.relayout_pending) return;
        // Full screen stays on top; leaving it puts back the player's TOPMOST choice.
        os_window_set_topmost(win, true);
        if (!g.relayout_pending) fullscreen_enter();
    } else {
        if (!g.fullscreen && !g.relayout_pending) return;
        topmost_set(-1);
        if (!g.relayout_pending) {
            g.saved_rect = os_window_rect(win);
            if (!os_fullscreen_leave(win)) fullscreen_leave_restore();
            ime_off();
            // The flag has to be down before window_move_to_state at the end, which picks the
            // windowed size or the full-screen rectangle by it.
            g.fullscreen = 0;
            menu_autohide_set(0);
            windows_restore();
            pump_messages();
        }
    }
    // Cleared before the move, so a relayout request serves for one call only.
    g.relayout_pending = 0;
    window_move_to_state();
    pump_messages();
}

void fullscreen_enter() {
    window_geometry_state& g = window_geometry;
    os_window win = main_window();
    // The position and the window snapshot must be taken before the switch, which moves the
    // window; leaving full screen relies on both.
    g.saved_rect = os_window_rect(win);
    windows_snapshot();
    ime_off();
    // When no mode could be opened, the window returns to its saved rectangle and the state stays
    // windowed; fullscreen is set only after a successful switch.
    if (display_switch_fullscreen() != 0) {
        os_window_place(win, g.window_rect);
        fullscreen_leave_restore();
        return;
    }
    g.fullscreen = 1;
    menu_autohide_set(1);
}

void fullscreen_leave_restore() {
    window_geometry_state& g = window_geometry;
    g.fullscreen = 0;
    menu_autohide_set(0);
    os_window_place(main_window(), g.saved_rect);
    os_present_invalidate(main_window(), nullptr);
}

// Returns 0 once full screen is open and 1 when every attempt failed.
int32_t display_switch_fullscreen() {
    const window_geometry_state& g = window_geometry;
    os_window win = main_window();
    if (g.fs_w == -1) {
        // Full screen keeps the desktop's own mode.
        os_fullscreen_enter_desktop(win);
        return 0;
    }
    std::vector<os_display_mode> modes = os_display_modes();
    for (const display_mode_request& r :
         display_switch_attempts(g.pick_w, g.pick_h, g.fs_w, g.fs_h, g.fs_bits, g.fs_refresh)) {
        // The attempts are tried in the order given. One without a matching mode, or whose mode
        // does not open, passes on to the next.
        std::optional<os_display_mode> m = match_display_mode(modes, r);
        if (m && os_fullscreen_enter(win, *m)) return 0;
    }
    return 1;
}

int32_t fullscreen_height_pick(int32_t lw, int32_t lh) {
    window_geometry_state& g = window_geometry;
    // A nonzero pick, searched or set by hand, is kept even when the logical size changes. Setting
    // it to 0 makes the next call search again.
    if (g.pick_h != 0) return g.pick_h;
    std::vector<os_display_mode> modes = os_display_modes();
    display_mode_pick p = pick_display_mode(modes, lw, lh, g.aspect_pref, g.fallback_class);
    g.mode_found = p.found ? 1 : 0;
    g.pick_h = p.height;
    return g.pick_h;
}

int32_t fullscreen_width_pick(int32_t lw, int32_t lh) {
    window_geometry_state& g = window_geometry;
    // Follows the same rule as the height. With both picks at 0 and the same arguments, the two
    // searches run on the same input and so describe one mode.
    if (g.pick_w != 0) return g.pick_w;
    std::vector<os_display_mode> modes = os_display_modes();
    display_mode_pick p = pick_display_mode(modes, lw, lh, g.aspect_pref, g.fallback_class);
    g.mode_found = p.found ? 1 : 0;
    g.pick_w = p.width;
    return g.pick_w;
}

// Returns 0 even for messages it acts on, so the rest of the chain sees them too; the suspend
// query is the exception.
int window_geometry_handler(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    window_geometry_state& g = window_geometry;
    if (window != main_window()) return 0;
    switch (msg) {
        case OS_MSG_SIZE:
            if (wparam == OS_SIZE_MAXIMISED) {
                // Maximising stands for the full-screen switch, so the window is first restored
                // and never stays maximised.
                os_window_restore(window);
                fullscreen_toggle(g.fullscreen ? 0 : 1);
            } else if (wparam == OS_SIZE_MINIMISED) {
                if (g.fullscreen) fullscreen_toggle(0);
            } else if (!g.fullscreen) {
                int32_t w = os_point_x(lparam), h = os_point_y(lparam);
                int32_t rw = w, rh = h;
                size_rule(rw, rh);
                // size_rule gives its own result back unchanged, so a following SIZE with that
                // size goes on to windowed_size instead of moving the window again.
                if (rw != w || rh != h) {
                    // The size the rules allow; its own SIZE lays the client area out.
                    os_rect r = os_window_rect(window);
                    os_window_place(window, {r.left, r.top, r.left + rw, r.top + rh});
                } else {
                    windowed_size(w, h);
                }
            } else {
                fullscreen_size(os_point_x(lparam), os_point_y(lparam));
            }
            movies_reposition();
            return 0;
        case OS_MSG_MOVE: movies_reposition(); return 0;
        case OS_MSG_KEYDOWN:
            if (wparam == uintptr_t(g.fs_key)) fullscreen_toggle(g.fullscreen ? 0 : 1);
            return 0;
        case OS_MSG_SYSKEYDOWN:
            // Return as a system key is Alt+Enter, which works besides the configurable key.
            if (wparam == OS_VK_RETURN) fullscreen_toggle(g.fullscreen ? 0 : 1);
            return 0;
        case OS_MSG_DISPLAYCHANGE:
            if (g.fullscreen) display_changed();
            return 0;
        case OS_MSG_SYSCOMMAND:
            // Windows uses the low four bits of the command itself, so they are masked off before
            // the comparison.
            if (g.fullscreen && (wparam & 0xFFF0) == sc_keymenu) menu_bar_show(1);
            return 0;
        case msg_menuselect:
            // A high word of 0xFFFF with a null menu handle is how Windows reports that the menu
            // was closed.
            if (g.fullscreen && ((wparam >> 16) & 0xFFFF) == 0xFFFF && lparam == 0) menu_bar_show(0);
            return 0;
        case msg_powerbroadcast:
            if (g.fullscreen && wparam == pbt_query_suspend) {
                fullscreen_toggle(0);
                // The result 1 agrees to the suspend after asking to leave full screen.
                msg_handler_result(1);
                return 1;
            }
            return 0;
        default: return 0;
    }
}

void menu_bar_height_update() {
    int sw = 0, sh = 0;
    os_screen_size(&sw, &sh);
    // Leaves the height as it was when the screen size is unknown or the client area is at least
    // as tall as the screen.
    if (sh > 0 && window_geometry.client_h < sh) menu_bar_height_set(menu_bar_height_now());
}

void window_place_initial() {
    const window_geometry_state& g = window_geometry;
    const os_rect& wr = g.window_rect;
    // Keeps the corner at least 32 pixels in from the left and top of the desktop.
    int32_t left = std::max(wr.left, 32), top = std::max(wr.top, 32);
    os_window_place(main_window(), {left, top, left + wr.width() - g.client_w / 2, top + wr.height() - g.client_h / 2});
}

int32_t is_fullscreen() { return window_geometry.fullscreen; }
bool fullscreen_active() { return window_geometry.fullscreen != 0; }

void window_shrink_apply(int32_t mode) {
    half_size_update(mode);
    window_relayout();
}

void fullscreen_hook_enter() { screen_mode_switch(1); }
void fullscreen_hook_leave() { screen_mode_switch(0); }

void fullscreen_leave_before_dialog() {
    // A call from another thread does nothing, as the window state belongs to the main thread.
    if (os_is_main_thread()) fullscreen_hook_leave();
}

int32_t window_client_width() {
    int w = 0, h = 0;
    os_window_client_size(main_window(), &w, &h);
    return w;
}

int32_t window_client_height() {
    int w = 0, h = 0;
    os_window_client_size(main_window(), &w, &h);
    // The status strip is not part of the image area. A client height of 0 therefore gives a
    // negative result, so callers should not take it as a size unchecked.
    return h - window_geometry.status_h;
}

void set_fullscreen_key(int32_t key) { window_geometry.fs_key = key; }
void set_fullscreen_scale_mode(int32_t mode) { window_geometry.scale_mode = mode; }

void set_free_client_area(int32_t v) {
    window_geometry.free_client_area = v;
    // The same value serves as the shrink mode: 2 allows free sizing and selects halving, while -1
    // would leave the shrink mode unchanged. Nothing is laid out until the next SIZE or relayout.
    half_size_update(v);
}

void set_fullscreen_refresh(int32_t refresh, int32_t bits) {
    window_geometry.fs_refresh = refresh;
    window_geometry.fs_bits = bits;
}

// Takes effect when window_set_client_size next copies the pick into fs_w; 0 asks for a new
// search.
void set_fullscreen_width(int32_t w) { window_geometry.pick_w = w; }
void set_fullscreen_height(int32_t h) { window_geometry.pick_h = h; }
void set_fullscreen_fallback(int32_t fallback_class) { window_geometry.fallback_class = fallback_class; }
void set_aspect_preference(int32_t pref) { window_geometry.aspect_pref = pref; }

window_geometry_hook_table window_geometry_hooks = window_geometry_hooks_fallbacks;

void window_geometry_hooks_reset() { window_geometry_hooks = window_geometry_hooks_fallbacks; }

void window_geometry_reset() { window_geometry = {}; }
