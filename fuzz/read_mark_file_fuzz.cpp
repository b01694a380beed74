// Feeds arbitrary bytes to the read-mark file reader. What it keeps must keep its promises: every
// entry's name fits its field, its line count is positive and its bitmap has the size its line count
// gives; writing the entries again gives the file's bytes up to the first damaged entry (all of them
// for an undamaged file), apart from the three ignored words.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/vm/read_mark_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    read_mark_file_contents contents = read_mark_file_parse(std::span<const uint8_t>(data, size));
    std::vector<const read_mark_entry*> list;
    for (const read_mark_entry& e : contents.entries) {
        if (e.name.size() >= read_mark_name_size || e.line_count < 1) __builtin_trap();
        if (int64_t(e.bitmap.size()) != read_mark_bitmap_size(e.line_count)) __builtin_trap();
        list.push_back(&e);
    }
    std::vector<uint8_t> again = read_mark_file_build(list);
    if (contents.damaged ? again.size() >= size : again.size() != size) __builtin_trap();
    std::size_t pos = 0;
    for (const read_mark_entry& e : contents.entries) {
        // The name up to its NUL and the two sizes match; the ignored words and the padding after the
        // NUL are written as zeros.
        if (std::memcmp(again.data() + pos, data + pos, e.name.size() + 1) != 0) __builtin_trap();
        if (std::memcmp(again.data() + pos + 128, data + pos + 128, 8) != 0) __builtin_trap();
        pos += read_mark_header_size;
        if (std::memcmp(again.data() + pos, data + pos, e.bitmap.size()) != 0) __builtin_trap();
        pos += e.bitmap.size();
    }
    return 0;
}
