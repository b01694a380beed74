// The hooks of the general built-ins with their fallbacks, and the registration of every table.
#include "core/builtins/general_builtins.h"

#include "core/config/registry.h"
#include "core/vm/builtin.h"
#include "platform/os_process.h"

namespace {

void no_skip_off() {}
void fast_mode_registry_only(int32_t flag) {
    reg_write_int(reg_global_name(), reg_local_name(), "FastModeFlg_AR", flag);
}
int32_t no_screen_page() { return 0; }
bool no_page(int32_t) { return false; }
void no_page_save(int32_t, const std::string&) {}
void no_shrink(int32_t) {}
void no_cursor(const std::string&) {}
void no_drop(bool) {}
void no_mask(int32_t) {}
std::optional<std::string> suggested_path_as_is(const std::string& suggested) { return suggested; }
std::string default_text_as_is(const std::string&, const std::string& default_text) { return default_text; }
void no_dialog() {}

constexpr general_builtin_hook_table fallbacks = {
    .skip_off = no_skip_off,
    .fast_mode_already_read_set = fast_mode_registry_only,
    .screen_page = no_screen_page,
    .front_buffer_set = no_page,
    .page_save_kwt = no_page_save,
    .window_shrink_apply = no_shrink,
    .movie_cursor_load = no_cursor,
    .drop_accept_files = no_drop,
    .double_click_mask_set = no_mask,
    .text_save_dialog = suggested_path_as_is,
    .enter_string_dialog = default_text_as_is,
    .speed_dialog = no_dialog,
    .volume_dialog = no_dialog,
    .open_url = os_open_url,
    .open_document = os_open_document,
};

}  // namespace

general_builtin_hook_table general_builtin_hooks = fallbacks;

void general_builtin_hooks_reset() { general_builtin_hooks = fallbacks; }

void core_general_builtins_register() {
    builtin_register_table(string_builtins());
    builtin_register_table(number_builtins());
    builtin_register_table(array_builtins());
    builtin_register_table(variable_builtins());
    builtin_register_table(state_builtins());
    builtin_register_table(box_builtins());
    builtin_register_table(text_file_builtins());
    builtin_register_table(clipboard_builtins());
    builtin_register_table(desktop_builtins());
    builtin_register_table(registry_builtins());
    builtin_register_table(shell_builtins());
}
