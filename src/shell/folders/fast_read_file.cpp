/*
 * Walks the bytes line by line, trims each line to its usable part and keeps those with something
 * left, until the wanted count is reached or the bytes run out.
 */
#include "shell/folders/fast_read_file.h"

#include <algorithm>
#include <string_view>

namespace {

std::string usable_part(std::string_view line) {
    line = line.substr(0, line.find('\0'));
    line = line.substr(0, std::min(line.find(';'), line.find("//")));
    // The cast matters where char is signed: a Shift-JIS byte such as 0x83 would be negative and
    // count as blank.
    auto blank = [](char c) { return uint8_t(c) <= 0x20; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return std::string(line);
}

}  // namespace

std::vector<std::string> fast_read_lines(std::span<const uint8_t> bytes, std::size_t wanted) {
    std::vector<std::string> lines;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!text.empty() && lines.size() < wanted) {
        std::size_t end = text.find('\n');
        std::string line = usable_part(text.substr(0, end));
        if (!line.empty()) lines.push_back(std::move(line));
        // Without a last "\n", end + 1 would wrap to 0 and the loop would never advance.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}
