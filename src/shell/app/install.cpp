#include "shell/app/install.h"

#include "core/builtins/system_builtins.h"
#include "core/core_install.h"
#include "core/diag/message_box.h"
#include "graphics/graphics_install.h"
#include "graphics/text/text_install.h"
#include "mahjong/mahjong_install.h"
#include "media/movie/movie_install.h"
#include "media/sound/audio_slots.h"
#include "media/sound/audio_state.h"
#include "media/sound/sound_install.h"
#include "shell/app/shutdown.h"
#include "shell/app/startup_hooks.h"
#include "shell/devtools/devtools_install.h"
#include "core/config/user_settings.h"
#include "shell/dialogs/dialogs_install.h"
#include "shell/input/input_install.h"
#include "shell/save/save_file.h"
#include "shell/save/save_install.h"
#include "shell/window/window_install.h"

// In subsystem order, which is also the order in which start-up brings them up: a later install may
// overwrite what an earlier one put in a table, never the other way round.
void subsystems_install() {
    core_install();
    graphics_install();
    text_install();
    sound_install();
    startup_hooks.sound_device_open = sound_startup;
    startup_hooks.audio_state_restore = [] { audio_state_restore(save_header()); };
    // The settings dialogs' previews and re-applied switches reach what plays.
    settings_audio_hooks = {music_master_volume_apply, sound_master_volume_apply, voice_master_volume_apply,
                            audio_switches_apply};
    movie_install();
    input_install();
    window_install();
    // The orderly end: the program-end built-in and the fatal box's Cancel take its steps.
    system_builtin_hooks.exit_store_settings = exit_store_settings;
    system_builtin_hooks.shutdown_cleanup = shutdown_cleanup;
    message_box_hooks.before_exit = abort_hook;
    save_install();
    dialogs_install();
    devtools_install();
    mahjong_install();
}
