// Argument reading and result pushing shared by the general built-ins.
//
// Argument k (1-based) is the entry vm_top() - (k - 1). An argument beyond argc reads as 0, 0.0 or
// the empty text: the entries below the arguments belong to the caller, and the stack may hold fewer.
// Texts are copied out of the string table, because any push may move the objects a pointer would
// refer to, and cut to the working limit of 2047 bytes at a character boundary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/vm/builtin.h"
#include "core/vm/value.h"
#include "core/vm/value_stack.h"
#include "platform/os_files.h"
#include "platform/sjis.h"

namespace builtins {

// The longest working text in bytes.
constexpr std::size_t text_max = 2047;

// The entry of argument k, or null when the call passed fewer than k.
inline const value_slot* arg_slot(const builtin_call& call, int k) {
    if (k < 1 || k > call.argc) return nullptr;
    return vm_top() - (k - 1);
}

// An int argument; a float is truncated toward zero (NaN and values outside the int range give
// 0x80000000, as the interpreter converts); any other type reads as 0.
inline int32_t arg_int(const builtin_call& call, int k) {
    const value_slot* s = arg_slot(call, k);
    if (!s) return 0;
    if (slot_type(*s) == type_int) return slot_int(*s);
    if (slot_type(*s) == type_float) {
        float f = slot_float(*s);
        if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
        return int32_t(f);
    }
    return 0;
}

// A float argument; an int is converted; any other type reads as 0.0.
inline float arg_float(const builtin_call& call, int k) {
    const value_slot* s = arg_slot(call, k);
    if (!s) return 0.0f;
    if (slot_type(*s) == type_float) return slot_float(*s);
    if (slot_type(*s) == type_int) return float(slot_int(*s));
    return 0.0f;
}

// A text argument, cut to text_max bytes; anything but a string reads as "".
inline std::string arg_text(const builtin_call& call, int k) {
    const value_slot* s = arg_slot(call, k);
    if (!s || slot_type(*s) != type_string) return {};
    return std::string(sjis_cut(string_text(slot_handle(*s)), text_max));
}

// Pushes a text result, cut to text_max bytes at a character boundary.
inline void push_text(std::string_view text) { vm_push_string(std::string(sjis_cut(text, text_max)).c_str()); }

// Pushes an int result and tells the dispatcher the call is done: return result(v).
inline int result(int32_t value = 0) {
    vm_push_int(value);
    return 0;
}

// A file name of one component that stays inside its folder: no folder part, no "." or "..". Names
// that scripts pass for writing must be bare.
inline bool bare_name(std::string_view name) {
    return os_path_is_contained(name) && sjis_find_char(name, '\\') == std::string_view::npos &&
           sjis_find_char(name, '/') == std::string_view::npos;
}

// For the tables: every name of a table differs from every other.
template <class Table>
constexpr bool names_unique(const Table& table) {
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j)
            if (table[i].name == table[j].name || table[i].id == table[j].id) return false;
    return true;
}

}  // namespace builtins
