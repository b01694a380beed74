// Variables by name: reading and writing variables whose names a script knows only at run time.
//
// A name is the full variable name: its scope character, the name and its group. A name without an
// at sign after its first character belongs to the group GLOBAL, so "#flag" is "#flag@GLOBAL". The
// variable is found by crc32_str of that full name.
#include <array>
#include <string>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/diag/report_error.h"
#include "core/files/crc.h"
#include "core/vm/variables.h"

using namespace builtins;

namespace {

std::string full_name(std::string name) {
    if (sjis_find_char(name, '@', sjis_char_len(name, 0)) == std::string::npos) name += "@GLOBAL";
    return name;
}

// The variable of that name in the system scope, the save scope or the current thread, in that
// order; null when none exists.
const value_slot* find_by_name(const std::string& name) { return var_find_global(crc32_str(name)); }

// get_variable and get_variable_or_zero: an int variable's value; a variable of another type gives 0.
int get_int(const builtin_call& call, bool report) {
    std::string name = full_name(arg_text(call, 1));
    const value_slot* v = find_by_name(name);
    if (!v) {
        if (report) report_error("get_variable : 変数[ %s ]は存在しません", name.c_str());
        vm_push_int(0);
        return 0;
    }
    vm_push_int(slot_type(*v) == type_int ? slot_int(*v) : 0);
    return 0;
}

// get_variable$ and get_variable_or_empty$: a string variable's text; a variable of another type
// gives "".
int get_text(const builtin_call& call, bool report) {
    std::string name = full_name(arg_text(call, 1));
    const value_slot* v = find_by_name(name);
    if (!v) {
        if (report) report_error("get_variable$ : 変数[ %s ]は存在しません", name.c_str());
        vm_push_string("");
        return 0;
    }
    push_text(slot_type(*v) == type_string ? string_text(slot_handle(*v)) : "");
    return 0;
}

int get_variable(const builtin_call& call) { return get_int(call, true); }
int get_variable_or_zero(const builtin_call& call) { return get_int(call, false); }
int get_variable_text(const builtin_call& call) { return get_text(call, true); }
int get_variable_or_empty(const builtin_call& call) { return get_text(call, false); }

// set_variable(name, value): the scope from the name's first character ("#" system, "@" save, "%"
// thread). A missing variable is made with the value's type and its default; an int or a string is
// then stored, any other value leaves the variable as it is.
int set_variable(const builtin_call& call) {
    std::string text = arg_text(call, 1);
    std::string name = full_name(text);
    uint32_t scope;
    switch (text.empty() ? '\0' : text[0]) {
    case '#': scope = scope_system; break;
    case '@': scope = scope_save; break;
    case '%': scope = scope_thread; break;
    case '_':
        report_error("set_variable : [ %s ]ローカル変数は設定できません", name.c_str());
        vm_push_int(0);
        return 0;
    default:
        report_error("set_variable : [ %s ]変数名が間違っています", name.c_str());
        vm_push_int(0);
        return 0;
    }
    value_slot value{};
    if (const value_slot* s = arg_slot(call, 2)) value = *s;
    uint32_t type = slot_type(value);

    value_slot key{};
    slot_set_name_hash(key, crc32_str(name));
    slot_set_scope(key, scope);
    slot_set_type(key, type);
    value_slot* v = var_find(key, nullptr);
    if (!v) {
        v = var_find_or_create(key, nullptr);
        if (!v) {
            vm_push_int(0);
            return 0;
        }
        slot_set_type(*v, type);
        value_set_default(v);
    }
    if (type == type_int) {
        value_release(v);
        slot_set_int(*v, slot_int(value));
    } else if (type == type_string) {
        value_slot copy;
        value_copy_ref(&copy, &value);
        value_release(v);
        slot_set_object(*v, type_string, slot_handle(copy));
    }
    vm_push_int(0);
    return 0;
}

constexpr std::array variable_table = {
    builtin("get_variable", get_variable),
    builtin("get_variable_or_zero", get_variable_or_zero),
    builtin("get_variable$", get_variable_text),
    builtin("get_variable_or_empty$", get_variable_or_empty),
    builtin("set_variable", set_variable),
};
static_assert(names_unique(variable_table));

}  // namespace

std::span<const builtin_entry> variable_builtins() { return variable_table; }
