// The texts the development aids read from outside: the editor command and the "/DEBUG:" switch.
// Plain text work, with no state.
#include <string>
#include <string_view>
#include <vector>

#include "shell/devtools/debugger_link.h"
#include "shell/devtools/devtools.h"

namespace {

constexpr std::size_t command_max = 2047;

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

bool read_decimal(std::string_view s, uint32_t* out) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    uint64_t v = 0;
    std::size_t digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
        v = v * 10 + uint64_t(s[i] - '0');
        if (v > 0xFFFFFFFFull) return false;
    }
    if (!digits) return false;
    *out = uint32_t(v);
    return true;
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
    // The line first: the source path goes in last and is never searched for marks.
    replace_first(words, "%line%", std::to_string(line));
    replace_first(words, "%fn%", source);
    return words;
}

uint32_t debugger_switch_number(std::string_view command_line) {
    std::size_t at = command_line.find("/DEBUG:");
    if (at == std::string_view::npos) return 0;
    std::string_view digits = command_line.substr(at + 7, 13);
    uint32_t n = 0;
    return read_decimal(digits, &n) ? n : 0;
}

