// The screen, common to both backends: update regions, cutting rectangles to what exists, the checks
// of display modes against the list, and the state of the accelerated path and of full screen. The
// backend's part (os_present_backend.h) carries out what is left.
#include "platform/os_present.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "platform/os_present_backend.h"

namespace {

// Beyond this many rectangles an update region becomes their bounding rectangle.
constexpr std::size_t region_max_rects = 16;

// With all set, rects is empty and further rectangles are ignored, since the whole client area is
// already due.
struct update_region {
    bool all = false;
    std::vector<os_rect> rects;
};

// The one paint in progress; window is 0 between paints. The clip can be empty while window is
// set, and draws into that window then do nothing.
struct paint_state {
    os_window window = 0;
    std::vector<os_rect> clip;
};

struct accel_state {
    bool open = false;
    os_window window = 0;
    int32_t width = 0, height = 0;
};

// Window 0 means that nothing is in full screen, and mode then has no meaning.
struct fullscreen_state {
    os_window window = 0;
    os_display_mode mode{};
};

const os_present_backend* backend = nullptr;
std::map<os_window, update_region> regions;
paint_state paint;
accel_state accel;
fullscreen_state fullscreen;

// The movie overlay: its place and a copy of its picture.
struct overlay_record {
    os_overlay_state state;
    // Rows lie top-down without gaps, picture_w * 4 bytes each, whatever the pitch of the source
    // was. Empty until the first picture arrives.
    std::vector<uint8_t> pixels;
};
overlay_record overlay;

bool empty(const os_rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that do not meet give an inverted result, so callers test it with empty() before
// using it.
os_rect intersect(const os_rect& a, const os_rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

os_rect bounds(const os_rect& a, const os_rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

os_rect client_rect(os_window window) {
    int w = 0, h = 0;
    os_window_client_size(window, &w, &h);
    return {0, 0, w, h};
}

// The clip of a draw: the paint's region while this window paints, else the whole client area.
std::vector<os_rect> clip_for(os_window window) {
    if (paint.window == window) return paint.clip;
    os_rect c = client_rect(window);
    if (empty(c)) return {};
    return {c};
}

// Cuts a source rectangle to the pixels and moves the destination's edges by the same share.
bool cut_source(const os_pixels& px, os_rect& src, os_rect& dst) {
    if (empty(src) || empty(dst) || !px.data) return false;
    // 64-bit, so that an edge offset times a destination size cannot overflow in the products
    // below.
    int64_t sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
    os_rect cut = intersect(src, {0, 0, px.width, px.height});
    if (empty(cut)) return false;
    // Keeps the scale when part of the source is missing. With a source from -10 to 90, pixels 80
    // wide and a destination from 0 to 200, the cut is 0 to 80; the left edge moves by 10 * 200 /
    // 100 to 20 and the right edge by the same amount to 180, so 80 pixels still cover 160. It
    // needs the uncut src, which is replaced only afterwards.
    dst = {int32_t(dst.left + (cut.left - src.left) * dw / sw), int32_t(dst.top + (cut.top - src.top) * dh / sh),
           int32_t(dst.right - (src.right - cut.right) * dw / sw),
           int32_t(dst.bottom - (src.bottom - cut.bottom) * dh / sh)};
    src = cut;
    return !empty(dst);
}

}  // namespace

void os_present_install(const os_present_backend* b) {
    backend = b;
    regions.clear();
    paint = {};
    accel = {};
    fullscreen = {};
    overlay = {};
}

void os_present_invalidate(os_window window, const os_rect* rect) {
    if (!os_window_exists(window)) return;
    update_region& region = regions[window];
    if (!rect) {
        region.all = true;
        region.rects.clear();
    } else if (!region.all && !empty(*rect)) {
        region.rects.push_back(*rect);
        // The 17th rectangle folds the list into one bounding rectangle, and collecting goes on
        // from there. The paint may then cover more than was asked for, but it covers every
        // rectangle asked for.
        if (region.rects.size() > region_max_rects) {
            os_rect b = region.rects.front();
            for (const os_rect& r : region.rects) b = bounds(b, r);
            region.rects.assign(1, b);
        }
    }
    os_window_invalidate(window);
}

void os_present_validate(os_window window, os_rect rect) {
    auto it = regions.find(window);
    // A region for the whole client area has no single rectangles to take out, so it stays as it
    // is.
    if (it == regions.end() || it->second.all) return;
    // A rectangle that sticks out is kept whole, not trimmed: validating {0, 0, 100, 100} drops
    // {10, 10, 50, 50} but keeps all of {90, 90, 120, 120}.
    std::erase_if(it->second.rects, [&](const os_rect& r) {
        return r.left >= rect.left && r.top >= rect.top && r.right <= rect.right && r.bottom <= rect.bottom;
    });
    // Nothing left to paint: the paint that was asked for finds an empty region and draws nothing.
    if (it->second.rects.empty()) it->second.rects.push_back({0, 0, 0, 0});
}

os_rect os_present_begin(os_window window) {
    paint = {window, {}};
    os_rect client = client_rect(window);
    auto it = regions.find(window);
    // A paint nobody asked for through os_present_invalidate (exposed, resized, shown) covers everything.
    bool all = it == regions.end() || it->second.all || it->second.rects.empty();
    if (all) {
        if (!empty(client)) paint.clip.push_back(client);
    } else {
        // Cut to the client area as it is now, which may have changed since the rectangles were
        // collected. The empty rectangle that os_present_validate leaves behind drops out here, so
        // the clip ends up empty.
        for (const os_rect& r : it->second.rects) {
            os_rect c = intersect(r, client);
            if (!empty(c)) paint.clip.push_back(c);
        }
    }
    // Taken out before anything is drawn, so an invalidate made during the paint starts a new
    // region for the next paint instead of being lost.
    if (it != regions.end()) regions.erase(it);
    // An empty clip skips paint_begin here and paint_end in os_present_end alike, so the backend
    // does not see one without the other for that reason.
    if (backend && !paint.clip.empty()) backend->paint_begin(window);
    if (paint.clip.empty()) return {0, 0, 0, 0};
    os_rect b = paint.clip.front();
    for (const os_rect& r : paint.clip) b = bounds(b, r);
    return b;
}

void os_present_blit(os_window window, const os_pixels& source, os_rect source_rect, os_rect destination) {
    if (!backend || !os_window_exists(window) || !cut_source(source, source_rect, destination)) return;
    // A copy, so cutting it to the destination leaves the paint's own clip whole for the next
    // draw. The backend still gets the full destination beside it, because the scale follows from
    // the two full rectangles and not from the clip.
    std::vector<os_rect> clip = clip_for(window);
    std::erase_if(clip, [&](os_rect& c) { return empty(c = intersect(c, destination)); });
    if (!clip.empty()) backend->blit(window, source, source_rect, destination, clip);
}

void os_present_fill(os_window window, os_rect rect, uint32_t rgb) {
    if (!backend || !os_window_exists(window) || empty(rect)) return;
    std::vector<os_rect> clip = clip_for(window);
    std::erase_if(clip, [&](os_rect& c) { return empty(c = intersect(c, rect)); });
    if (!clip.empty()) backend->fill(window, rect, rgb & 0xFFFFFF, clip);
}

namespace {

// Empty when the overlay belongs to another window, has no picture yet or is parked outside the
// client area. A result that is not empty therefore also means that there are pixels to draw.
os_rect overlay_visible(os_window window) {
    if (overlay.state.window != window || overlay.pixels.empty()) return {0, 0, 0, 0};
    return intersect(overlay.state.rect, client_rect(window));
}

// Needs a backend and a picture: callers check the first and learn the second from
// overlay_visible. The destination is the overlay's full rectangle, so a partly hidden overlay
// keeps its scale and only the clip shrinks.
void overlay_blit(os_window window, std::span<const os_rect> clip) {
    const os_overlay_state& o = overlay.state;
    os_pixels px{overlay.pixels.data(), std::ptrdiff_t(o.picture_w) * 4, o.picture_w, o.picture_h};
    backend->blit(window, px, {0, 0, o.picture_w, o.picture_h}, o.rect, clip);
}

// Draws the overlay outside a paint and shows it.
void overlay_draw() {
    os_window window = overlay.state.window;
    // While this window paints, nothing is drawn here; os_present_end lays the overlay, with its
    // latest picture and place, over the finished paint.
    if (!backend || !os_window_exists(window) || paint.window == window) return;
    os_rect visible = overlay_visible(window);
    if (empty(visible)) return;
    const std::array<os_rect, 1> clip = {visible};
    // A begin and end pair of its own, which touches neither the paint state nor the collected
    // region, so a paint already asked for still happens in full.
    backend->paint_begin(window);
    overlay_blit(window, clip);
    backend->paint_end(window, clip);
}

}  // namespace

void os_present_end(os_window window) {
    // An end for a window that is not painting is ignored and leaves another window's paint
    // running.
    if (paint.window != window) return;
    if (backend && os_window_exists(window)) {
        // The overlay again over what this paint drew under it.
        os_rect visible = overlay_visible(window);
        std::vector<os_rect> under;
        for (const os_rect& c : paint.clip)
            if (os_rect i = intersect(c, visible); !empty(i)) under.push_back(i);
        // Must come before paint_end, which shows the result, so that the overlay is part of what
        // appears. Only its overlaps with the clip are drawn again.
        if (!under.empty()) overlay_blit(window, under);
        if (!paint.clip.empty()) backend->paint_end(window, paint.clip);
    }
    // Cleared even when the window was destroyed during the paint; otherwise clip_for would go on
    // using the old clip for that handle.
    paint = {};
}

void os_overlay_place(os_window window, os_rect rect) {
    // Moving to another window drops the picture and the playing flag. With window 0 that is all
    // that happens: the overlay is gone and, unlike in os_overlay_remove, no paint is asked for.
    if (overlay.state.window != window) overlay = {};
    if (window == 0) return;
    overlay.state.window = window;
    overlay.state.rect = rect;
    overlay_draw();
}

void os_overlay_picture(const os_pixels& picture) {
    // A picture that comes before the overlay has a window is dropped, not kept for later.
    if (overlay.state.window == 0 || !picture.data || picture.width < 1 || picture.height < 1) return;
    os_overlay_state& o = overlay.state;
    o.picture_w = picture.width;
    o.picture_h = picture.height;
    overlay.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height) * 4);
    // Copied row by row because the pitch may be wider than a row or negative. With a pitch of
    // -2560, row 1 is read 2560 bytes below data, while the copy always runs top-down.
    for (int32_t y = 0; y < picture.height; ++y)
        std::memcpy(overlay.pixels.data() + std::size_t(y) * std::size_t(picture.width) * 4,
                    picture.data + std::ptrdiff_t(y) * picture.pitch, std::size_t(picture.width) * 4);
    overlay_draw();
}

void os_overlay_set_playing(bool playing) { overlay.state.playing = playing; }

void os_overlay_remove() {
    // Read before the reset below clears it, as the invalidate still needs the window.
    os_window window = overlay.state.window;
    overlay = {};
    if (window) os_present_invalidate(window, nullptr);
}

os_overlay_state os_overlay() { return overlay.state; }

bool os_accel_open(os_window window, int32_t width, int32_t height) {
    // Comes before the checks, so a path that was open is closed even when this call then fails.
    os_accel_close();
    if (!backend || !os_window_exists(window) || width < 1 || height < 1) return false;
    if (!backend->accel_open(window, width, height)) return false;
    accel = {true, window, width, height};
    return true;
}

bool os_accel_is_open() { return accel.open; }

bool os_accel_reset(int32_t width, int32_t height) {
    if (!accel.open) return false;
    // A size below 1 or a destroyed window closes the path just as a refusal by the backend does.
    // The backend pointer needs no test: open is set only through a backend, and installing
    // another one clears it.
    if (width < 1 || height < 1 || !os_window_exists(accel.window) || !backend->accel_reset(width, height)) {
        os_accel_close();
        return false;
    }
    accel.width = width;
    accel.height = height;
    return true;
}

void os_accel_upload(const os_pixels& source, os_rect rect) {
    if (!accel.open || !source.data) return;
    // Texture and source share one coordinate system, so one rectangle serves both. With a 640 x
    // 480 texture and 800 x 600 pixels, {600, 400, 700, 500} becomes {600, 400, 640, 480}.
    rect = intersect(intersect(rect, {0, 0, accel.width, accel.height}), {0, 0, source.width, source.height});
    if (!empty(rect)) backend->accel_upload(source, rect);
}

bool os_accel_present(os_rect destination) {
    if (!accel.open) return false;
    if (!os_window_exists(accel.window) || !backend->accel_present(destination)) {
        os_accel_close();
        return false;
    }
    return true;
}

void os_accel_close() {
    if (accel.open && backend) backend->accel_close();
    accel = {};
}

std::vector<os_display_mode> os_display_modes() {
    return backend ? backend->display_modes() : std::vector<os_display_mode>{};
}

os_display_mode os_desktop_mode() { return backend ? backend->desktop_mode() : os_display_mode{}; }

bool os_fullscreen_enter(os_window window, const os_display_mode& mode) {
    if (!backend || !os_window_exists(window)) return false;
    std::vector<os_display_mode> modes = backend->display_modes();
    // All four fields must match, so a mode that differs from a listed one only in its refresh
    // rate is refused.
    if (std::find(modes.begin(), modes.end(), mode) == modes.end()) return false;
    if (!backend->fullscreen_enter(window, &mode)) return false;
    fullscreen = {window, mode};
    return true;
}

bool os_fullscreen_enter_desktop(os_window window) {
    if (!backend || !os_window_exists(window) || !backend->fullscreen_enter(window, nullptr)) return false;
    // The backend was given no mode, so the desktop's is recorded for os_fullscreen_mode to
    // report.
    fullscreen = {window, backend->desktop_mode()};
    return true;
}

bool os_fullscreen_leave(os_window window) {
    if (fullscreen.window != window || window == 0) return true;
    // A destroyed window only has its record cleared. When the backend refuses, the record stays,
    // so the call can be made again.
    if (os_window_exists(window) && !backend->fullscreen_leave(window)) return false;
    fullscreen = {};
    return true;
}

std::optional<os_display_mode> os_fullscreen_mode(os_window window) {
    if (window == 0 || fullscreen.window != window) return std::nullopt;
    return fullscreen.mode;
}

void os_screensaver_inhibit(bool on) {
    if (backend) backend->screensaver_inhibit(on);
}

os_frame_metrics os_window_frame_metrics() { return backend ? backend->frame_metrics() : os_frame_metrics{}; }

void os_window_place(os_window window, os_rect rect) {
    if (!os_window_exists(window)) return;
    int w = 0, h = 0;
    // The old size has to be read before the move, or there would be nothing to compare with.
    os_window_client_size(window, &w, &h);
    os_window_move(window, rect);
    // The new size comes from the rectangle asked for, and an inverted one counts as 0. Moving a
    // 640 x 480 window to {10, 10, 650, 490} changes no size and sends no message.
    int nw = std::max(0, rect.width()), nh = std::max(0, rect.height());
    if (nw != w || nh != h) os_send_message(window, OS_MSG_SIZE, OS_SIZE_RESTORED, os_make_point(nw, nh));
}

void os_window_set_size_limits(os_window window, int32_t min_width, int32_t min_height, int32_t max_width,
                               int32_t max_height) {
    // Negative limits become 0, which leaves that bound free.
    if (backend && os_window_exists(window))
        backend->set_size_limits(window, std::max(0, min_width), std::max(0, min_height), std::max(0, max_width),
                                 std::max(0, max_height));
}

void os_window_restore(os_window window) {
    if (backend && os_window_exists(window)) backend->restore(window);
}

void os_window_set_topmost(os_window window, bool on) {
    if (backend && os_window_exists(window)) backend->set_topmost(window, on);
}
