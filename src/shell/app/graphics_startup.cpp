#include "shell/app/graphics_startup.h"

#include <algorithm>
#include <cstdint>

#include "core/config/settings.h"
#include "core/diag/machine.h"
#include "core/diag/main_window.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "graphics/image/image_cache.h"
#include "graphics/page/page.h"
#include "graphics/sprite/sprite.h"

namespace {

constexpr uint64_t image_cache_min = uint64_t(16) << 20;
constexpr uint64_t image_cache_max = uint64_t(256) << 20;

}  // namespace

void graphics_startup() {
    const int32_t w = env_client_width(), h = env_client_height();

    // The paint handler comes before the geometry handler; set_screen_page below finds it in place.
    msg_handler_add(screen_paint_handler);
    window_set_client_size(w, h, 0);
    window_rects_compute();
    if (env_usedirect3d()) d3d_present_init(w, h);
    set_image_cache_size(uint32_t(std::clamp(available_physical_memory() / 2, image_cache_min, image_cache_max)));

    set_screen_page(page_create32_clear(w, h, 1));
    window_relayout();
}

void graphics_keep_init_state() {
    sprite_keep_all();
    page_keep_all();
}
