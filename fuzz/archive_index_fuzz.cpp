// Feeds arbitrary bytes to the archive index reader as a whole archive file. Whatever it accepts must
// keep its promises: every member lies inside the file after the index, the file ends exactly at the
// last byte of data, keys ascend, and every key is found by the binary search.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/files/archive_index.h"

namespace {

template <typename Entry>
void check(std::span<const Entry> index, uint64_t data_start, uint64_t file_size) {
    if (index.empty()) __builtin_trap();
    uint64_t end = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const Entry& e = index[i];
        uint64_t last = uint64_t(e.offset) + e.size;
        if (e.offset < data_start || last > file_size) __builtin_trap();
        if (i > 0 && index[i - 1].key > e.key) __builtin_trap();
        const Entry* found = archive_find(index, e.key);
        if (!found || found->key != e.key || found > &e) __builtin_trap();
        end = std::max(end, last);
    }
    if (end != file_size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::span<const uint8_t> file(data, size);
    std::optional<archive_index> index = archive_read(file);
    if (!index) return 0;
    std::optional<archive_layout> layout = archive_read_header(file, size);
    if (!layout || layout->version != index->version) __builtin_trap();
    uint64_t data_start = archive_header_size + layout->index_size;
    if (index->version == 3)
        check(std::span<const archive_entry64>(index->index64), data_start, size);
    else
        check(std::span<const archive_entry32>(index->index32), data_start, size);
    return 0;
}
