#include "core/vm/read_mark_file.h"

#include <cstring>

namespace {

int32_t read_i32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void put_i32(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(u >> (8 * k)));
}

}  // namespace

std::optional<std::vector<read_mark_entry>> read_mark_file_parse(std::span<const uint8_t> file) {
    std::vector<read_mark_entry> entries;
    std::size_t pos = 0;
    while (pos < file.size()) {
        if (file.size() - pos < read_mark_header_size) return std::nullopt;
        const uint8_t* header = file.data() + pos;
        const void* nul = std::memchr(header, 0, read_mark_name_size);
        if (!nul) return std::nullopt;
        int32_t size = read_i32(header + 128);
        int32_t line_count = read_i32(header + 132);
        if (line_count < 1 || int64_t(size) != read_mark_bitmap_size(line_count)) return std::nullopt;
        pos += read_mark_header_size;
        if (file.size() - pos < std::size_t(size)) return std::nullopt;
        read_mark_entry e;
        e.name.assign(reinterpret_cast<const char*>(header), static_cast<const uint8_t*>(nul) - header);
        e.line_count = line_count;
        e.bitmap.assign(file.begin() + std::ptrdiff_t(pos), file.begin() + std::ptrdiff_t(pos + std::size_t(size)));
        pos += std::size_t(size);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<uint8_t> read_mark_file_build(std::span<const read_mark_entry* const> entries) {
    std::vector<uint8_t> out;
    for (const read_mark_entry* e : entries) {
        std::size_t n = e->name.size() < read_mark_name_size ? e->name.size() : read_mark_name_size - 1;
        std::size_t start = out.size();
        out.insert(out.end(), e->name.begin(), e->name.begin() + std::ptrdiff_t(n));
        out.resize(start + read_mark_name_size, 0);
        put_i32(out, int32_t(e->bitmap.size()));
        put_i32(out, e->line_count);
        out.resize(out.size() + 12, 0);
        out.insert(out.end(), e->bitmap.begin(), e->bitmap.end());
    }
    return out;
}
