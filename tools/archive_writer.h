// Writes archives (".arc") of versions 1, 2 and 3, sound or damaged on request, for test fixtures and
// game data. The layout is the one core/files/archive_index.h reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct archive_member {
    std::string name;  // Shift-JIS; only the bare name (after the last "\" or "/") is keyed
    std::vector<uint8_t> bytes;
};

// Ways to spoil an archive, so that every failure of the reader can be made.
struct archive_damage {
    std::optional<uint32_t> count = std::nullopt;  // written in place of the real count
    bool bad_magic = false;                        // the magic's version digit becomes '9'
    bool unsorted = false;                         // records (and data) in descending key order
    uint64_t truncate = 0;                         // bytes cut off the end
    uint64_t append = 0;                           // zero bytes added at the end
};

// The key of a member's name in an archive of that version: crc32_str (versions 1, 2) or crc64_str
// (version 3) of the lower-cased bare name.
uint64_t archive_member_key(int version, std::string_view name);

// Two members that one archive cannot hold together, since a lookup finds one key: the first such pair
// in member order.
struct archive_clash {
    std::size_t first, second;  // member positions
    uint64_t key;
    bool same_name;  // the same bare name, ignoring ASCII case; otherwise two names share a key
};
std::optional<archive_clash> archive_find_clash(int version, std::span<const archive_member> members);

// Keys: crc32_str (versions 1, 2) or crc64_str (version 3) of the lower-cased bare name. Records are
// sorted by key (members with equal keys keep their order) and the data follow the index in record
// order. The version-1 end record has the key 0xFFFFFFFF. Empty for a version other than 1 to 3.
std::vector<uint8_t> archive_write(int version, std::span<const archive_member> members,
                                   const archive_damage& damage = {});
