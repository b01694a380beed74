// Both presentation paths in a real window (run under xvfb-run): a 640 x 480 test picture is made
// the screen page, the free-sized window is made 900 x 600, so the picture is scaled by 1.25 with
// black bars left and right, and the frames are presented through the path named on the command line.
// Prints each failed check and exits 1 when there was one.
//
//   present_check software|accelerated [--screenshot FILE.png]
//
// With --screenshot the whole X screen is captured with ImageMagick's import while the window shows
// the picture. Then the window goes to full screen (the desktop's mode stays), is checked there, and
// comes back.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/diag/main_window.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "graphics/page/page.h"
#include "platform/os_clock.h"
#include "platform/os_present.h"
#include "platform/os_process.h"
#include "platform/os_system.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_internal.h"

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
}

void put(page& p, int x, int y, uint32_t rgb) {
    uint8_t* px = page_row(p, y) + 4 * x;
    px[0] = uint8_t(rgb);
    px[1] = uint8_t(rgb >> 8);
    px[2] = uint8_t(rgb >> 16);
    px[3] = 0;
}

constexpr uint32_t bar_colours[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x101010};

// A gradient, eight colour bars across the middle and a white frame at the edges.
void draw_picture(page& p) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            uint32_t rgb = uint32_t(40 + x * 120 / p.width) << 16 | uint32_t(y * 200 / p.height) << 8 | 0x90;
            if (y >= 120 && y < 360) rgb = bar_colours[x * 8 / p.width];
            if (x < 2 || y < 2 || x >= p.width - 2 || y >= p.height - 2) rgb = 0xFFFFFF;
            put(p, x, y, rgb);
        }
    }
}

// Pumps messages for a while, as a main loop would.
void run_for(uint32_t ms) {
    uint32_t end = os_time_ms() + ms;
    while (int32_t(os_time_ms() - end) < 0) {
        pump_messages();
        os_sleep_ms(10);
    }
}

uint32_t surface_pixel(SDL_Surface* s, int x, int y) {
    SDL_LockSurface(s);
    Uint32 v;
    std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, 4);
    SDL_UnlockSurface(s);
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06x", v);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    bool accelerated = argc > 1 && std::strcmp(argv[1], "accelerated") == 0;
    if (argc < 2 || (!accelerated && std::strcmp(argv[1], "software") != 0)) {
        std::fprintf(stderr, "usage: present_check software|accelerated [--screenshot FILE.png]\n");
        return 2;
    }
    std::string screenshot = argc > 3 && std::strcmp(argv[2], "--screenshot") == 0 ? argv[3] : "";

    std::string error;
    if (!sdl_backend_install(&error)) {
        std::fprintf(stderr, "no display: %s\n", error.c_str());
        return 1;
    }
    os_window window = os_window_create(accelerated ? "accelerated path" : "software path", {40, 40, 680, 520},
                                        OS_WINDOW_RESIZABLE, main_window_proc);
    check(window != 0, "the window opens");
    main_window_set(window);
    set_free_client_area(1);
    window_set_client_size(640, 480, 0);
    if (accelerated) check(d3d_present_init(640, 480) == 0, "the renderer opens");

    page* screen = page_create32_clear(640, 480, 1);
    draw_picture(*screen);
    set_screen_page(screen);
    window_relayout();
    os_window_place(window, {40, 40, 940, 640});
    run_for(300);
    invalidate_screen_rect(nullptr);
    run_for(300);

    check(presentation.present_w == 800 && presentation.present_h == 600, "the picture is scaled by 1.25");
    check(presentation.centre_x == 50 && presentation.centre_y == 0, "the picture is centred");
    check(bool(d3d_is_active()) == accelerated, accelerated ? "the renderer stays in use" : "no renderer");
    if (!accelerated) {
        SDL_Surface* s = SDL_GetWindowSurface(sdl_window_handle(window));
        check(s && s->w == 900 && s->h == 600, "the window surface is 900 x 600");
        if (s && s->w == 900 && s->h == 600) {
            uint32_t bar = surface_pixel(s, 50 + 200 * 5 / 4, 300), side = surface_pixel(s, 25, 300);
            check(bar == 0x00FFFF, "the cyan bar is presented (" + hex(bar) + ")");
            check(side == 0, "the side bar is black (" + hex(side) + ")");
        }
    }

    if (!screenshot.empty()) {
        uint32_t child = os_spawn({"import", "-window", "root", screenshot}, "");
        check(child != 0, "import starts");
        std::optional<int> code;
        while (child && !(code = os_child_poll(child))) run_for(50);
        check(code && *code == 0, "import writes " + screenshot);
    }
    fullscreen_toggle_now(1);
    run_for(300);
    check(is_fullscreen() == 1, "full screen is entered");
    int sw = 0, sh = 0;
    os_screen_size(&sw, &sh);
    os_rect full = os_window_rect(window);
    check(full.width() == sw && full.height() == sh, "the client area covers the display");
    if (accelerated) {
        check(presentation.present_w == sw, "the renderer fills the display's width");
    } else {
        // Unscaled in the middle of the display (the default full-screen mode of the software path).
        check(presentation.present_w == 640 && presentation.centre_x == (sw - 640) / 2, "the picture is centred");
        SDL_Surface* s = SDL_GetWindowSurface(sdl_window_handle(window));
        if (s && s->w == sw && s->h == sh) {
            uint32_t bar = surface_pixel(s, (sw - 640) / 2 + 200, sh / 2), side = surface_pixel(s, 5, sh / 2);
            check(bar == 0x00FFFF, "the cyan bar is presented in full screen (" + hex(bar) + ")");
            check(side == 0, "the display around the picture is black (" + hex(side) + ")");
        }
    }
    fullscreen_toggle_now(0);
    run_for(300);
    check(is_fullscreen() == 0 && !os_fullscreen_mode(window), "full screen is left");
    check((SDL_GetWindowFlags(sdl_window_handle(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0, "SDL left full screen");

    std::string renderer;
    SDL_RendererInfo info;
    if (SDL_Renderer* r = SDL_GetRenderer(sdl_window_handle(window)); r && SDL_GetRendererInfo(r, &info) == 0)
        renderer = std::string(" (") + info.name + ")";
    std::printf("%s path%s: %s\n", accelerated ? "accelerated" : "software", renderer.c_str(),
                failures ? "FAILED" : "ok");
    os_exit(failures ? 1 : 0);
}
