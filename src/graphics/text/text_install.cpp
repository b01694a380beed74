#include "graphics/text/text_install.h"

#include "core/vm/main_loop.h"
#include "graphics/text/backlog.h"

void text_install() {
    // Every reset after the first starts the backlog empty; a load then puts the saved copy back.
    main_loop_hooks.backlog_clear = backlog_clear_all;
    backlog_builtins_register();
}
