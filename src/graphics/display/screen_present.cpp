// Screen presentation: the state, the conversions, the tile flags, the paint handler and both paths.
#include "graphics/display/screen_present.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "graphics/display/display_internal.h"
#include "graphics/display/window_geometry.h"
#include "graphics/page/page_scale.h"
#include "platform/os_clock.h"
#include "platform/os_input.h"
#include "platform/os_present.h"
#include "platform/os_process.h"

// Shows the screen page in the main window, either through an accelerated texture or through a
// software blit, with a scaled copy in between when a scale applies. Drawing code reports changes
// to invalidate_screen_rect, which flags tiles in screen pixels and invalidates the matching
// window area; the paint handler then uploads or rescales the flagged tiles, clears their flags
// and presents. Both paths share this state. A new scale resets the centre, so a centre is set
// after the scale. When the accelerated path fails, painting continues on the software path.
presentation_state presentation;

namespace {

using tile_flags = std::array<std::array<uint8_t, screen_tile_cols + 1>, screen_tile_rows + 1>;

// After a failure the accelerated path stays closed for the rest of the run.
bool d3d_disabled = false;
// The size the device was last opened or reset with through d3d_present_init; d3d_recreate resets
// to it again, since its own arguments describe the window and the image.
int32_t d3d_texture_w = 0, d3d_texture_h = 0;

constexpr uint32_t black = 0x000000, white = 0xFFFFFF;

// The window-to-screen conversions divide by the scale, so zero, negative, infinite and NaN values
// are turned into 1.0 before they are stored.
double positive_or_one(double v) { return std::isfinite(v) && v > 0.0 ? v : 1.0; }

// The state holds an id rather than a pointer, and the page is looked up at each use; 0 means
// there is none.
page* scaled_page() { return presentation.scaled_page ? page_find(presentation.scaled_page) : nullptr; }

void free_scaled_page() {
    if (page* p = scaled_page()) page_free(p, 1);
    presentation.scaled_page = 0;
}

bool presentable(const page& p) { return p.bits == 32 && p.width > 0 && p.height > 0; }

os_pixels pixels_of(const page& p) { return {page_row(p, 0), page_pitch(p), p.width, p.height}; }

void invalidate_window() { os_present_invalidate(main_window(), nullptr); }

int32_t offset_x() { return presentation.scroll_x + presentation.centre_x; }
int32_t offset_y() { return presentation.scroll_y + presentation.centre_y; }

page_rect whole_screen() { return {0, 0, presentation.screen_w, presentation.screen_h}; }

void invalidate_everything() {
    page_rect all = whole_screen();
    invalidate_screen_rect(&all);
}

// Tile bounds along one axis: n tiles over len pixels, index i (the guard n lies past the end).
int32_t tile_edge(int32_t len, int32_t n, int32_t i) { return int32_t(int64_t(i) * len / n); }

// Edges come from tile_edge, so neighbouring tiles share them and their sizes may differ by one:
// 10 pixels in 4 tiles have edges 0, 2, 5, 7, 10. The clamp makes the guard tile empty: index 4
// runs from 10 to min(12, 10).
page_rect tile_rect(int32_t w, int32_t h, int32_t cols, int32_t rows, int32_t r, int32_t j) {
    int32_t x0 = std::min(tile_edge(w, cols, j), w), x1 = std::min(tile_edge(w, cols, j + 1), w);
    int32_t y0 = std::min(tile_edge(h, rows, r), h), y1 = std::min(tile_edge(h, rows, r + 1), h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The software path after the accelerated one closed: the layout is made again so that a scaled page
// exists where the scale asks for one, the centre kept, and everything painted anew.
void software_fallback() {
    presentation_state& s = presentation;
    // set_presentation_scale zeroes the centre, so it is saved here and put back afterwards.
    int32_t cx = s.centre_x, cy = s.centre_y;
    set_presentation_scale(s.layout_window_w, s.layout_window_h, s.present_w, s.present_h, s.scale_x, s.scale_y);
    set_centre_offset(cx, cy);
    invalidate_window();
}

void paint_accelerated(os_window window) {
    presentation_state& s = presentation;
    os_present_begin(window);
    page* screen = get_screen_page();
    // While a movie plays only the bars are painted. The tile flags stay set, so changes made
    // meanwhile are uploaded by the first paint after it.
    if (presentation_hooks.movie_playing()) {
        present_letterbox_bars(window, offset_x(), offset_y());
    } else {
        if (screen) d3d_upload_tiles(screen_tile_cols, screen_tile_rows, *screen, s.screen_tile_flags);
        // If presenting fails, this call closes the accelerated path, rebuilds the layout for
        // software and invalidates the window, so the picture comes with a later paint.
        d3d_present(offset_x(), offset_y(), s.present_w, s.present_h, s.menu_h);
    }
    os_present_end(window);
}

void paint_software(os_window window) {
    os_present_begin(window);
    if (!get_screen_page()) {
        os_present_fill(window, {0, 0, 9999, 9999}, white);
    } else {
        // The scaled page is brought up to date first, because the stretch below reads from it.
        if (scaled_page()) present_scaled_tiles();
        present_gdi_stretch(window);
        present_letterbox_bars(window, offset_x(), offset_y());
    }
    os_present_end(window);
}

}  // namespace

page* get_screen_page() { return presentation.screen_page ? page_find(presentation.screen_page) : nullptr; }

// Makes p the page that is shown, or none when p is null. The first call also installs the paint
// handler. A first page, or one of another size, resets scale, centre and scroll; a page of the
// same size takes over the existing layout, and nothing is invalidated for it here.
void set_screen_page(page* p) {
    presentation_state& s = presentation;
    bool forced = false;
    if (!s.paint_installed) {
        msg_handler_add(screen_paint_handler);
        s.paint_installed = 1;
        forced = true;
    }
    // Asked before the id is overwritten, as the test below needs to know whether the previous
    // page still existed.
    bool had_page = get_screen_page() != nullptr;
    s.screen_page = p ? p->id : 0;
    // The old screen size stays in the state, but the next page finds no predecessor and so gets a
    // fresh layout even at the same size.
    if (!p) {
        free_scaled_page();
        return;
    }
    if (forced || !had_page || p->width != s.screen_w || p->height != s.screen_h) {
        s.screen_w = p->width;
        s.screen_h = p->height;
        s.centre_x = s.centre_y = s.scroll_x = s.scroll_y = 0;
        s.scale_x = s.scale_y = 1.0;
        s.present_w = s.screen_w;
        s.present_h = s.screen_h;
        invalidate_everything();
        invalidate_window();
        set_presentation_scale(s.screen_w, s.screen_h, s.screen_w, s.screen_h, 1.0, 1.0);
        s.centre_x = s.centre_y = 0;
        invalidate_everything();
    }
}

void screen_page_clear() {
    page* p = get_screen_page();
    if (!p) return;
    // Only the pixels change: no tile is flagged and no repaint is requested here.
    for (int32_t y = 0; y < p->height; ++y) std::memset(page_row(*p, y), 0, std::size_t(p->stride));
}

void clear_screen_page() { set_screen_page(nullptr); }

void reset_view_offset() { set_screen_scroll(0, 0); }

// Rebuilds what depends on the scale: the old scaled page goes first, then the sizes are stored,
// the device is reset if it is open, and a new scaled page is made if the software path needs one.
// The centre ends at zero, so a caller that wants another one calls set_centre_offset afterwards.
void set_presentation_scale(double window_w, double window_h, double present_w, double present_h, double scale_x,
                            double scale_y) {
    presentation_state& s = presentation;
    free_scaled_page();
    s.scale_x = positive_or_one(scale_x);
    s.scale_y = positive_or_one(scale_y);
    s.present_w = display_trunc(present_w);
    s.present_h = display_trunc(present_h);
    s.layout_window_w = display_trunc(window_w);
    s.layout_window_h = display_trunc(window_h);
    // The menu bar's height is taken off because the client area starts below the revealed bar.
    if (d3d_is_active()) d3d_recreate(s.layout_window_w, s.layout_window_h - s.menu_h, s.present_w, s.present_h);
    // A reset that failed closed the accelerated path: the software path needs its scaled page now.
    if (!d3d_is_active() && (s.scale_x != 1.0 || s.scale_y != 1.0) && s.present_w > 0 && s.present_h > 0) {
        // If the page cannot be made the id stays 0, and present_gdi_stretch stretches the screen
        // page directly instead.
        if (page* scaled = page_create32_clear(s.present_w, s.present_h, 1)) s.scaled_page = scaled->id;
    }
    // Invalidated once with the old centre and once with the new, because the centre shifts the
    // window rectangle and both places need repainting.
    invalidate_everything();
    s.centre_x = s.centre_y = 0;
    invalidate_everything();
}

void set_centre_offset(int32_t x, int32_t y) {
    presentation.centre_x = x;
    presentation.centre_y = y;
    invalidate_screen_rect(nullptr);
}

void set_screen_scroll(int32_t x, int32_t y) {
    presentation.scroll_x = x;
    presentation.scroll_y = y;
    invalidate_screen_rect(nullptr);
    // Scrolling moves the picture, so the area it leaves has to be repainted as well as the area
    // it now covers.
    invalidate_window();
}

void set_screen_layout(int32_t centre_x, int32_t centre_y, int32_t present_w, int32_t present_h, double scale_x,
                       double scale_y) {
    presentation_state& s = presentation;
    if (!get_screen_page()) return;
    s.present_w = present_w;
    s.present_h = present_h;
    s.centre_x = centre_x;
    s.centre_y = centre_y;
    s.scroll_x = s.scroll_y = 0;
    invalidate_screen_rect(nullptr);
    invalidate_window();
    set_presentation_scale(double(present_w) + 2.0 * centre_x, double(present_h) + 2.0 * centre_y, present_w, present_h,
                           scale_x, scale_y);
}

void set_half_size_mode(int32_t on) { presentation.half_size = on; }

// With an offset of 100 and a scale of 1.5, screen column 10 becomes window column 115, and
// window_to_screen_x turns 115 back into 10.
int32_t screen_to_window_x(int32_t x) { return display_trunc(double(offset_x()) + x * presentation.scale_x); }

int32_t screen_to_window_y(int32_t y) {
    // The image is lifted by the revealed bar's height: offset 100, menu_h 20 and scale 1.5 put
    // screen row 10 at window row 95.
    return display_trunc(double(offset_y()) - presentation.menu_h + y * presentation.scale_y);
}

// The result is cut toward zero, so with offset 100 and scale 1.5 window column 99 also gives
// screen column 0, not -1.
int32_t window_to_screen_x(int32_t x) { return display_trunc((double(x) - offset_x()) / presentation.scale_x); }

int32_t window_to_screen_y(int32_t y) {
    return display_trunc((double(presentation.menu_h) - offset_y() + y) / presentation.scale_y);
}

// The tested area is the image plus an equal margin on both sides, both ends included: a width of
// 800 with an offset of 112 accepts columns 0 to 1024. The sums are made in 64 bits so that they
// cannot overflow.
int32_t window_point_inside(int32_t x, int32_t y) {
    const presentation_state& s = presentation;
    return x >= 0 && y >= 0 && int64_t(x) <= int64_t(s.present_w) + 2 * int64_t(offset_x()) &&
                   int64_t(y) <= int64_t(s.present_h) + 2 * int64_t(offset_y())
               ? 1
               : 0;
}

page_rect screen_visible_rect() {
    const presentation_state& s = presentation;
    page_rect r{0, 0, s.screen_w, s.screen_h};
    // Only a negative offset cuts anything off: -50 on a 640-wide screen gives x 50 and width 590.
    if (int32_t o = offset_x(); o < 0) {
        r.x = -o;
        r.w = s.screen_w + o;
    }
    if (int32_t o = offset_y(); o < 0) {
        r.y = -o;
        r.h = s.screen_h + o;
    }
    return r;
}

void screen_tiles_flag(int32_t w, int32_t h, page_rect r, tile_flags& flags) {
    int64_t x = r.x, y = r.y, right = int64_t(r.x) + r.w, bottom = int64_t(r.y) + r.h;
    for (int32_t row = 0; row <= screen_tile_rows; ++row) {
        // The far end counts as touched: with 10 pixels in 4 tiles, a span from 0 to 5 also flags
        // the tile that starts at 5. A span reaching the end of the page flags the guard tile,
        // which is why the loops include it.
        if (!(y < tile_edge(h, screen_tile_rows, row + 1) && tile_edge(h, screen_tile_rows, row) <= bottom)) continue;
        for (int32_t col = 0; col <= screen_tile_cols; ++col)
            if (x < tile_edge(w, screen_tile_cols, col + 1) && tile_edge(w, screen_tile_cols, col) <= right)
                flags[std::size_t(row)][std::size_t(col)] = 1;
    }
}

page_rect screen_tile_rect(int32_t w, int32_t h, int32_t r, int32_t j) {
    return tile_rect(w, h, screen_tile_cols, screen_tile_rows, r, j);
}

// Records a change given in screen pixels, or the whole screen for null, and asks for a repaint of
// the window area it covers. Without a screen page it does nothing.
void invalidate_screen_rect(const page_rect* rect) {
    presentation_state& s = presentation;
    if (!get_screen_page()) return;
    page_rect r = rect ? *rect : whole_screen();
    bool scaled = scaled_page() != nullptr;
    os_rect wr;
    // At one to one the blit reads the screen page itself, so the exact rectangle is enough and no
    // tile is flagged.
    if (!d3d_is_active() && !scaled && s.present_w == s.screen_w && s.present_h == s.screen_h) {
        wr = {r.x, r.y, int32_t(int64_t(r.x) + r.w), int32_t(int64_t(r.y) + r.h)};
    } else {
        double sx = s.scale_x, sy = s.scale_y;
        if (!d3d_is_active() && !scaled) {
            // The screen page itself is stretched to the presented size.
            sx = s.screen_w > 0 ? double(s.present_w) / s.screen_w : 1.0;
            sy = s.screen_h > 0 ? double(s.present_h) / s.screen_h : 1.0;
        }
        // Tiles are flagged only for the paths that keep a copy of the screen, a texture or a
        // scaled page, and so must be told which parts of it are out of date.
        if (d3d_is_active() || scaled) screen_tiles_flag(s.screen_w, s.screen_h, r, s.screen_tile_flags);
        int32_t x = display_trunc(r.x * sx), y = display_trunc(r.y * sy);
        // The margin makes up for the cut fractions: x 11 and width 21 at scale 1.5 truly cover
        // 16.5 to 48, and the result runs from 15 to 49.
        wr = {x - 1, y - 1, x + 2 + display_trunc(r.w * sx), y + 2 + display_trunc(r.h * sy)};
    }
    // The same shift as in the presenting functions; if the two differed, the repainted area would
    // miss the image.
    int32_t dx = offset_x(), dy = offset_y() - s.menu_h;
    wr = {wr.left + dx, wr.top + dy, wr.right + dx, wr.bottom + dy};
    os_present_invalidate(main_window(), &wr);
}

// Regaining the focus repaints the whole window, and paint messages are taken only for the main
// window. The return value is 0 in every case.
int screen_paint_handler(os_window window, uint32_t msg, uintptr_t, intptr_t) {
    if (msg == OS_MSG_SETFOCUS) {
        invalidate_window();
    } else if (msg == OS_MSG_PAINT && window == main_window()) {
        presentation_hooks.movie_window_validate();
        if (d3d_is_active())
            paint_accelerated(window);
        else
            paint_software(window);
    }
    return 0;
}

// Brings the scaled page up to date by redrawing only the flagged tiles. Each flag is cleared
// after its copy, so a second call without new changes copies nothing.
void present_scaled_tiles() {
    presentation_state& s = presentation;
    page* screen = get_screen_page();
    page* scaled = scaled_page();
    if (!screen || !scaled) return;
    // These are rounded-down sizes, so a tile may be one pixel larger than tw or th. The filter
    // branch's margin covers that pixel: with 10 pixels in 4 tiles, tile 1 spans 2 to 5 and its
    // source spans 0 to 6.
    const int32_t w = s.screen_w, h = s.screen_h, tw = w / screen_tile_cols, th = h / screen_tile_rows;
    for (int32_t r = 0; r < screen_tile_rows; ++r) {
        for (int32_t j = 0; j < screen_tile_cols; ++j) {
            uint8_t& flag = s.screen_tile_flags[std::size_t(r)][std::size_t(j)];
            if (!flag) continue;
            int32_t x = tile_edge(w, screen_tile_cols, j), y = tile_edge(h, screen_tile_rows, r);
            if (!s.half_size) {
                // Two pixels more on every side, so the filter at the tile's edges sees its neighbours.
                page_rect src{x - 2, y - 2, tw + 4, th + 4};
                page_rect dst{display_trunc(src.x * s.scale_x), display_trunc(src.y * s.scale_y),
                              display_trunc(src.w * s.scale_x), display_trunc(src.h * s.scale_y)};
                HQGrpModifyCopy(*screen, src, *scaled, dst, s.scale_x, s.scale_y);
            } else {
                // Presented pixel (u, v) is the mean of screen pixels (2u, 2v) .. (2u + 1, 2v + 1) and
                // belongs to the tile that holds 2u + 1 and 2v + 1, so neighbouring tiles meet exactly
                // even where an edge falls on an odd pixel. A change to either pixel of the pair flags
                // that tile: a rect touching a tile's first pixel flags the tile.
                page_rect t = tile_rect(w, h, screen_tile_cols, screen_tile_rows, r, j);
                // A tile from 5 to 8 gives u0 2 and u1 4, so it reads pixels 4 to 7; the tile
                // before it ends at 5 and stops at u1 2, leaving neither gap nor overlap.
                int32_t u0 = t.x / 2, u1 = (t.x + t.w) / 2, v0 = t.y / 2, v1 = (t.y + t.h) / 2;
                page_rect src{2 * u0, 2 * v0, 2 * (u1 - u0), 2 * (v1 - v0)};
                page_half_copy(*screen, src, *scaled, {u0, v0, u1 - u0, v1 - v0});
            }
            flag = 0;
        }
    }
    // The guard tiles hold no pixels; only their flags are left to clear.
    for (auto& row : s.screen_tile_flags) row[screen_tile_cols] = 0;
    s.screen_tile_flags[screen_tile_rows].fill(0);
}

void present_gdi_stretch(os_window window) {
    const presentation_state& s = presentation;
    page* screen = get_screen_page();
    if (!screen) return;
    // The scaled page wins when there is one. The destination is the presented size in both cases,
    // so the screen page gets stretched only when the sizes differ.
    page* source = scaled_page() ? scaled_page() : screen;
    if (!presentable(*source)) return;
    int32_t x = offset_x(), y = offset_y() - s.menu_h;
    os_present_blit(window, pixels_of(*source), {0, 0, source->width, source->height},
                    {x, y, x + s.present_w, y + s.present_h});
}

// The left and right bars take the full height, and the other two fill the space between them. An
// 800 x 600 image at x 112, y 0 without a menu gives columns 0 to 112, columns 912 onward, an
// empty top bar and rows 600 onward; 9999 stands for the far edge.
std::array<os_rect, 4> letterbox_bar_rects(int32_t x, int32_t y, int32_t pw, int32_t ph, int32_t menu_h) {
    return {{{0, 0, x, 9999}, {x + pw, 0, 9999, 9999}, {x, 0, x + pw, y - menu_h}, {x, y + ph - menu_h, x + pw, 9999}}};
}

void present_letterbox_bars(os_window window, int32_t x, int32_t y) {
    const presentation_state& s = presentation;
    for (const os_rect& r : letterbox_bar_rects(x, y, s.present_w, s.present_h, s.menu_h))
        os_present_fill(window, r, black);
}

// Opens the accelerated path, or resets it to a new texture size when it is already open. Returns
// 0 on success and 1 on failure; after a failure later calls return 1 at once.
int32_t d3d_present_init(int32_t w, int32_t h) {
    presentation_state& s = presentation;
    if (d3d_disabled) return 1;
    bool ok = os_accel_is_open() ? os_accel_reset(w, h) : os_accel_open(main_window(), w, h);
    if (!ok) {
        d3d_release();
        return 1;
    }
    d3d_texture_w = w;
    d3d_texture_h = h;
    // A later call only resets the device, so the display-change handler and the exit function are
    // registered once.
    if (!s.d3d_handlers_installed) {
        msg_handler_add(d3d_display_change_handler);
        os_at_exit(d3d_release);
        s.d3d_handlers_installed = 1;
    }
    // The texture replaces the scaled page.
    free_scaled_page();
    // Flags every tile so that the next paint fills the texture. Before a screen page exists this
    // does nothing, and set_screen_page flags them when the first page arrives.
    invalidate_screen_rect(nullptr);
    invalidate_window();
    return 0;
}

void d3d_upload_tiles(int32_t cols, int32_t rows, const page& p, tile_flags& flags) {
    // The flag arrays have one guard entry beyond the tile counts, so the clamp keeps index cols
    // and index rows inside them.
    cols = std::clamp(cols, 1, screen_tile_cols);
    rows = std::clamp(rows, 1, screen_tile_rows);
    bool can_upload = d3d_is_active() && presentable(p);
    os_pixels px = can_upload ? pixels_of(p) : os_pixels{};
    for (int32_t r = 0; r <= rows; ++r) {
        int32_t run_start = -1;
        // The extra step to cols + 1 is never flagged, so it closes a run that reaches the end of
        // the row. Tiles 2, 3 and 4 flagged become one upload when j is 5.
        for (int32_t j = 0; j <= cols + 1; ++j) {
            bool flagged = j <= cols && flags[std::size_t(r)][std::size_t(j)];
            if (flagged && run_start < 0) run_start = j;
            if (flagged || run_start < 0) continue;
            // Tiles run_start .. j - 1 are flagged: one rectangle.
            page_rect first = tile_rect(p.width, p.height, cols, rows, r, run_start);
            page_rect last = tile_rect(p.width, p.height, cols, rows, r, j - 1);
            if (can_upload && last.x + last.w > first.x && first.h > 0)
                os_accel_upload(px, {first.x, first.y, last.x + last.w, first.y + first.h});
            // Flags are cleared even when nothing could be uploaded. Runs made only of guard tiles
            // have no area and are skipped by the test above.
            for (int32_t k = run_start; k < j; ++k) flags[std::size_t(r)][std::size_t(k)] = 0;
            run_start = -1;
        }
    }
}

void d3d_present(int32_t x, int32_t y, int32_t w, int32_t h, int32_t menu_h) {
    if (!d3d_is_active()) return;
    // The image sits menu_h higher while the full-screen menu bar is revealed, as on the software path.
    if (!os_accel_present({x, y - menu_h, x + w, y - menu_h + h})) {
        d3d_release();
        software_fallback();
    }
}

void d3d_recreate(int32_t window_w, int32_t window_h, int32_t present_w, int32_t present_h) {
    presentation_state& s = presentation;
    if (!d3d_is_active() || window_w <= 0 || window_h <= 0) return;
    // Kept so that d3d_display_change_handler can repeat the call with the same sizes.
    s.d3d_window_w = window_w;
    s.d3d_window_h = window_h;
    s.d3d_present_w = present_w;
    s.d3d_present_h = present_h;
    // The release on failure leaves the path closed; set_presentation_scale checks for that right
    // after this call and makes its scaled page.
    if (!os_accel_reset(d3d_texture_w, d3d_texture_h)) {
        d3d_release();
        return;
    }
    // All tiles are flagged again so that the texture is filled anew after the reset.
    invalidate_screen_rect(nullptr);
    invalidate_window();
}

void d3d_release() {
    // Whatever closes the path closes it for the rest of the run.
    d3d_disabled = true;
    os_accel_close();
}

int d3d_display_change_handler(os_window, uint32_t msg, uintptr_t, intptr_t) {
    const presentation_state& s = presentation;
    if (msg == OS_MSG_DISPLAYCHANGE && d3d_is_active())
        d3d_recreate(s.d3d_window_w, s.d3d_window_h, s.d3d_present_w, s.d3d_present_h);
    return 0;
}

int32_t d3d_is_active() { return os_accel_is_open() ? 1 : 0; }

// Switching either way hides the bar and takes its height out of the offsets; the window is not
// laid out again here.
void menu_autohide_set(int32_t on) {
    presentation.menu_autohide = on;
    presentation.menu_shown = 0;
    presentation.menu_h = 0;
}

int32_t menu_autohide_enabled() { return presentation.menu_autohide; }

void menu_bar_height_set(int32_t h) {
    // A height of zero or less is ignored and the last usable one stays.
    if (h > 0) presentation.menu_bar_height = h;
}

int32_t menu_bar_is_shown() { return presentation.menu_shown; }

void menu_bar_show(int32_t show) {
    presentation_state& s = presentation;
    // Leaving when nothing changes spares a window move on each mouse step that repeats the
    // present state.
    if (!s.menu_autohide || (show != 0) == (s.menu_shown != 0)) return;
    s.menu_shown = show ? 1 : 0;
    // The height is stored before the window is moved, so code reached from that call already sees
    // the new value.
    s.menu_h = show ? s.menu_bar_height : 0;
    window_move_to_state();
}

void menu_autohide_track(int32_t, int32_t y) {
    const presentation_state& s = presentation;
    if (!s.menu_autohide) return;
    // The two limits differ so that the bar does not flicker: with a height of 20 it appears at
    // rows 0 to 3, goes from row 21 on, and in between stays as it is.
    if (!s.menu_shown && y <= 3)
        menu_bar_show(1);
    else if (s.menu_shown && y > s.menu_bar_height)
        menu_bar_show(0);
}

namespace {

// The rest rule's memory: the last cursor position seen, in screen pixels, and when it last moved.
struct menu_rest_state {
    bool known = false;
    int x = 0, y = 0;
    uint32_t moved_at = 0;
};
menu_rest_state menu_rest;

}  // namespace

void fullscreen_menu_step() {
    if (!is_fullscreen()) return;
    const int32_t rule = env_disablefsmenumouse();
    // Rule 0 shows the bar as soon as the cursor nears the top, rule 2 only after it has rested
    // there; other values switch both off.
    if (rule != 0 && rule != 2) return;
    int x, y;
    if (!os_mouse_position(&x, &y)) return;
    // The client area starts below the revealed bar, so the screen row is the client row plus its
    // height.
    const int screen_y = y + presentation.menu_h;
    if (rule == 0) {
        menu_autohide_track(x, screen_y);
        return;
    }
    // The difference of two unsigned times stays right when the clock wraps: 500 minus 4294966796
    // is 1000.
    const uint32_t now = os_time_ms();
    // The screen row is compared, not the client row, so the shift caused by revealing the bar is
    // not taken for a mouse movement. A real movement restarts the one-second wait.
    if (!menu_rest.known || menu_rest.x != x || menu_rest.y != screen_y) menu_rest = {true, x, screen_y, now};
    if (!presentation.menu_shown && y == 0 && now - menu_rest.moved_at >= 1000)
        menu_bar_show(1);
    else if (presentation.menu_shown && y > 10)
        menu_bar_show(0);
}

presentation_hook_table presentation_hooks = presentation_hooks_fallbacks;

void presentation_hooks_reset() { presentation_hooks = presentation_hooks_fallbacks; }

// Returns the state, the cursor memory and the texture size to their first values and lets the
// accelerated path be opened again. The hook table is left alone; presentation_hooks_reset does
// that part.
void presentation_reset() {
    os_accel_close();
    presentation = {};
    menu_rest = {};
    d3d_disabled = false;
    d3d_texture_w = d3d_texture_h = 0;
}
