// Archive index reader.
//
// Layout (little-endian):
//
//   offset  size  field
//   0       16    magic "BrivelArcV1.000", "BrivelArcV2.000" or "BrivelArcV3.000", then one NUL
//   16      4     count: number of files (u32, at least 1)
//   20      4     reserved
//   24      4     reserved
//   28      ...   index, then the files' bytes, stored unchanged at their offsets
//
//   version 1: count + 1 records of 8 bytes   { u32 key, u32 offset }
//              the size of file i is the offset of record i + 1 minus its own; the last record only
//              marks the end of the data (its key is not used)
//   version 2: count records of 12 bytes      { u32 key, u32 offset, u32 size }
//   version 3: count records of 16 bytes      { u64 key, u32 offset, u32 size }
//
// Keys are crc32_str (versions 1, 2) or crc64_str (version 3) of the lower-cased bare name; records
// are sorted by key in ascending unsigned order, so lookups are binary searches. The archive ends at
// the end record's offset (version 1) or at the largest offset + size (versions 2, 3), and the file is
// exactly that long.
#include "core/files/archive_index.h"

#include <algorithm>
#include <cstring>

#include "core/files/byte_reader.h"
#include "platform/sjis.h"

namespace {

int magic_version(std::span<const uint8_t> magic) {
    const char* magics[] = {archive_magic_v1, archive_magic_v2, archive_magic_v3};
    for (int v = 0; v < 3; ++v)
        if (std::memcmp(magic.data(), magics[v], archive_magic_size) == 0) return v + 1;
    return 0;
}

// Version 1: sizes from successive offsets, which therefore never decrease; the end record is the end.
bool read_v1(byte_reader& r, uint32_t count, uint64_t data_start, uint64_t file_size,
             std::vector<archive_entry32>& out) {
    out.resize(count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i <= count; ++i) {
        uint32_t key = r.u32();
        uint32_t offset = r.u32();
        if (!r.ok() || offset < data_start || offset > file_size) return false;
        if (i > 0) {
            if (offset < previous) return false;
            out[i - 1].size = offset - previous;
        }
        if (i < count) out[i] = {key, offset, 0};
        previous = offset;
    }
    return previous == file_size;
}

template <typename Entry>
bool check_sized(std::span<const Entry> entries, uint64_t data_start, uint64_t file_size) {
    uint64_t end = 0;
    for (const Entry& e : entries) {
        uint64_t last = uint64_t(e.offset) + e.size;
        if (e.offset < data_start || last > file_size) return false;
        end = std::max(end, last);
    }
    return end == file_size;
}

template <typename Entry>
bool keys_ascend(std::span<const Entry> entries) {
    return std::is_sorted(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

template <typename Entry, typename Key>
const Entry* find_key(std::span<const Entry> index, Key key) {
    auto it = std::lower_bound(index.begin(), index.end(), key, [](const Entry& e, Key k) { return e.key < k; });
    return it != index.end() && it->key == key ? &*it : nullptr;
}

}  // namespace

std::size_t archive_record_size(int version) {
    switch (version) {
        case 1: return 8;
        case 2: return 12;
        case 3: return 16;
        default: return 0;
    }
}

std::optional<archive_layout> archive_read_header(std::span<const uint8_t> header, uint64_t file_size) {
    if (header.size() < archive_header_size || file_size < archive_header_size || file_size > archive_max_size)
        return std::nullopt;
    byte_reader r(header);
    archive_layout layout{};
    layout.version = magic_version(r.bytes(archive_magic_size));
    if (layout.version == 0) return std::nullopt;
    layout.count = r.u32();
    if (layout.count == 0) return std::nullopt;
    uint64_t records = uint64_t(layout.count) + (layout.version == 1 ? 1 : 0);
    layout.index_size = records * archive_record_size(layout.version);
    if (layout.index_size > file_size - archive_header_size) return std::nullopt;
    std::copy_n(header.begin(), archive_header_size, layout.header.begin());
    return layout;
}

std::optional<archive_index> archive_read_index(const archive_layout& layout, std::span<const uint8_t> index,
                                                uint64_t file_size) {
    if (index.size() != layout.index_size || layout.count == 0 || file_size > archive_max_size) return std::nullopt;
    uint64_t data_start = archive_header_size + layout.index_size;
    if (data_start > file_size) return std::nullopt;

    byte_reader r(index);
    archive_index out{};
    out.version = layout.version;
    out.header = layout.header;
    switch (layout.version) {
        case 1:
            if (!read_v1(r, layout.count, data_start, file_size, out.index32)) return std::nullopt;
            if (!keys_ascend(std::span<const archive_entry32>(out.index32))) return std::nullopt;
            break;
        case 2:
            out.index32.resize(layout.count);
            for (archive_entry32& e : out.index32) {
                e.key = r.u32();
                e.offset = r.u32();
                e.size = r.u32();
            }
            if (!r.ok() || !check_sized(std::span<const archive_entry32>(out.index32), data_start, file_size) ||
                !keys_ascend(std::span<const archive_entry32>(out.index32)))
                return std::nullopt;
            break;
        case 3:
            out.index64.resize(layout.count);
            for (archive_entry64& e : out.index64) {
                e.key = r.u64();
                e.offset = r.u32();
                e.size = r.u32();
            }
            if (!r.ok() || !check_sized(std::span<const archive_entry64>(out.index64), data_start, file_size) ||
                !keys_ascend(std::span<const archive_entry64>(out.index64)))
                return std::nullopt;
            break;
        default: return std::nullopt;
    }
    return out;
}

std::optional<archive_index> archive_read(std::span<const uint8_t> file) {
    std::optional<archive_layout> layout = archive_read_header(file, file.size());
    if (!layout) return std::nullopt;
    return archive_read_index(*layout, file.subspan(archive_header_size, std::size_t(layout->index_size)), file.size());
}

std::string archive_key_text(std::string_view name) {
    std::size_t cut = 0;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t n = sjis_char_len(name, i);
        if (n == 1 && (name[i] == '\\' || name[i] == '/')) cut = i + 1;
        i += n;
    }
    return sjis_lower(name.substr(cut));
}

const archive_entry32* archive_find(std::span<const archive_entry32> index, uint32_t key) {
    return find_key(index, key);
}

const archive_entry64* archive_find(std::span<const archive_entry64> index, uint64_t key) {
    return find_key(index, key);
}
