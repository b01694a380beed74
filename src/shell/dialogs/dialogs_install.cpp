/*
 * Connects the dialogs to the program by filling the hook tables of the start-up, the text
 * renderer and the general built-ins, and by registering the settings built-ins. Those parts then
 * reach the dialogs through function pointers. Nothing is loaded here: the settings are read when
 * start-up calls its hook.
 */
#include "shell/dialogs/dialogs_install.h"

#include "core/builtins/general_builtins.h"
#include "core/config/registry.h"
#include "core/vm/builtin.h"
#include "core/vm/skip_state.h"
#include "graphics/text/text_render.h"
#include "shell/app/startup_hooks.h"
#include "shell/dialogs/enter_string.h"
#include "shell/dialogs/screen_capture.h"
#include "shell/dialogs/settings_builtins.h"
#include "shell/dialogs/settings_dialogs.h"
#include "core/config/user_settings.h"

void dialogs_install() {
    // The settings, and the skip's "already read" switch kept beside them.
    startup_hooks.user_settings_read = [] {
        user_settings_load();
        // The switch's present value is passed as the fallback for a missing entry.
        set_fast_mode_already_read(
            reg_read_int(reg_global_name(), reg_local_name(), "FastModeFlg_AR", get_fast_mode_already_read()));
    };
    text_render_hooks.font_is_proportional = font_is_proportional;
    text_render_hooks.font_is_listed = font_is_listed;
    general_builtin_hooks.enter_string_dialog = enter_string_dialog;
    general_builtin_hooks.text_save_dialog = text_save_dialog;
    general_builtin_hooks.speed_dialog = speedconfig_dialog;
    general_builtin_hooks.volume_dialog = volumeconfig_dialog;
    builtin_register_table(settings_builtins());
}
