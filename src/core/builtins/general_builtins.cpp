// The hooks of the general built-ins with their fallbacks, and the registration of every table.
#include "core/builtins/general_builtins.h"

#include "core/vm/builtin.h"

// Answers as if the user had accepted the suggested path, so this fallback never returns an empty
// optional.
std::optional<std::string> general_builtin_fallback::text_save_dialog(const std::string& suggested_path) {
    return suggested_path;
}

// The prompt is ignored; enter_string passes "" when the script gives no default, and then gets ""
// back.
std::string general_builtin_fallback::enter_string_dialog(const std::string&, const std::string& default_text) {
    return default_text;
}

general_builtin_hook_table general_builtin_hooks = general_builtin_hooks_fallbacks;

// Overwrites the whole table, so hooks installed earlier are lost and must be set again
// afterwards.
void general_builtin_hooks_reset() { general_builtin_hooks = general_builtin_hooks_fallbacks; }

// names_unique compares entries within one table only, so it does not catch a name or id shared by
// two of these tables.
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
