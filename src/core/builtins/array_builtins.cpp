// Array built-ins: new arrays of given sizes, the default arrays and copies.
//
// Each pushes a new array with one reference; its element type is the built-in's, whatever the
// argument holds. Object pointers are looked up again after every creation, since making an object
// may move the others.
#include <array>
#include <string>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/diag/report_error.h"

using namespace builtins;

namespace {

// The default array of a type: 1 x 1 x 1.
void push_default(uint32_t type) { vm_push_bits(type, array_create(type, 1, 1, 1)); }

// Sizes from the arguments, outermost first: one gives 1 x 1 x a1, two 1 x a1 x a2, three (or more,
// the rest unused) a1 x a2 x a3; none gives the default. A size below 1 is reported and the default
// array is pushed.
int array_new(const builtin_call& call, uint32_t type) {
    int32_t size[3] = {1, 1, 1};
    int n = call.argc < 3 ? call.argc : 3;
    for (int k = 1; k <= n; ++k) size[3 - n + (k - 1)] = arg_int(call, k);
    for (int32_t s : size) {
        if (s < 1) {
            report_error("配列数は1以上を指定してください。");
            push_default(type);
            return 0;
        }
    }
    uint32_t handle = array_create(type, uint32_t(size[0]), uint32_t(size[1]), uint32_t(size[2]));
    // Sizes beyond the element limit make nothing; the default array stands in.
    if (handle == 0) {
        push_default(type);
        return 0;
    }
    vm_push_bits(type, handle);
    return 0;
}

int int_array_new(const builtin_call& call) { return array_new(call, type_int_array); }
int float_array_new(const builtin_call& call) { return array_new(call, type_float_array); }
int string_array_new(const builtin_call& call) { return array_new(call, type_string_array); }

int int_array_default(const builtin_call&) {
    push_default(type_int_array);
    return 0;
}
int float_array_default(const builtin_call&) {
    push_default(type_float_array);
    return 0;
}
int string_array_default(const builtin_call&) {
    push_default(type_string_array);
    return 0;
}

// The argument's array when it is one of the accepted kinds; none otherwise.
uint32_t source_array(const builtin_call& call, bool strings) {
    const value_slot* s = arg_slot(call, 1);
    if (!s) return 0;
    uint32_t type = slot_type(*s);
    bool fits = strings ? type == type_string_array : type == type_int_array || type == type_float_array;
    return fits && slot_array(*s) ? slot_handle(*s) : 0;
}

// int_array_copy and float_array_copy: the 32-bit elements of an int or float array under the
// built-in's type.
int number_array_copy(const builtin_call& call, uint32_t type) {
    uint32_t from = source_array(call, false);
    if (from == 0) {
        report_error("配列が初期化されていません。");
        push_default(type);
        return 0;
    }
    const array_object* src = array_find(from, type_int_array);
    uint32_t handle = array_create(type, src->dim_outer, src->dim_middle, src->dim_inner);
    src = array_find(from, type_int_array);
    if (array_object* dst = array_find(handle, type)) {
        uint32_t count = array_element_count(src);
        for (uint32_t i = 0; i < count; ++i) array_elements(dst)[i] = array_elements(src)[i];
    }
    vm_push_bits(type, handle);
    return 0;
}

int int_array_copy(const builtin_call& call) { return number_array_copy(call, type_int_array); }
int float_array_copy(const builtin_call& call) { return number_array_copy(call, type_float_array); }

// string_array_copy: every element a new string with the same text (a null element gives an empty
// one).
int string_array_copy(const builtin_call& call) {
    uint32_t from = source_array(call, true);
    if (from == 0) {
        report_error("配列が初期化されていません。");
        push_default(type_string_array);
        return 0;
    }
    const array_object* src = array_find(from, type_string_array);
    uint32_t count = array_element_count(src);
    uint32_t handle = array_create(type_string_array, src->dim_outer, src->dim_middle, src->dim_inner);
    for (uint32_t i = 0; i < count && array_find(handle, type_string_array); ++i) {
        std::string text = string_text(array_elements(array_find(from, type_string_array))[i]);
        uint32_t copy = string_create(text.data(), text.size());
        uint32_t& element = array_elements(array_find(handle, type_string_array))[i];
        string_release(element);
        element = copy;
    }
    vm_push_bits(type_string_array, handle);
    return 0;
}

constexpr std::array array_table = {
    builtin("int_array_new", int_array_new),
    builtin("float_array_new", float_array_new),
    builtin("string_array_new", string_array_new),
    builtin("int_array_default", int_array_default),
    builtin("float_array_default", float_array_default),
    builtin("string_array_default", string_array_default),
    builtin("int_array_copy", int_array_copy),
    builtin("float_array_copy", float_array_copy),
    builtin("string_array_copy", string_array_copy),
};
static_assert(names_unique(array_table));

}  // namespace

std::span<const builtin_entry> array_builtins() { return array_table; }
