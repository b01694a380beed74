// The screen's members of the earlier subsystems' hook tables, filled in one place.
#include "graphics/display/display_hooks.h"

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/config/registry.h"
#include "core/diag/message_box.h"
#include "core/vm/main_loop.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/script_pages.h"
#include "graphics/display/window_geometry.h"
#include "graphics/page/page.h"

void display_hooks_fill() {
    general_builtin_hooks.screen_page = screen_page_handle;
    general_builtin_hooks.front_buffer_set = front_page_set;
    general_builtin_hooks.page_save_kwt = page_save_to_cache;
    general_builtin_hooks.window_shrink_apply = window_shrink_apply;

    main_loop_hooks.fullscreen_toggle_now = fullscreen_toggle_now;
    main_loop_hooks.view_offset_reset = reset_view_offset;

    system_builtin_hooks.fullscreen_active = fullscreen_active;

    // The page layer's other members (the compositor's) stay as they are.
    page_hooks pages = page_get_hooks();
    pages.clear_screen_page = clear_screen_page;
    page_set_hooks(pages);

    // A message box or dialog is never hidden behind a full screen: it leaves full screen first.
    set_before_dialog_callback(fullscreen_leave_before_dialog);

    // Leaving full screen re-applies the top-most setting; the keys, the maximise button and the menus
    // switch through the screen-mode switch, which IGNORESCREENMODE hands to the scripts.
    set_fullscreen_callback(topmost_set);
    set_fullscreen_hook_on(fullscreen_hook_enter);
    set_fullscreen_hook_off(fullscreen_hook_leave);
}
