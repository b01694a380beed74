// Feeds arbitrary bytes to the fast-read file reader. What it gives must keep its promises: at most
// the lines asked for, each non-empty, without a comment mark, a NUL or a line break, and without
// blanks at either end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/folders/fast_read_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::size_t wanted = size ? data[0] % 5 : 3;
    std::vector<std::string> lines = fast_read_lines(std::span<const uint8_t>(data, size), wanted);
    if (lines.size() > wanted) __builtin_trap();
    for (const std::string& l : lines) {
        if (l.empty() || uint8_t(l.front()) <= 0x20 || uint8_t(l.back()) <= 0x20) __builtin_trap();
        if (l.find(';') != std::string::npos || l.find("//") != std::string::npos) __builtin_trap();
        if (l.find('\0') != std::string::npos || l.find('\n') != std::string::npos) __builtin_trap();
        if (l.size() > size) __builtin_trap();
    }
    return 0;
}
