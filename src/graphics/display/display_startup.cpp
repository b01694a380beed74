// Start-up of the window geometry: the settings and registry values it takes, and the first mode.
#include "graphics/display/display_startup.h"

#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/config/run_mode.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "platform/os_system.h"

namespace {

// Gathers the start-up values into one record, applies that record to the window geometry, and
// later chooses between a window and full screen. The choice itself is a pure function of its
// arguments; display_enter_initial_mode supplies the live values and acts on the result. Reading
// comes before applying, and the initial mode is entered after both.
constexpr int32_t key_f2 = 0x71, key_f4 = 115;

}  // namespace

display_startup_config display_startup_config_read() {
    display_startup_config c;
    c.client_w = env_client_width();
    c.client_h = env_client_height();
    c.free_client_area = env_freefixclientarea();
    // This comes before the next read because it takes up the stored fit that reg_options then
    // supplies.
    full_screen_fit_set(-1);
    c.scale_mode = reg_options.full_screen_fit;
    // The screen's aspect is measured before reg_full_screen_wide is asked below.
    detect_wide_monitor();
    c.fallback_class = window_shrink_mode();
    c.aspect_pref = env_detectwidemonitor() ? reg_full_screen_wide() : 0;
    c.fs_width = reg_full_screen_width();
    c.fs_height = reg_full_screen_height();
    c.status_flag = env_forcedistribute() == 0 && run_mode != 1 ? 1 : 0;
    c.use_direct3d = env_usedirect3d();
    c.refresh = reg_value_int(reg_value::FullScFreq);
    c.bits = reg_value_int(reg_value::FullScBits);
    c.fs_key = env_edamenu() ? key_f2 : key_f4;
    return c;
}

void display_startup_apply(const display_startup_config& c) {
    set_free_client_area(c.free_client_area);
    set_fullscreen_scale_mode(c.scale_mode);
    set_fullscreen_fallback(c.fallback_class);
    set_aspect_preference(c.aspect_pref);
    set_fullscreen_width(c.fs_width);
    set_fullscreen_height(c.fs_height);
    window_set_client_size(c.client_w, c.client_h, c.status_flag);
    if (c.use_direct3d) d3d_present_init(c.client_w, c.client_h);
    set_fullscreen_refresh(c.refresh, c.bits);
    set_fullscreen_key(c.fs_key);
    menu_bar_height_update();
}

initial_screen_mode initial_screen_mode_choose(int32_t free_client_area, int32_t client_h, int32_t screen_h,
                                               int32_t saved_state, int32_t ignore_screen_mode,
                                               int32_t save_screenpos) {
    initial_screen_mode m;
    bool too_tall = client_h > screen_h;
    m.place_initial = free_client_area != 0 && too_tall;
    // A client height of 1080 on a 768-row screen gives mode 1 with a fixed client area; with a
    // free one it gives place_initial and leaves the saved state in charge. Equal heights do not
    // count as too tall.
    int32_t mode = free_client_area == 0 && too_tall ? 1 : saved_state;
    // The two settings hold back only full screen; place_initial stands whatever they say.
    if (ignore_screen_mode == 0 && save_screenpos != 0) m.enter = mode;
    return m;
}

void display_enter_initial_mode(int32_t saved_state) {
    int screen_w = 0, screen_h = 0;
    os_screen_size(&screen_w, &screen_h);
    initial_screen_mode m =
        initial_screen_mode_choose(env_freefixclientarea(), env_client_height(), screen_h, saved_state,
                                   env_ignorescreenmode(), reg_value_int(reg_value::SaveScreenpos));
    if (m.place_initial) window_place_initial();
    if (m.enter) fullscreen_toggle_now(m.enter);
    // The layout is made again even when neither branch above ran.
    window_relayout();
}
