/*
 * Runs the graphics steps of start-up, one function for each stage, by handing settings and
 * machine data to the display, page, sprite and image cache code. It keeps no state of its own.
 */
#include "shell/app/graphics_startup.h"

#include <algorithm>
#include <cstdint>

#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/diag/machine.h"
#include "graphics/display/display_startup.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "graphics/image/image_cache.h"
#include "graphics/page/page.h"
#include "graphics/sprite/sprite.h"

namespace {

constexpr uint64_t image_cache_min = uint64_t(16) << 20;
constexpr uint64_t image_cache_max = uint64_t(256) << 20;

}  // namespace

void graphics_startup_paint() {
    set_screen_page(nullptr);
    page_register_cleanup();
}

void graphics_startup_geometry() { display_startup_apply(display_startup_config_read()); }

void graphics_startup_screen() {
    // With 100 MiB available the budget is 50 MiB, with 1 GiB it is capped at 256 MiB. The cap
    // also keeps the value within uint32_t.
    set_image_cache_size(uint32_t(std::clamp(available_physical_memory() / 2, image_cache_min, image_cache_max)));
    set_screen_page(page_create32_clear(env_client_width(), env_client_height(), 1));
    window_relayout();
}

void graphics_keep_init_state() {
    sprite_keep_all();
    page_keep_all();
}

void graphics_enter_initial_mode(int saved_state) { display_enter_initial_mode(saved_state); }
