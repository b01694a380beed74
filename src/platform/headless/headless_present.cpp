// The headless backend's screen: framebuffers in memory that paints and the accelerated path draw
// into, a list of display modes, recorded full-screen changes and window commands, and the PNG
// screenshot written at exit.
#include <png.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include "platform/headless/headless_control.h"
#include "platform/os_present_backend.h"

namespace {

// A window's framebuffer. Its pixels live in a mapping of their own, made whole at once (the first
// paint writes it all), that a size change grows in place (the kernel moves pages, it copies none);
// the pages a growth adds stay untouched until written, so a window that grows by a few rows costs
// only the pages of those rows.
struct frame {
    int32_t width = 0, height = 0;
    uint32_t* pixels = nullptr;
    std::size_t mapped = 0;   // bytes mapped at pixels
    std::size_t written = 0;  // bytes below which pixels may be non-zero; above it all are zero

    frame() = default;
    frame(const frame&) = delete;
    frame& operator=(const frame&) = delete;
    frame(frame&& o) noexcept { *this = std::move(o); }
    frame& operator=(frame&& o) noexcept {
        std::swap(width, o.width);
        std::swap(height, o.height);
        std::swap(pixels, o.pixels);
        std::swap(mapped, o.mapped);
        std::swap(written, o.written);
        return *this;
    }
    ~frame() {
        if (pixels) ::munmap(pixels, mapped);
    }
    std::size_t count() const { return std::size_t(width) * std::size_t(height); }
    // The first pixel of a row, or of the first `rows` rows, about to be written.
    uint32_t* row(int32_t y, int32_t rows = 1) {
        written = std::max(written, (std::size_t(y) + std::size_t(rows)) * std::size_t(width) * sizeof(uint32_t));
        return pixels + std::size_t(y) * std::size_t(width);
    }
    headless_image image() const { return {width, height, std::vector<uint32_t>(pixels, pixels + count())}; }
};

struct present_state {
    std::map<os_window, frame> framebuffers;
    os_window last_presented = 0;
    headless_present_record record;
    // The accelerated path.
    os_window accel_window = 0;
    headless_image texture;
    bool accel_fail_open = false, accel_lose_next = false, accel_fail_reset = false;
    // Display and windows.
    std::vector<os_display_mode> modes;
    os_display_mode desktop{};
    bool fail_fullscreen = false;
    std::vector<std::optional<os_display_mode>> fullscreen_changes;
    bool screensaver_inhibited = false;
    os_frame_metrics metrics{22, 20, 1, 4};
    std::map<os_window, headless_window_facts> facts;
    std::optional<std::string> screenshot_path;  // a test's, in place of the environment's
};

present_state pstate;

std::vector<os_display_mode> default_modes() {
    std::vector<os_display_mode> modes;
    const int sizes[][2] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720},
                            {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080}};
    for (auto& s : sizes) {
        modes.push_back({s[0], s[1], 32, 60});
        modes.push_back({s[0], s[1], 16, 60});
    }
    return modes;
}

uint32_t pixel_of(const os_pixels& px, int32_t x, int32_t y) {
    const uint8_t* p = px.data + std::ptrdiff_t(y) * px.pitch + std::ptrdiff_t(x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Gives the frame a new size, keeping the pixels that still fit and making the rest black.
void frame_resize(frame& f, int32_t w, int32_t h) {
    const std::size_t need = std::size_t(w) * std::size_t(h);
    const std::size_t bytes = need * sizeof(uint32_t);
    const int32_t kept_w = std::min(w, f.width), kept_h = std::min(h, f.height);
    if (bytes > f.mapped) {
        static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        const std::size_t length = (bytes + page - 1) / page * page;
        // The first paint writes the whole frame, so a new mapping has its pages made in one go
        // rather than one fault each.
        void* p = f.pixels ? ::mremap(f.pixels, f.mapped, length, MREMAP_MAYMOVE)
                           : ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                                    -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        f.pixels = static_cast<uint32_t*>(p);
        f.mapped = length;
    }
    uint32_t* p = f.pixels;
    // Rows move to their new places: from the last when they spread out, from the first when they
    // close up, so none is overwritten before it has moved. A frame never drawn has nothing to move.
    if (f.written != 0 && w > f.width) {
        for (int32_t y = kept_h - 1; y >= 0; --y) {
            uint32_t* to = p + std::size_t(y) * std::size_t(w);
            std::memmove(to, p + std::size_t(y) * std::size_t(f.width), std::size_t(kept_w) * sizeof(uint32_t));
            std::fill(to + kept_w, to + w, 0u);
        }
    } else if (f.written != 0 && w < f.width) {
        for (int32_t y = 0; y < kept_h; ++y)
            std::memmove(p + std::size_t(y) * std::size_t(w), p + std::size_t(y) * std::size_t(f.width),
                         std::size_t(w) * sizeof(uint32_t));
    }
    // Non-zero pixels can now lie only in the kept rows and below the old written mark: what of
    // the latter falls inside the new size turns black.
    const std::size_t kept = std::size_t(std::max(kept_h, 0)) * std::size_t(w);
    const std::size_t clear_end = std::min(need, (f.written + sizeof(uint32_t) - 1) / sizeof(uint32_t));
    if (clear_end > kept) std::fill(p + kept, p + clear_end, 0u);
    f.written = std::max(f.written, kept * sizeof(uint32_t));
    f.width = w;
    f.height = h;
}

// The window's framebuffer at its client size.
frame& framebuffer(os_window window) {
    int w = 0, h = 0;
    os_window_client_size(window, &w, &h);
    w = std::max(0, w);
    h = std::max(0, h);
    frame& fb = pstate.framebuffers[window];
    if (fb.width != w || fb.height != h) frame_resize(fb, w, h);
    return fb;
}

void put(headless_image& fb, int32_t x, int32_t y, uint32_t rgb) { fb.pixels[std::size_t(y) * fb.width + x] = rgb; }

// ---- Software path ----

void h_paint_begin(os_window window) { framebuffer(window); }

void h_blit(os_window window, const os_pixels& src, os_rect sr, os_rect dr, std::span<const os_rect> clip) {
    frame& fb = framebuffer(window);
    int64_t sw = sr.width(), sh = sr.height(), dw = dr.width(), dh = dr.height();
    std::vector<int32_t> source_x;  // a scaled blit's source column for each column of a clip rect
    for (const os_rect& c : clip) {
        const int32_t x0 = std::max(c.left, 0), x1 = std::min(c.right, fb.width);
        if (x0 >= x1) continue;
        if (sw != dw) {
            source_x.resize(std::size_t(x1 - x0));
            for (int32_t x = x0; x < x1; ++x) source_x[std::size_t(x - x0)] = int32_t(sr.left + (x - dr.left) * sw / dw);
        }
        int32_t previous_sy = 0;
        const uint32_t* previous_row = nullptr;  // the row above, when it was drawn from the same source row
        for (int32_t y = std::max(c.top, 0); y < std::min(c.bottom, fb.height); ++y) {
            int32_t sy = int32_t(sr.top + (y - dr.top) * sh / dh);
            uint32_t* out = fb.row(y);
            if (previous_row && sy == previous_sy) {  // a row scaled up: the same pixels again
                std::copy(previous_row + x0, previous_row + x1, out + x0);
                previous_row = out;
                continue;
            }
            previous_sy = sy;
            previous_row = out;
            const uint8_t* row = src.data + std::ptrdiff_t(sy) * src.pitch;
            if (sw == dw) {  // unscaled: a run of one source row, pixel for pixel
                const uint8_t* in = row + (sr.left + (x0 - dr.left)) * 4;
                for (int32_t x = x0; x < x1; ++x, in += 4) {
                    uint32_t v;
                    std::memcpy(&v, in, 4);
                    out[x] = v & 0xFFFFFFu;  // blue, green, red; the fourth byte means nothing here
                }
                continue;
            }
            for (int32_t x = x0; x < x1; ++x) {
                const uint8_t* p = row + std::ptrdiff_t(source_x[std::size_t(x - x0)]) * 4;
                out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            }
        }
    }
    ++pstate.record.blits;
}

void h_fill(os_window window, os_rect, uint32_t rgb, std::span<const os_rect> clip) {
    frame& fb = framebuffer(window);
    for (const os_rect& c : clip) {
        const int32_t x0 = std::max(c.left, 0), x1 = std::min(c.right, fb.width);
        for (int32_t y = std::max(c.top, 0); y < std::min(c.bottom, fb.height); ++y)
            if (x0 < x1) {
                uint32_t* row = fb.row(y);
                std::fill(row + x0, row + x1, rgb);
            }
    }
    ++pstate.record.fills;
}

void h_paint_end(os_window window, std::span<const os_rect> clip) {
    ++pstate.record.paints;
    pstate.record.paint_regions.insert(pstate.record.paint_regions.end(), clip.begin(), clip.end());
    pstate.last_presented = window;
}

// ---- Accelerated path ----

bool h_accel_open(os_window window, int32_t w, int32_t h) {
    if (pstate.accel_fail_open) return false;
    pstate.accel_window = window;
    pstate.texture = {w, h, std::vector<uint32_t>(std::size_t(w) * std::size_t(h), 0)};
    return true;
}

bool h_accel_reset(int32_t w, int32_t h) {
    if (pstate.accel_fail_reset) {
        pstate.accel_fail_reset = false;
        return false;
    }
    pstate.texture = {w, h, std::vector<uint32_t>(std::size_t(w) * std::size_t(h), 0)};
    return true;
}

void h_accel_upload(const os_pixels& src, os_rect r) {
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) put(pstate.texture, x, y, pixel_of(src, x, y));
    pstate.record.uploads.push_back(r);
}

// One channel of the linear stretch: the texel positions of a destination pixel's centre in 16.16.
struct tap {
    int32_t i0, i1;
    uint32_t f;  // weight of i1 in 0 .. 256
};

tap tap_of(int64_t d, int64_t dst_len, int64_t src_len) {
    int64_t pos = ((2 * d + 1) * src_len * 65536) / (2 * dst_len) - 32768;
    if (pos < 0) pos = 0;
    int32_t i0 = int32_t(std::min<int64_t>(pos >> 16, src_len - 1));
    int32_t i1 = int32_t(std::min<int64_t>(i0 + 1, src_len - 1));
    return {i0, i1, uint32_t((pos >> 8) & 255)};
}

uint32_t mix(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        out |= ((ca * (256 - f) + cb * f + 128) >> 8) << shift;
    }
    return out;
}

bool h_accel_present(os_rect d) {
    if (pstate.accel_lose_next) {
        pstate.accel_lose_next = false;
        return false;
    }
    frame& fb = framebuffer(pstate.accel_window);
    std::fill(fb.row(0, fb.height), fb.pixels + fb.count(), 0u);
    const headless_image& t = pstate.texture;
    int64_t dw = d.width(), dh = d.height();
    if (dw > 0 && dh > 0 && t.width > 0 && t.height > 0) {
        for (int32_t y = std::max(d.top, 0); y < std::min(d.bottom, fb.height); ++y) {
            tap ty = tap_of(y - d.top, dh, t.height);
            for (int32_t x = std::max(d.left, 0); x < std::min(d.right, fb.width); ++x) {
                tap tx = tap_of(x - d.left, dw, t.width);
                uint32_t top = mix(t.at(tx.i0, ty.i0), t.at(tx.i1, ty.i0), tx.f);
                uint32_t bottom = mix(t.at(tx.i0, ty.i1), t.at(tx.i1, ty.i1), tx.f);
                fb.row(y)[x] = mix(top, bottom, ty.f);
            }
        }
    }
    ++pstate.record.presents;
    pstate.record.present_destinations.push_back(d);
    pstate.last_presented = pstate.accel_window;
    return true;
}

void h_accel_close() {
    pstate.accel_window = 0;
    pstate.texture = {};
}

// ---- Display modes, windows ----

std::vector<os_display_mode> h_display_modes() { return pstate.modes; }
os_display_mode h_desktop_mode() { return pstate.desktop; }

bool h_fullscreen_enter(os_window, const os_display_mode* mode) {
    if (pstate.fail_fullscreen) return false;
    pstate.fullscreen_changes.push_back(mode ? *mode : pstate.desktop);
    return true;
}

bool h_fullscreen_leave(os_window) {
    pstate.fullscreen_changes.push_back(std::nullopt);
    return true;
}

void h_screensaver_inhibit(bool on) { pstate.screensaver_inhibited = on; }
os_frame_metrics h_frame_metrics() { return pstate.metrics; }

void h_set_size_limits(os_window window, int32_t min_w, int32_t min_h, int32_t max_w, int32_t max_h) {
    headless_window_facts& f = pstate.facts[window];
    f.min_width = min_w;
    f.min_height = min_h;
    f.max_width = max_w;
    f.max_height = max_h;
}

void h_restore(os_window window) { ++pstate.facts[window].restores; }
void h_set_topmost(os_window window, bool on) { pstate.facts[window].topmost = on; }

const os_present_backend headless_present_backend = {
    h_paint_begin,
    h_blit,
    h_fill,
    h_paint_end,
    h_accel_open,
    h_accel_reset,
    h_accel_upload,
    h_accel_present,
    h_accel_close,
    h_display_modes,
    h_desktop_mode,
    h_fullscreen_enter,
    h_fullscreen_leave,
    h_screensaver_inhibit,
    h_frame_metrics,
    h_set_size_limits,
    h_restore,
    h_set_topmost,
};

}  // namespace

headless_image headless_window_pixels(os_window window) {
    auto it = pstate.framebuffers.find(window);
    return it == pstate.framebuffers.end() ? headless_image{} : it->second.image();
}

bool headless_write_png(const headless_image& image, const std::string& path) {
    if (image.width < 1 || image.height < 1) return false;
    std::vector<uint8_t> rgb(std::size_t(image.width) * std::size_t(image.height) * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        uint32_t p = image.pixels[i];
        rgb[i * 3] = uint8_t(p >> 16);
        rgb[i * 3 + 1] = uint8_t(p >> 8);
        rgb[i * 3 + 2] = uint8_t(p);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), image.width * 3, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

const headless_present_record& headless_present_log() { return pstate.record; }
void headless_present_record_clear() { pstate.record = {}; }

void headless_accel_fail_open(bool fail) { pstate.accel_fail_open = fail; }
void headless_accel_lose_next_present() { pstate.accel_lose_next = true; }
void headless_accel_fail_next_reset() { pstate.accel_fail_reset = true; }
headless_image headless_accel_texture() { return pstate.texture; }

void headless_set_display_modes(std::vector<os_display_mode> modes, os_display_mode desktop) {
    pstate.modes = std::move(modes);
    pstate.desktop = desktop;
}

void headless_fail_fullscreen(bool fail) { pstate.fail_fullscreen = fail; }
const std::vector<std::optional<os_display_mode>>& headless_fullscreen_changes() { return pstate.fullscreen_changes; }
bool headless_screensaver_inhibited() { return pstate.screensaver_inhibited; }
void headless_set_frame_metrics(os_frame_metrics metrics) { pstate.metrics = metrics; }

headless_window_facts headless_window_facts_of(os_window window) {
    auto it = pstate.facts.find(window);
    return it == pstate.facts.end() ? headless_window_facts{} : it->second;
}

void headless_present_reset() {
    pstate = present_state{};
    pstate.modes = default_modes();
    pstate.desktop = {1920, 1080, 32, 60};
    os_present_install(&headless_present_backend);
}

void headless_set_screenshot_path(const std::string& path) { pstate.screenshot_path = path; }

void headless_present_exiting() {
    const std::string& path = pstate.screenshot_path ? *pstate.screenshot_path : headless_screenshot_path();
    if (path.empty() || pstate.last_presented == 0) return;
    auto it = pstate.framebuffers.find(pstate.last_presented);
    if (it != pstate.framebuffers.end()) headless_write_png(it->second.image(), path);
}

headless_overlay_facts headless_movie_overlay() {
    os_overlay_state o = os_overlay();
    if (o.window == 0) return {};
    int w = 0, h = 0;
    os_window_client_size(o.window, &w, &h);
    bool outside = o.rect.right <= 0 || o.rect.bottom <= 0 || o.rect.left >= w || o.rect.top >= h;
    return {true, o.rect, outside, o.playing};
}
