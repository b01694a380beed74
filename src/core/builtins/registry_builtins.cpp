// Registry values of the program's key, the development options, the fast-mode preference and the
// watch list.
//
// Writing "FullScreenFit" (in any case) applies the stored full-screen fit again.
#include <array>
#include <string>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/vm/skip_state.h"

using namespace builtins;

namespace {

// reg_get_string$ keeps at most 2047 bytes.
constexpr std::size_t reg_text_size = 2048;

// Both writers below call this after their write, so that applying the stored fit picks up the new
// value. Any other name falls through without effect.
void fit_rule(const std::string& name) {
    if (sjis_iequal(name, "FullScreenFit")) full_screen_fit_set(-1);
}

// reg_get_int(name [, default = 0]).
int reg_get_int(const builtin_call& call) {
    // The argument count decides whether a second argument is read; a call with the name alone
    // falls back to 0.
    int32_t fallback = call.argc >= 2 ? arg_int(call, 2) : 0;
    vm_push_int(reg_read_int(reg_global_name(), reg_local_name(), arg_text(call, 1), fallback));
    return 0;
}

// reg_get_string$(name [, default = ""]).
int reg_get_string(const builtin_call& call) {
    std::string fallback = call.argc >= 2 ? arg_text(call, 2) : std::string();
    push_text(reg_read_string(reg_global_name(), reg_local_name(), arg_text(call, 1), fallback, reg_text_size));
    return 0;
}

// reg_set_int(name, value). The name is kept in a local because the write and the fit rule both
// need it. The script gets 0 in each case.
int reg_set_int(const builtin_call& call) {
    std::string name = arg_text(call, 1);
    reg_write_int(reg_global_name(), reg_local_name(), name, arg_int(call, 2));
    fit_rule(name);
    vm_push_int(0);
    return 0;
}

// reg_write_string(name, text). Runs the same fit rule as reg_set_int, so "FullScreenFit" written
// as text also applies the fit.
int reg_write_string(const builtin_call& call) {
    std::string name = arg_text(call, 1);
    reg_write_text(reg_global_name(), reg_local_name(), name, arg_text(call, 2));
    fit_rule(name);
    vm_push_int(0);
    return 0;
}

// The development options; 0 in a packaged run.
template <int (*option)()>
int development_option(const builtin_call&) {
    // The getter is a template argument, giving one built-in per option without a body for each.
    // It is called only while run_mode is 0.
    vm_push_int(run_mode == 0 ? option() : 0);
    return 0;
}

// Pushes the flag back exactly as given: 5 gives 5, not 1.
int fast_mode_flag_set(const builtin_call& call) {
    int32_t flag = arg_int(call, 1);
    set_fast_mode_already_read(flag);
    vm_push_int(flag);
    return 0;
}

int watch_list(const builtin_call& call) {
    watch_list_set(arg_text(call, 1));
    vm_push_int(0);
    return 0;
}

// The strings are the names scripts call, so their spelling, "reprot" included, must match what
// scripts write.
constexpr std::array registry_table = {
    builtin("reg_get_int", reg_get_int),
    builtin("reg_get_string$", reg_get_string),
    builtin("reg_set_int", reg_set_int),
    builtin("reg_write_string", reg_write_string),
    builtin("option_reprot_no_voice", development_option<get_reprot_no_voice>),
    builtin("option_reprot_no_pic", development_option<get_reprot_no_pic>),
    builtin("option_log_no_voice", development_option<get_log_no_voice>),
    builtin("option_log_no_pic", development_option<get_log_no_pic>),
    builtin("fast_mode_flag_set", fast_mode_flag_set),
    builtin("watch_list", watch_list),
};
// A name entered twice in this table stops the build.
static_assert(names_unique(registry_table));

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const builtin_entry> registry_builtins() { return registry_table; }
