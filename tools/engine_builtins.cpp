/*
 * Clears the built-in index, lets the subsystem installs fill it again, and copies its entries out
 * by position.
 */
#include "tools/engine_builtins.h"

#include "core/vm/builtin_dispatch.h"
#include "shell/app/install.h"

std::vector<builtin_entry> engine_builtins() {
    builtin_index_clear();
    subsystems_install();
    std::vector<builtin_entry> out;
    out.reserve(builtin_count());
    for (std::size_t i = 0; i < builtin_count(); ++i) out.push_back(builtin_at(i));
    return out;
}
