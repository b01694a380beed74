// The settings file's grammar: turns the text of a settings file into the list of key entries.
//
// This part reads texts only; opening the files (through the data sources) is env_load's.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One key of the file, in file order; duplicates are kept as read (lookups take the first).
struct env_entry {
    std::string key;
    std::string value;  // macros expanded, every "|" character a space
};

constexpr std::size_t env_line_max = 511;   // bytes of one line, its line feed included
constexpr int env_lines_max = 400;          // lines read in all, over every chained file
constexpr std::size_t env_value_max = 511;  // bytes of a value after macro expansion
constexpr std::size_t env_value_search = 99;  // bytes after the key in which the value must start
constexpr int env_macro_count = 10;
// Bytes of one file that the line limit can ever reach (a line feed may come as CR LF).
constexpr std::size_t env_file_read_max = std::size_t(env_lines_max) * (env_line_max + 1);

// The state of one reading, carried across chained files.
struct env_reader {
    std::vector<env_entry> entries;
    std::array<std::string, env_macro_count> macros;  // macro N is "%N" until defined
    int lines_left = env_lines_max;
};

env_reader env_reader_start();

// Reads one file's text into the reader. Returns the file name of a "#chain" line, where reading goes
// on, or none when reading ends (end of the text, "[EOF]", or the line limit).
std::optional<std::string> env_read_text(env_reader& reader, std::string_view text);

// The decimal reading of settings and registry values: leading white space, an optional sign, then the
// digits up to the first other character ("12ab" is 12, "abc" and "0x10" 0). A number out of range
// gives INT_MAX or INT_MIN.
int env_decimal(std::string_view text);
