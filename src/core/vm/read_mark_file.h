// The read-mark file: which lines of each compiled script the player has seen, kept across runs.
//
// A plain sequence of entries up to the end of the file, little-endian, no header, magic or count:
//
//   offset  size  field
//   0       128   script object name ("START.BVO"), NUL-padded; at least one NUL
//   128     4     i32 size: bytes of the bitmap, (line_count + 7) / 8 + 16
//   132     4     i32 line_count: the object's line count when the marks were made, at least 1
//   136     12    three words without meaning; written as 0, ignored on reading
//   148     size  bitmap: bit (line mod 8) of byte (line / 8), least significant first, 1 = read
//
// Reading keeps the entries up to the first damaged one and drops that one and everything after it:
// an entry whose name has no NUL, whose line count is below 1, whose size differs from the one its
// line count gives, or that runs past the end of the file (a header or a bitmap cut short) is
// damaged. A file spoilt near its end so still gives the player the history before the spoilt part.
//
// No Shift-JIS literals here: the fuzz target compiles this file without the CP932 character set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr std::size_t read_mark_name_size = 128;
constexpr std::size_t read_mark_header_size = 148;

struct read_mark_entry {
    std::string name;  // at most 127 bytes
    int32_t line_count;
    std::vector<uint8_t> bitmap;  // read_mark_bitmap_size(line_count) bytes
};

// What a file gives: its good entries in file order, and whether a damaged entry ended them.
struct read_mark_file_contents {
    std::vector<read_mark_entry> entries;
    bool damaged;
};

// The bitmap size for a line count: (line_count + 7) / 8 + 16.
constexpr int64_t read_mark_bitmap_size(int64_t line_count) { return (line_count + 7) / 8 + 16; }

// The entries before the first damaged one (rules above).
read_mark_file_contents read_mark_file_parse(std::span<const uint8_t> file);
// The file bytes of the entries in the given order. A name is cut to 127 bytes.
std::vector<uint8_t> read_mark_file_build(std::span<const read_mark_entry* const> entries);
