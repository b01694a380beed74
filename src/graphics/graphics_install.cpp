#include "graphics/graphics_install.h"

#include "core/vm/main_loop.h"
#include "graphics/sprite/sprite.h"
#include "graphics/sprite/sprite_builtins.h"

void graphics_install() {
    main_loop_hooks.frame_rate_gate = [](bool force) { return frame_rate_gate(force ? 1 : 0) != 0; };
    main_loop_hooks.render_frame = sprite_render_frame;
    main_loop_hooks.frame_rate_reset = frame_rate_reset;
    main_loop_hooks.sprite_update_locked = [] { return sprite_update_lock_get() != 0; };
    main_loop_hooks.sprite_reset_all = sprite_reset_all;
    sprite_builtins_register();
}
