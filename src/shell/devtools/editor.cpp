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

constexpr std::size_t command_max = 2047;
std::vector<uint32_t> editors;  // started, not yet reaped

// Replaces the first occurrence of the mark in any word; false when no word holds it.
bool replace_first(std::vector<std::string>& words, std::string_view mark, std::string_view by) {
    for (std::string& w : words) {
        std::size_t at = w.find(mark);
        if (at == std::string::npos) continue;
        w.replace(at, mark.size(), by);
        return true;
    }
    return false;
}

}  // namespace

std::optional<std::vector<std::string>> editor_command_words(std::string_view command, std::string_view source,
                                                             int32_t line) {
    if (command.size() > command_max) return std::nullopt;
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(std::move(word));
    if (words.empty()) return std::nullopt;
    replace_first(words, "%fn%", source);
    replace_first(words, "%line%", std::to_string(line));
    return words;
}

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
