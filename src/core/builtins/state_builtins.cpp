// Settings and state read by scripts: the screen size, the screen page, the locale, the kind of run,
// the difficulty and the game speed.
#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/builtins/general_builtins.h"
#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "platform/os_system.h"

using namespace builtins;

namespace {

int client_width(const builtin_call&) {
    vm_push_int(env_client_width());
    return 0;
}

int client_height(const builtin_call&) {
    vm_push_int(env_client_height());
    return 0;
}

// Goes through the hook table on each call, so a hook filled after registration takes effect at
// once. The fallback gives 0, no page.
int screen_page(const builtin_call&) {
    vm_push_int(general_builtin_hooks.screen_page());
    return 0;
}

int system_locale(const builtin_call&) {
    // Script integers are signed 32-bit values, hence the cast.
    vm_push_int(int32_t(os_locale_id()));
    return 0;
}

// The same run_mode test that opens the development options in the registry built-ins.
int is_development_run(const builtin_call&) {
    vm_push_int(run_mode == 0 ? 1 : 0);
    return 0;
}

int get_nanido(const builtin_call&) {
    vm_push_int(nanido_value());
    return 0;
}

int get_game_speed(const builtin_call&) {
    vm_push_int(game_speed_value());
    return 0;
}

// Ignores its arguments but still pushes a value, as the other built-ins here do, so a script can
// use the call in an expression.
int stub_zero(const builtin_call&) {
    vm_push_int(0);
    return 0;
}

constexpr std::array state_table = {
    builtin("client_width", client_width),
    builtin("client_height", client_height),
    builtin("screen_page", screen_page),
    builtin("system_locale", system_locale),
    builtin("is_development_run", is_development_run),
    builtin("get_nanido", get_nanido),
    builtin("get_game_speed", get_game_speed),
    builtin("stub_zero", stub_zero),
};
// Checks for duplicates within this table only, at build time.
static_assert(names_unique(state_table));

}  // namespace

std::span<const builtin_entry> state_builtins() { return state_table; }
