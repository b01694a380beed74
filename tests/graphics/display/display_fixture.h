// The fixture of the display tests: a main window on the headless backend with the message handler
// chain as its procedure, fresh presentation and geometry state, the graphics' hooks installed, and
// screen pages with a pattern whose every pixel tells where it came from.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/vm/main_loop.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "graphics/graphics_install.h"
#include "graphics/page/page.h"
#include "platform/headless/headless_control.h"
#include "platform/os_present.h"

// The pattern: red = x, green = y, blue = x + y (each modulo 256), as 0x00RRGGBB.
inline uint32_t pattern_at(int32_t x, int32_t y) {
    return uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x + y) & 255);
}

inline void set_pixel(page& p, int32_t x, int32_t y, uint32_t rgb) {
    uint8_t* px = page_row(p, y) + 4 * x;
    px[0] = uint8_t(rgb);
    px[1] = uint8_t(rgb >> 8);
    px[2] = uint8_t(rgb >> 16);
    px[3] = 0;
}

inline uint32_t get_pixel(const page& p, int32_t x, int32_t y) {
    const uint8_t* px = page_row(p, y) + 4 * x;
    return uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
}

inline void fill_page(page& p, uint32_t rgb) {
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) set_pixel(p, x, y, rgb);
}

struct display_fixture : testing::Test {
    os_window window = 0;

    void SetUp() override {
        presentation_reset();
        window_geometry_reset();
        graphics_install();
        open_window({0, 0, 640, 480});
    }

    void TearDown() override {
        msg_handler_remove(screen_paint_handler);
        msg_handler_remove(window_geometry_handler);
        msg_handler_remove(d3d_display_change_handler);
        presentation_reset();
        presentation_hooks_reset();
        window_geometry_reset();
        window_geometry_hooks_reset();
        main_loop_hooks_reset();
        general_builtin_hooks_reset();
        system_builtin_hooks_reset();
        message_box_hooks_reset();
        page_free_all();
        main_window_set(0);
    }

    void open_window(os_rect rect) {
        window = os_window_create("display", rect, 0, main_window_proc);
        main_window_set(window);
    }

    // A kept 32-bit page with the pattern, made the screen page.
    page& show_pattern(int32_t w, int32_t h) {
        page* p = page_create32_clear(w, h, 1);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) set_pixel(*p, x, y, pattern_at(x, y));
        set_screen_page(p);
        return *p;
    }

    // Runs every pending message, the paint included.
    void paint() { pump_messages(); }

    // Drops whatever the update region holds, so the next check sees only what comes after.
    void drop_region() {
        os_present_begin(window);
        os_present_end(window);
    }

    headless_image shown() const { return headless_window_pixels(window); }
};
