// Feeds arbitrary texts to the "/DEBUG:" reader and the editor-template splitter. The first byte
// splits the rest into a command and a source path. The reader must give 0 without the switch; the
// splitter must refuse what is longer than 2047 bytes, never give an empty list, and put the source
// path in at most one word whatever it holds, adding no word.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/devtools/debugger_link.h"
#include "shell/devtools/devtools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t cut = std::min<std::size_t>(data[0], all.size());
    std::string_view command = all.substr(0, cut), source = all.substr(cut);

    uint32_t n = debugger_switch_number(all);
    if (n != 0 && all.find("/DEBUG:") == std::string_view::npos) __builtin_trap();

    auto words = editor_command_words(command, source, 12);
    if (command.size() > 2047 && words) __builtin_trap();
    if (!words) return 0;
    if (words->empty()) __builtin_trap();
    // The source never adds or splits words: the same count as with an empty source.
    auto plain = editor_command_words(command, "", 12);
    if (!plain || plain->size() != words->size()) __builtin_trap();
    std::size_t grown = 0;
    for (std::size_t i = 0; i < words->size(); ++i) grown += (*words)[i].size() - (*plain)[i].size();
    if (grown != 0 && grown != source.size()) __builtin_trap();
    return 0;
}
