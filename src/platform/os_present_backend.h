// The part of a backend that carries out os_present.h: filled by the headless and the sdl backend and
// installed by their install functions. os_present.cpp keeps the update regions, cuts rectangles and
// checks modes against the list, so a backend sees only valid requests. Internal to src/platform.
#pragma once
#include <span>
#include <vector>

#include "platform/os_present.h"

struct os_present_backend {
    // Software path. clip: the paint's update region (rectangles inside the client area, at least one).
    void (*paint_begin)(os_window window);
    void (*blit)(os_window window, const os_pixels& source, os_rect source_rect, os_rect destination,
                 std::span<const os_rect> clip);
    void (*fill)(os_window window, os_rect rect, uint32_t rgb, std::span<const os_rect> clip);
    void (*paint_end)(os_window window, std::span<const os_rect> clip);
    // Accelerated path. upload gets a rectangle already cut to the texture and the pixels.
    bool (*accel_open)(os_window window, int32_t width, int32_t height);
    bool (*accel_reset)(int32_t width, int32_t height);
    void (*accel_upload)(const os_pixels& source, os_rect rect);
    bool (*accel_present)(os_rect destination);
    void (*accel_close)();
    // Display modes. fullscreen_enter gets a mode from the list, or nullptr for the desktop's mode.
    std::vector<os_display_mode> (*display_modes)();
    os_display_mode (*desktop_mode)();
    bool (*fullscreen_enter)(os_window window, const os_display_mode* mode);
    bool (*fullscreen_leave)(os_window window);
    void (*screensaver_inhibit)(bool on);
    // Window commands.
    os_frame_metrics (*frame_metrics)();
    void (*set_size_limits)(os_window window, int32_t min_w, int32_t min_h, int32_t max_w, int32_t max_h);
    void (*restore)(os_window window);
    void (*set_topmost)(os_window window, bool on);
};

// Installs the backend's part and forgets every update region, the accelerated path's state and the
// full-screen state (the backend has just been installed afresh).
void os_present_install(const os_present_backend* backend);
