#include "shell/app/install.h"

#include "core/core_install.h"
#include "graphics/graphics_install.h"
#include "graphics/text/text_install.h"
#include "mahjong/mahjong_install.h"
#include "core/builtins/system_builtins.h"
#include "core/diag/message_box.h"
#include "shell/app/shutdown.h"
#include "shell/input/input_install.h"
#include "shell/save/save_install.h"
#include "shell/window/window_install.h"

// In subsystem order, which is also the order in which start-up brings them up: a later install may
// overwrite what an earlier one put in a table, never the other way round.
void subsystems_install() {
    core_install();
    graphics_install();
    text_install();
    // The rest of the text engine (glyph caches, message engine, text built-ins), sound and movies
    // install here, in that order, as each is built.
    input_install();
    window_install();
    // The orderly end: the program-end built-in and the fatal box's Cancel take its steps.
    system_builtin_hooks.exit_store_settings = exit_store_settings;
    system_builtin_hooks.shutdown_cleanup = shutdown_cleanup;
    message_box_hooks.before_exit = abort_hook;
    save_install();
    // Dialogs and the development aids install here, in that order, as each is built.
    mahjong_install();
}
