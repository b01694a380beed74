/*
 * Registers the module's table of built-ins with the VM's dispatcher.
 */
#include "mahjong/mahjong_install.h"

#include "core/vm/builtin_dispatch.h"
#include "mahjong/mahjong_builtins.h"

void mahjong_install() { builtin_register_table(mahjong_builtins()); }
