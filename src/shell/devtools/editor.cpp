// The author's editor, opened at a line of a script.
#include <algorithm>
#include <string>
#include <vector>

#include "core/config/run_mode.h"
#include "core/diag/message_box.h"
#include "platform/os_files.h"
#include "platform/os_process.h"
#include "shell/devtools/devtools.h"
#include "shell/devtools/devtools_internal.h"
#include "shell/window/window_settings.h"

namespace {

std::vector<uint32_t> editors;  // started, not yet reaped

}  // namespace

void editor_open_at_line(const char* object_name, int32_t line) {
    if (run_mode != 0 || editor_command.empty() || !object_name) return;
    before_dialog_hook();
    std::string source = source_path_of(object_name, "txt");
    if (source.empty() || !os_is_file(source)) source = source_path_of(object_name, "bvs");
    // The editor is given the path as the desktop writes it.
    if (std::string real = os_real_path(source); !real.empty()) source = real;
    std::optional<std::vector<std::string>> words = editor_command_words(editor_command, source, line);
    if (!words) return;
    // An editor that cannot be started is passed over.
    if (uint32_t child = os_spawn(*words, "")) editors.push_back(child);
}

void editor_open_at_title_line() {
    const script_position& at = current_position();
    editor_open_at_line(at.name.c_str(), at.line);
}

void editors_reap() {
    std::erase_if(editors, [](uint32_t child) { return os_child_poll(child).has_value(); });
}

void editor_state_clear() { editors.clear(); }
