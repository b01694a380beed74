// How start-up sets up the window geometry from the settings file and the registry, and the screen
// mode the window starts in.
//
// Main thread only.
#pragma once
#include <cstdint>

// What the geometry is set up from.
struct display_startup_config {
    int32_t client_w = 640, client_h = 480;  // CLIENT_WIDTH, CLIENT_HEIGHT
    int32_t free_client_area = 0;            // FREEFIXCLIENTAREA (2 also selects half-size presentation)
    int32_t scale_mode = 0;                  // the full-screen fit, FullScreenFit
    int32_t fallback_class = 0;              // the window's shrink mode: what full screen looks for
    int32_t aspect_pref = 0;                 // the wide class of FullScWide5 with DETECTWIDEMONITOR, else 0
    int32_t fs_width = 0, fs_height = 0;     // RegWidth3, RegHeight3 (0 picks a mode, -1 the desktop's)
    int32_t status_flag = 0;                 // 1: room for the development status bar below the image
    int32_t use_direct3d = 0;                // USEDIRECT3D
    int32_t refresh = 0, bits = 0;           // FullScFreq, FullScBits
    int32_t fs_key = 115;                    // F4; F2 with EDAMENU
};

// Reads the settings and the registry values above (measuring the screen's aspect first); the
// stored FullScreenFit is taken up as the full-screen fit on the way.
display_startup_config display_startup_config_read();

// The window geometry set up from the record, before the screen page exists, in start-up's order:
// the free client area, the full-screen fit, the fallback and aspect classes, the full-screen size
// overrides, the client size, the accelerated path, the refresh rate and depth, the full-screen key
// and the menu bar's height.
void display_startup_apply(const display_startup_config& config);

// The screen mode after "$init@GLOBAL". A client area taller than the screen places a free window
// so that it fits (place_initial) and otherwise forces full screen; else the saved window state
// (WinStat) decides. The mode is entered only without IGNORESCREENMODE and with SaveScreenpos set.
struct initial_screen_mode {
    bool place_initial = false;
    int32_t enter = 0;  // nonzero: full screen
};
initial_screen_mode initial_screen_mode_choose(int32_t free_client_area, int32_t client_h, int32_t screen_h,
                                               int32_t saved_state, int32_t ignore_screen_mode, int32_t save_screenpos);

// Chooses the mode as above from the settings, the screen and the saved state, places the window or
// enters full screen, and lays the window out again.
void display_enter_initial_mode(int32_t saved_state);
