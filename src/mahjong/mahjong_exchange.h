// The exchange between the game state and the script variables that hold it.
//
// Each exchanged variable is found by the crc32 of its full name in the table of its scope (0 system,
// 1 save), without an index hint. An integer is copied as the value word; an integer array as its first
// elements, as many as both the module and the script array hold (the script array's count is the
// product of its two inner extents). The module never creates a variable.
//
// A variable that is missing, or that holds another type than the module expects (an integer where an
// array is expected, a float array, ...), raises the error box "item[%s]が発見できませんでした" and is
// skipped; the module keeps its previous value. Each built-in call shows one box per missing name: the
// import reports the names it reads, the export only the names that only it writes.
#pragma once

#include "mahjong/mahjong_state.h"

// Copies every variable of direction both, then every one of direction in, into the state.
void mahjong_import_vars(mahjong_state& st);
// Copies the state into every variable of direction both, then every one of direction out.
void mahjong_export_vars(mahjong_state& st);

// The exchanged names, in table order (tests and tools).
struct mahjong_var_info {
    const char* name;
    uint32_t scope;
    int32_t length;  // 0 for an integer, else the number of array elements the module holds
    enum class direction : uint8_t { both, in, out } dir;
};
int mahjong_var_count();
mahjong_var_info mahjong_var_at(int index);
