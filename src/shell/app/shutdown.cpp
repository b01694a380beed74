/*
 * Ends a run in order: the settings go to the registry first, then the data files are written and
 * the window is taken out of full screen. Three flags, each set before its step's work, make a
 * repeated or nested call return at once, so direct callers and the exit path can share the same
 * steps. After orderly_exit has taken them, the registered call finds nothing left to do.
 */
#include "shell/app/shutdown.h"

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/diag/main_window.h"
#include "core/vm/main_loop.h"
#include "core/vm/read_marks.h"
#include "core/vm/skip_state.h"
#include "graphics/display/screen_present.h"
#include "graphics/display/window_geometry.h"
#include "graphics/text/glyph_cache.h"
#include "platform/os_present.h"
#include "platform/os_process.h"
#include "shell/app/startup_hooks.h"

namespace {

bool settings_stored = false;
bool cleaned_up = false;
bool persisted = false;
bool abort_armed = false;

void orderly_exit_steps() {
    exit_store_settings();
    shutdown_cleanup();
}

}  // namespace

void exit_store_settings() {
    if (settings_stored) return;
    settings_stored = true;
    // Start-up sets this to 1 and an orderly end clears it. After abort_hook it is already 0, so a
    // later call here leaves the stored window state alone.
    if (reg_value_int(reg_value::AbnormalTerminateFlg) != 0) {
        bool full = menu_autohide_enabled() != 0;
        reg_value_set(reg_value::WinStat, full ? 1 : 0);
        reg_value_set(reg_value::NANIDO, nanido_value());
        reg_value_set(reg_value::GameSpeed, game_speed_value());
        reg_value_set(reg_value::TOPMOST, get_topmost());
        reg_value_set(reg_value::FullScFreq, get_full_screen_freq());
        reg_value_set(reg_value::FullScBits, get_full_screen_bits());
        // In full screen the stored position stays as it was, ready for the next start in a
        // window.
        if (!full && os_window_exists(main_window())) {
            os_rect r = os_window_rect(main_window());
            reg_value_set(reg_value::WinPosX, r.left);
            reg_value_set(reg_value::WinPosY, r.top);
        }
    }
    reg_value_set(reg_value::AbnormalTerminateFlg, 0);
    mci_extensions_restore();
    reg_delete_at_exit();
}

void persist_all_once() {
    if (persisted) return;
    persisted = true;
    save_readmarks();
    startup_hooks.system_data_write();
    font_cache_flush();
    main_loop_hooks.audio_reset();
}

void shutdown_cleanup() {
    if (cleaned_up) return;
    cleaned_up = true;
    persist_all_once();
    bool titles = !is_fast_skip() && run_mode != 1 && os_window_exists(main_window());
    if (titles) os_window_set_title(main_window(), "KATAZUKE");
    int32_t full = menu_autohide_enabled();
    if (os_window_exists(main_window())) {
        fullscreen_toggle_now(0);
        set_screen_page(nullptr);
    }
    menu_autohide_set(full);
    if (titles) os_window_set_title(main_window(), "KATAZUKE - END");
}

void abort_hook_arm() { abort_armed = true; }

void abort_hook() {
    // Returning here leaves AbnormalTerminateFlg untouched: a box raised after start-up set it but
    // before arming lets the next start find it still set.
    if (!abort_armed) return;
    reg_value_set(reg_value::AbnormalTerminateFlg, 0);
    mci_extensions_restore();
    shutdown_cleanup();
    os_post_quit(0);
}

void atexit_restore() { os_screensaver_inhibit(false); }

void orderly_exit_register() { os_at_exit(orderly_exit_steps); }

void orderly_exit() {
    orderly_exit_steps();
    os_post_quit(0);
    os_exit(0);
}

void shutdown_reset() { settings_stored = cleaned_up = persisted = abort_armed = false; }
