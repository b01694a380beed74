// Every built-in the program answers, for the tools: the disassembler prints calls by name and the
// assembler warns about names that no part of the engine answers.
//
// A subsystem that adds a table of built-ins adds it to engine_builtins, beside its registration at
// start-up.
#pragma once
#include <vector>

#include "core/vm/builtin.h"

// The entries of every table the program registers, table by table.
std::vector<builtin_entry> engine_builtins();
