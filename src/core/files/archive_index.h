// The index of an archive (".arc"): one file holding many, found by a hash of their bare names.
//
// The reader is pure: it works on bytes already read and the file's size, so the data-source layer,
// the packer tool and the fuzz target share it. Every field is checked against the file in 64-bit
// arithmetic before anything is kept; a failure means the archive is damaged.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t archive_header_size = 28;
inline constexpr std::size_t archive_magic_size = 16;
// Each magic is 15 characters followed by one NUL byte.
inline constexpr const char archive_magic_v1[archive_magic_size] = "BrivelArcV1.000";
inline constexpr const char archive_magic_v2[archive_magic_size] = "BrivelArcV2.000";
inline constexpr const char archive_magic_v3[archive_magic_size] = "BrivelArcV3.000";

// An archive is smaller than 2 GiB: its end is a positive signed 32-bit offset.
inline constexpr uint64_t archive_max_size = 0x7FFFFFFFu;

// Entries in memory. Offsets count from the start of the archive file.
struct archive_entry32 {
    uint32_t key;  // crc32_str of the lower-cased bare name (versions 1 and 2)
    uint32_t offset;
    uint32_t size;
};
struct archive_entry64 {
    uint64_t key;  // crc64_str of the lower-cased bare name (version 3)
    uint32_t offset;
    uint32_t size;
};

// What the header says, checked against the file's size.
struct archive_layout {
    int version;          // 1, 2 or 3
    uint32_t count;       // files held, at least 1
    uint64_t index_size;  // bytes of index after the header
    std::array<uint8_t, archive_header_size> header;
};

struct archive_index {
    int version;
    std::array<uint8_t, archive_header_size> header;
    std::vector<archive_entry32> index32;  // versions 1 and 2
    std::vector<archive_entry64> index64;  // version 3
};

// The record size of a version's index (8, 12, 16), 0 for another version.
std::size_t archive_record_size(int version);

// Reads the 28-byte header. None when it is short, its magic is unknown, the count is 0, or the index
// the count asks for does not fit in a file of file_size bytes.
std::optional<archive_layout> archive_read_header(std::span<const uint8_t> header, uint64_t file_size);

// Reads the index (exactly layout.index_size bytes) and checks every entry against the file: data
// begins after the index, no member reaches past the end, version-1 offsets never decrease, keys
// ascend, and the file is exactly as long as its last byte of data. None when anything fails.
std::optional<archive_index> archive_read_index(const archive_layout& layout, std::span<const uint8_t> index,
                                                uint64_t file_size);

// Both steps over a whole archive held in memory.
std::optional<archive_index> archive_read(std::span<const uint8_t> file);

// The key text of a file name: its bare name (the part after the last "\" or "/"), with ASCII letters
// lowered and both bytes of every double-byte character kept.
std::string archive_key_text(std::string_view name);

// Binary search of an index sorted by key; the first entry of the key, or none.
const archive_entry32* archive_find(std::span<const archive_entry32> index, uint32_t key);
const archive_entry64* archive_find(std::span<const archive_entry64> index, uint64_t key);
