#include "graphics/graphics_install.h"

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/diag/message_box.h"
#include "core/vm/main_loop.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/script_pages.h"
#include "graphics/display/window_geometry.h"
#include "graphics/page/page_builtins.h"
#include "graphics/page/draw_builtins.h"
#include "graphics/sprite/sprite.h"
#include "graphics/sprite/sprite_builtins.h"

void graphics_install() {
    // The compositor draws the frames; the lock holds requests back.
    main_loop_hooks.frame_rate_gate = [](bool force) { return frame_rate_gate(force ? 1 : 0) != 0; };
    main_loop_hooks.render_frame = sprite_render_frame;
    main_loop_hooks.fullscreen_menu_step = fullscreen_menu_step;
    main_loop_hooks.frame_rate_reset = frame_rate_reset;
    main_loop_hooks.sprite_update_locked = [] { return sprite_update_lock_get() != 0; };
    main_loop_hooks.sprite_reset_all = sprite_reset_all;

    // The screen: the script built-ins' screen page, front page, page saving and shrink mode; the main
    // loop's full-screen switch and view-offset reset; the system built-ins' full-screen question.
    general_builtin_hooks.screen_page = screen_page_handle;
    general_builtin_hooks.front_buffer_set = front_page_set;
    general_builtin_hooks.page_save_kwt = page_save_to_cache;
    general_builtin_hooks.window_shrink_apply = window_shrink_apply;
    main_loop_hooks.fullscreen_toggle_now = fullscreen_toggle_now;
    main_loop_hooks.view_offset_reset = reset_view_offset;
    system_builtin_hooks.fullscreen_active = fullscreen_active;

    // A message box or dialog is never hidden behind a full screen: it leaves full screen first.
    message_box_hooks.before_dialog = fullscreen_leave_before_dialog;

    sprite_builtins_register();
    page_builtins_register();
    draw_builtins_register();
}
