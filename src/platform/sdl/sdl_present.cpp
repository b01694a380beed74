// The sdl backend's screen.
//
// - Software path: draws onto the SDL window surface (SDL_GetWindowSurface), clipped to the paint's
//   rectangles, and shows exactly those rectangles (SDL_UpdateWindowSurfaceRects). Stretches are
//   SDL_BlitScaled (nearest pixel).
// - Accelerated path: an SDL renderer (a hardware one first, then any), one streaming XRGB8888
//   texture with linear scaling, SDL_RenderClear to black, SDL_RenderCopy to the destination,
//   SDL_RenderPresent. A failed copy or SDL_RENDER_DEVICE_RESET counts as a lost device. Software draws
//   that reach the window while the renderer owns it are drawn with the renderer.
// - Full screen: SDL_WINDOW_FULLSCREEN_DESKTOP, so the display's mode never changes. The chosen mode
//   becomes a virtual display of its size: the client area (the window's rectangle, in that display's
//   pixels) is drawn into it, and it is shown scaled to the real display with its aspect ratio kept
//   and black around it. The renderer does this with SDL_RenderSetLogicalSize (which also maps the
//   mouse); the software path draws into a canvas surface of the mode's size and stretches it
//   linearly onto the window surface.
// - The ImGui layer (sdl_imgui.h) goes over every paint and present. In a window the client area lies
//   below the room the window keeps for its bar. The software path copies unscaled 32-bit rows itself
//   and leaves out what the layer covers with opaque pixels, since the layer's copy goes over it.
// - Display modes: SDL's list for display 0; bits per pixel from the format's bytes per pixel.
// - Screen saver: SDL_DisableScreenSaver / SDL_EnableScreenSaver (this process only).
// - Window commands: SDL's minimum and maximum size, SDL_RestoreWindow, SDL_SetWindowAlwaysOnTop. The
//   desktop draws the caption and frame outside the client area, so the metrics name no caption or
//   frame; a menu line is 20 pixels.
#include "platform/sdl/sdl_present.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/os_present_backend.h"
#include "platform/sdl/sdl_imgui.h"
#include "platform/sdl/sdl_internal.h"

namespace {

struct accel_state {
    os_window window = 0;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int32_t width = 0, height = 0;
    bool lost = false;
    std::optional<SDL_Rect> shown;  // where the texture went in the last present
};

struct fullscreen_state {
    os_window window = 0;
    int32_t mode_w = 0, mode_h = 0;
    SDL_Surface* canvas = nullptr;  // the virtual display of the software path
};

accel_state accel;
fullscreen_state fullscreen;
// The renderer drew something during the current paint (bars while the renderer owns the window).
bool renderer_dirty = false;

SDL_Rect to_sdl(const os_rect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

bool in_fullscreen(os_window window) { return window != 0 && fullscreen.window == window; }

// Where the client area's top-left lies: in the virtual display in full screen, else below the room
// the window keeps for its bar.
void client_origin(os_window window, int* x, int* y) {
    if (!in_fullscreen(window)) {
        *x = 0;
        *y = sdl_imgui_room_now(window);
        return;
    }
    os_rect r = os_window_rect(window);
    *x = r.left;
    *y = r.top;
}

bool renderer_owns(os_window window) { return accel.renderer && accel.window == window; }

// The virtual display's place on the real one: the largest rectangle of its shape that fits, centred.
SDL_Rect letterbox(int real_w, int real_h, int virtual_w, int virtual_h) {
    if (virtual_w < 1 || virtual_h < 1 || real_w < 1 || real_h < 1) return {0, 0, real_w, real_h};
    int64_t w = real_w, h = int64_t(real_w) * virtual_h / virtual_w;
    if (h > real_h) {
        h = real_h;
        w = int64_t(real_h) * virtual_w / virtual_h;
    }
    return {int((real_w - w) / 2), int((real_h - h) / 2), int(w), int(h)};
}

void free_canvas() {
    if (fullscreen.canvas) SDL_FreeSurface(fullscreen.canvas);
    fullscreen.canvas = nullptr;
}

// The surface software draws go to, and the offset of the client area on it; nullptr when the renderer
// owns the window (draws then go through it).
SDL_Surface* software_target(os_window window, int* ox, int* oy) {
    *ox = *oy = 0;
    SDL_Window* w = sdl_window_handle(window);
    if (!w || (accel.renderer && accel.window == window)) return nullptr;
    if (in_fullscreen(window)) {
        if (!fullscreen.canvas || fullscreen.canvas->w != fullscreen.mode_w ||
            fullscreen.canvas->h != fullscreen.mode_h) {
            free_canvas();
            fullscreen.canvas =
                SDL_CreateRGBSurfaceWithFormat(0, fullscreen.mode_w, fullscreen.mode_h, 32, SDL_PIXELFORMAT_XRGB8888);
            if (fullscreen.canvas) SDL_FillRect(fullscreen.canvas, nullptr, 0);
        }
        client_origin(window, ox, oy);
        return fullscreen.canvas;
    }
    client_origin(window, ox, oy);
    return SDL_GetWindowSurface(w);
}

// The source as an SDL surface over the engine's pixels (copied when its rows lie bottom-up).
struct source_surface {
    SDL_Surface* surface = nullptr;
    std::vector<uint8_t> copy;
    explicit source_surface(const os_pixels& px) {
        const uint8_t* data = px.data;
        std::ptrdiff_t pitch = px.pitch;
        if (pitch < 0) {
            std::size_t row = std::size_t(px.width) * 4;
            copy.resize(row * std::size_t(px.height));
            for (int32_t y = 0; y < px.height; ++y) std::memcpy(copy.data() + row * y, px.data + pitch * y, row);
            data = copy.data();
            pitch = std::ptrdiff_t(row);
        }
        surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(data), px.width, px.height, 32, int(pitch),
                                                     SDL_PIXELFORMAT_XRGB8888);
    }
    ~source_surface() {
        if (surface) SDL_FreeSurface(surface);
    }
};

// ---- Software path ----

// A pixel-for-pixel copy of the source rectangle to dest, cut to clip (all on the target): rows of
// 32-bit pixels of one format copied as they are, in one piece where the rows are contiguous.
void copy_rows(SDL_Surface* source, const SDL_Rect& src, SDL_Surface* target, const SDL_Rect& dest,
               const SDL_Rect& clip) {
    SDL_Rect d, bounds{0, 0, target->w, target->h}, room{dest.x - src.x, dest.y - src.y, source->w, source->h};
    if (!SDL_IntersectRect(&dest, &clip, &d) || !SDL_IntersectRect(&d, &bounds, &d) ||
        !SDL_IntersectRect(&d, &room, &d))
        return;
    const int sx = src.x + (d.x - dest.x), sy = src.y + (d.y - dest.y);
    const std::size_t row = std::size_t(d.w) * 4;
    const uint8_t* from = static_cast<const uint8_t*>(source->pixels) + std::ptrdiff_t(sy) * source->pitch + sx * 4;
    uint8_t* to = static_cast<uint8_t*>(target->pixels) + std::ptrdiff_t(d.y) * target->pitch + d.x * 4;
    if (std::size_t(source->pitch) == row && std::size_t(target->pitch) == row) {
        std::memcpy(to, from, row * std::size_t(d.h));
        return;
    }
    for (int y = 0; y < d.h; ++y)
        std::memcpy(to + std::ptrdiff_t(y) * target->pitch, from + std::ptrdiff_t(y) * source->pitch, row);
}

// The parts of a target rectangle the ImGui layer leaves visible: what lies under its opaque
// rectangles is not drawn, since the layer's copy goes over it at the paint's end.
std::vector<SDL_Rect> visible_parts(const SDL_Rect& r, const std::vector<SDL_Rect>& opaque) {
    std::vector<SDL_Rect> parts{r};
    for (const SDL_Rect& o : opaque) {
        std::vector<SDL_Rect> next;
        for (const SDL_Rect& p : parts) {
            SDL_Rect i;
            if (!SDL_IntersectRect(&p, &o, &i)) {
                next.push_back(p);
                continue;
            }
            if (i.y > p.y) next.push_back({p.x, p.y, p.w, i.y - p.y});
            if (i.y + i.h < p.y + p.h) next.push_back({p.x, i.y + i.h, p.w, p.y + p.h - i.y - i.h});
            if (i.x > p.x) next.push_back({p.x, i.y, i.x - p.x, i.h});
            if (i.x + i.w < p.x + p.w) next.push_back({i.x + i.w, i.y, p.x + p.w - i.x - i.w, i.h});
        }
        parts = std::move(next);
    }
    return parts;
}

void s_paint_begin(os_window) { renderer_dirty = false; }

void s_blit(os_window window, const os_pixels& src, os_rect sr, os_rect dr, std::span<const os_rect> clip) {
    source_surface source(src);
    if (!source.surface) return;
    SDL_Rect s = to_sdl(sr);
    if (accel.renderer && accel.window == window) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(accel.renderer, source.surface);
        if (!t) return;
        int ox, oy;
        client_origin(window, &ox, &oy);
        for (const os_rect& c : clip) {
            SDL_Rect cr{c.left + ox, c.top + oy, c.right - c.left, c.bottom - c.top};
            SDL_Rect d{dr.left + ox, dr.top + oy, dr.right - dr.left, dr.bottom - dr.top};
            SDL_RenderSetClipRect(accel.renderer, &cr);
            SDL_RenderCopy(accel.renderer, t, &s, &d);
        }
        SDL_RenderSetClipRect(accel.renderer, nullptr);
        SDL_DestroyTexture(t);
        renderer_dirty = true;
        return;
    }
    int ox, oy;
    SDL_Surface* target = software_target(window, &ox, &oy);
    if (!target) return;
    std::vector<SDL_Rect> opaque = sdl_imgui_opaque(window);
    const SDL_Rect dest{dr.left + ox, dr.top + oy, dr.right - dr.left, dr.bottom - dr.top};
    const bool plain =
        s.w == dest.w && s.h == dest.h && target->format->format == SDL_PIXELFORMAT_XRGB8888 && !SDL_MUSTLOCK(target);
    for (const os_rect& c : clip) {
        for (const SDL_Rect& cr :
             visible_parts({c.left + ox, c.top + oy, c.right - c.left, c.bottom - c.top}, opaque)) {
            if (plain) {
                copy_rows(source.surface, s, target, dest, cr);
                continue;
            }
            SDL_SetClipRect(target, &cr);
            SDL_Rect s2 = s, d = dest;
            if (s2.w == d.w && s2.h == d.h)
                SDL_BlitSurface(source.surface, &s2, target, &d);
            else
                SDL_BlitScaled(source.surface, &s2, target, &d);
        }
    }
    SDL_SetClipRect(target, nullptr);
}

void s_fill(os_window window, os_rect, uint32_t rgb, std::span<const os_rect> clip) {
    if (accel.renderer && accel.window == window) {
        SDL_SetRenderDrawColor(accel.renderer, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb), 255);
        int ox, oy;
        client_origin(window, &ox, &oy);
        for (const os_rect& c : clip) {
            SDL_Rect cr{c.left + ox, c.top + oy, c.right - c.left, c.bottom - c.top};
            SDL_RenderFillRect(accel.renderer, &cr);
        }
        renderer_dirty = true;
        return;
    }
    int ox, oy;
    SDL_Surface* target = software_target(window, &ox, &oy);
    if (!target) return;
    Uint32 colour = SDL_MapRGB(target->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
    std::vector<SDL_Rect> opaque = sdl_imgui_opaque(window);
    SDL_SetClipRect(target, nullptr);
    for (const os_rect& c : clip)
        for (SDL_Rect cr : visible_parts({c.left + ox, c.top + oy, c.right - c.left, c.bottom - c.top}, opaque))
            SDL_FillRect(target, &cr, colour);
}

// Shows the virtual display of the software path on the whole window, scaled.
void show_canvas(SDL_Window* w) {
    SDL_Surface* surface = SDL_GetWindowSurface(w);
    if (!surface || !fullscreen.canvas) return;
    SDL_Rect place = letterbox(surface->w, surface->h, fullscreen.mode_w, fullscreen.mode_h);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (surface->format->format != SDL_PIXELFORMAT_XRGB8888 ||
        SDL_SoftStretchLinear(fullscreen.canvas, nullptr, surface, &place) != 0)
        SDL_BlitScaled(fullscreen.canvas, nullptr, surface, &place);
    SDL_UpdateWindowSurface(w);
}

void s_paint_end(os_window window, std::span<const os_rect> clip) {
    SDL_Window* w = sdl_window_handle(window);
    if (!w) return;
    if (accel.renderer && accel.window == window) {
        if (renderer_dirty) {
            sdl_imgui_draw(window, accel.renderer, nullptr, nullptr);
            SDL_RenderPresent(accel.renderer);
        }
        renderer_dirty = false;
        return;
    }
    int ox, oy;
    client_origin(window, &ox, &oy);
    std::vector<SDL_Rect> rects;
    for (const os_rect& c : clip) rects.push_back({c.left + ox, c.top + oy, c.right - c.left, c.bottom - c.top});
    if (in_fullscreen(window)) {
        if (fullscreen.canvas) sdl_imgui_draw(window, nullptr, fullscreen.canvas, &rects);
        show_canvas(w);
        return;
    }
    if (SDL_Surface* surface = SDL_GetWindowSurface(w)) sdl_imgui_draw(window, nullptr, surface, &rects);
    SDL_UpdateWindowSurfaceRects(w, rects.data(), int(rects.size()));
}

// ---- Accelerated path ----

SDL_Texture* black_texture(SDL_Renderer* r, int32_t w, int32_t h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!t) return nullptr;
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
        for (int32_t y = 0; y < h; ++y)
            std::memset(static_cast<uint8_t*>(pixels) + std::ptrdiff_t(pitch) * y, 0, std::size_t(w) * 4);
        SDL_UnlockTexture(t);
    }
    return t;
}

void apply_logical_size() {
    if (!accel.renderer) return;
    if (in_fullscreen(accel.window))
        SDL_RenderSetLogicalSize(accel.renderer, fullscreen.mode_w, fullscreen.mode_h);
    else
        SDL_RenderSetLogicalSize(accel.renderer, 0, 0);
}

void s_accel_close() {
    if (accel.renderer) sdl_imgui_renderer_closing(accel.renderer);
    if (accel.texture) SDL_DestroyTexture(accel.texture);
    if (accel.renderer) SDL_DestroyRenderer(accel.renderer);
    accel = {};
}

bool s_accel_open(os_window window, int32_t w, int32_t h) {
    SDL_Window* sw = sdl_window_handle(window);
    if (!sw) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    sdl_imgui_surfaces_changed(window);
    SDL_Renderer* r = SDL_CreateRenderer(sw, -1, SDL_RENDERER_ACCELERATED);
    if (!r) r = SDL_CreateRenderer(sw, -1, 0);
    if (!r) return false;
    SDL_Texture* t = black_texture(r, w, h);
    if (!t) {
        SDL_DestroyRenderer(r);
        return false;
    }
    accel = {window, r, t, w, h, false, std::nullopt};
    apply_logical_size();
    return true;
}

bool s_accel_reset(int32_t w, int32_t h) {
    if (accel.lost || !accel.renderer) return false;
    if (accel.texture) SDL_DestroyTexture(accel.texture);
    accel.texture = black_texture(accel.renderer, w, h);
    accel.width = w;
    accel.height = h;
    return accel.texture != nullptr;
}

void s_accel_upload(const os_pixels& src, os_rect r) {
    if (!accel.texture) return;
    SDL_Rect area = to_sdl(r);
    if (src.pitch > 0) {
        SDL_UpdateTexture(accel.texture, &area,
                          src.data + std::ptrdiff_t(r.top) * src.pitch + std::ptrdiff_t(r.left) * 4, int(src.pitch));
        return;
    }
    std::size_t row = std::size_t(area.w) * 4;
    std::vector<uint8_t> copy(row * std::size_t(area.h));
    for (int y = 0; y < area.h; ++y)
        std::memcpy(copy.data() + row * y, src.data + src.pitch * (r.top + y) + std::ptrdiff_t(r.left) * 4, row);
    SDL_UpdateTexture(accel.texture, &area, copy.data(), int(row));
}

bool s_accel_present(os_rect destination) {
    if (accel.lost || !accel.renderer || !accel.texture) return false;
    SDL_Rect d = to_sdl(destination);
    int ox, oy;
    client_origin(accel.window, &ox, &oy);
    d.x += ox;
    d.y += oy;
    SDL_SetRenderDrawColor(accel.renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(accel.renderer) != 0 || SDL_RenderCopy(accel.renderer, accel.texture, nullptr, &d) != 0)
        return false;
    accel.shown = d;
    sdl_imgui_draw(accel.window, accel.renderer, nullptr, nullptr);
    SDL_RenderPresent(accel.renderer);
    renderer_dirty = false;
    return true;
}

// ---- Display modes and full screen ----

int32_t bits_of(Uint32 format) {
    int bytes = SDL_BYTESPERPIXEL(format);
    return bytes >= 4 ? 32 : bytes * 8;
}

std::vector<os_display_mode> s_display_modes() {
    std::vector<os_display_mode> modes;
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0) modes.push_back({m.w, m.h, bits_of(m.format), m.refresh_rate});
    }
    if (modes.empty()) {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) == 0) modes.push_back({m.w, m.h, bits_of(m.format), m.refresh_rate});
    }
    return modes;
}

os_display_mode s_desktop_mode() {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return {};
    return {m.w, m.h, bits_of(m.format), m.refresh_rate};
}

bool s_fullscreen_enter(os_window window, const os_display_mode* mode) {
    SDL_Window* w = sdl_window_handle(window);
    if (!w || SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    os_display_mode m = mode ? *mode : s_desktop_mode();
    if (m.width < 1 || m.height < 1) SDL_GetWindowSize(w, &m.width, &m.height);
    free_canvas();
    sdl_imgui_surfaces_changed(window);
    fullscreen = {window, m.width, m.height, nullptr};
    apply_logical_size();
    return true;
}

bool s_fullscreen_leave(os_window window) {
    SDL_Window* w = sdl_window_handle(window);
    if (w && SDL_SetWindowFullscreen(w, 0) != 0) return false;
    free_canvas();
    sdl_imgui_surfaces_changed(window);
    fullscreen = {};
    apply_logical_size();
    // The window keeps the place and size the engine gives it (and the room for its bar), not the
    // ones SDL remembers.
    if (w) {
        os_rect r = os_window_rect(window);
        SDL_SetWindowPosition(w, r.left, r.top);
        SDL_SetWindowSize(w, std::max(1, r.width()), std::max(1, r.height()) + sdl_imgui_room(window));
    }
    return true;
}

void s_screensaver_inhibit(bool on) {
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

os_frame_metrics s_frame_metrics() { return {0, sdl_imgui_bar_height, 1, 0}; }

void s_set_size_limits(os_window window, int32_t min_w, int32_t min_h, int32_t max_w, int32_t max_h) {
    SDL_Window* w = sdl_window_handle(window);
    if (!w) return;
    // The limits are the client area's; the room for the bar comes on top.
    const int room = sdl_imgui_room(window);
    SDL_SetWindowMinimumSize(w, std::max(1, min_w), std::max(1, min_h) + room);
    SDL_SetWindowMaximumSize(w, max_w > 0 ? max_w : 16384, max_h > 0 ? max_h + room : 16384);
}

void s_restore(os_window window) {
    if (SDL_Window* w = sdl_window_handle(window)) SDL_RestoreWindow(w);
}

void s_set_topmost(os_window window, bool on) {
    if (SDL_Window* w = sdl_window_handle(window)) SDL_SetWindowAlwaysOnTop(w, on ? SDL_TRUE : SDL_FALSE);
}

const os_present_backend sdl_present_backend = {
    s_paint_begin,
    s_blit,
    s_fill,
    s_paint_end,
    s_accel_open,
    s_accel_reset,
    s_accel_upload,
    s_accel_present,
    s_accel_close,
    s_display_modes,
    s_desktop_mode,
    s_fullscreen_enter,
    s_fullscreen_leave,
    s_screensaver_inhibit,
    s_frame_metrics,
    s_set_size_limits,
    s_restore,
    s_set_topmost,
};

}  // namespace

void sdl_present_install() {
    free_canvas();
    accel = {};
    fullscreen = {};
    renderer_dirty = false;
    os_present_install(&sdl_present_backend);
}

bool sdl_present_fullscreen_owns(os_window window) { return in_fullscreen(window); }

void sdl_present_to_overlay(os_window window, int* x, int* y) {
    if (!in_fullscreen(window)) return;
    // The renderer's logical size has already put the position into the virtual display.
    if (!(accel.renderer && accel.window == window)) {
        SDL_Window* w = sdl_window_handle(window);
        int real_w = 0, real_h = 0;
        if (w) SDL_GetWindowSize(w, &real_w, &real_h);
        SDL_Rect place = letterbox(real_w, real_h, fullscreen.mode_w, fullscreen.mode_h);
        if (place.w > 0 && place.h > 0) {
            *x = int(int64_t(*x - place.x) * fullscreen.mode_w / place.w);
            *y = int(int64_t(*y - place.y) * fullscreen.mode_h / place.h);
        }
    }
}

void sdl_present_map_mouse(os_window window, int* x, int* y) {
    sdl_present_to_overlay(window, x, y);
    int ox, oy;
    client_origin(window, &ox, &oy);
    *x -= ox;
    *y -= oy;
}

void sdl_present_window_to_client(os_window window, int* x, int* y) {
    // Events come already mapped by the renderer's logical size; a position asked of SDL does not.
    if (in_fullscreen(window) && renderer_owns(window)) {
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(accel.renderer, *x, *y, &lx, &ly);
        *x = int(lx);
        *y = int(ly);
        int ox, oy;
        client_origin(window, &ox, &oy);
        *x -= ox;
        *y -= oy;
        return;
    }
    sdl_present_map_mouse(window, x, y);
}

void sdl_present_client_origin(os_window window, int* x, int* y) { client_origin(window, x, y); }

void sdl_present_overlay_space(os_window window, int* w, int* h) {
    *w = *h = 0;
    if (in_fullscreen(window)) {
        *w = fullscreen.mode_w;
        *h = fullscreen.mode_h;
        return;
    }
    if (SDL_Window* sw = sdl_window_handle(window)) SDL_GetWindowSize(sw, w, h);
}

void sdl_present_refresh(os_window window) {
    SDL_Window* w = sdl_window_handle(window);
    if (!w) return;
    if (renderer_owns(window)) {
        if (accel.lost) return;
        SDL_SetRenderDrawColor(accel.renderer, 0, 0, 0, 255);
        SDL_RenderClear(accel.renderer);
        if (accel.texture && accel.shown) SDL_RenderCopy(accel.renderer, accel.texture, nullptr, &*accel.shown);
        sdl_imgui_draw(window, accel.renderer, nullptr, nullptr);
        SDL_RenderPresent(accel.renderer);
        return;
    }
    int ox, oy;
    SDL_Surface* target = software_target(window, &ox, &oy);
    if (!target) return;
    if (in_fullscreen(window)) {
        sdl_imgui_draw(window, nullptr, target, nullptr);
        show_canvas(w);
        return;
    }
    std::vector<SDL_Rect> rects;
    sdl_imgui_draw(window, nullptr, target, &rects);
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(w, rects.data(), int(rects.size()));
}

void sdl_present_device_lost() { accel.lost = true; }

void sdl_present_window_closing(os_window window) {
    if (accel.window == window) s_accel_close();
    sdl_imgui_window_closing(window);
    if (fullscreen.window == window) {
        free_canvas();
        fullscreen = {};
    }
}
