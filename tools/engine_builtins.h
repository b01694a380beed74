// Every built-in the program answers, for the tools: the disassembler prints calls by name and the
// assembler warns about names that no part of the engine answers. The list is what the program's
// own installs register, so a subsystem's new table reaches the tools with its install.
#pragma once
#include <vector>

#include "core/vm/builtin.h"

// The entries of every table the program registers, ordered by id.
std::vector<builtin_entry> engine_builtins();
