/*
 * Builds an archive in memory: header, index records in key order, then the data in the same
 * order. The clash search and the writer take keys from one function, so they agree on which
 * members collide.
 */
#include "tools/archive_writer.h"

#include <algorithm>
#include <unordered_map>

#include "core/files/archive_index.h"
#include "core/files/byte_writer.h"
#include "core/files/crc.h"

namespace {

// Points into the caller's members, so sorting moves no file data.
struct record {
    uint64_t key;
    const archive_member* member;
};

}  // namespace

uint64_t archive_member_key(int version, std::string_view name) {
    std::string text = archive_key_text(name);
    return version == 3 ? crc64_str(text) : crc32_str(text);
}

std::optional<archive_clash> archive_find_clash(int version, std::span<const archive_member> members) {
    std::unordered_map<uint64_t, std::size_t> first_of_key;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // emplace leaves an existing entry alone, so it->second is the earlier member and j < i.
        auto [it, added] = first_of_key.emplace(archive_member_key(version, members[i].name), i);
        if (!added) {
            std::size_t j = it->second;
            bool same_name = archive_key_text(members[j].name) == archive_key_text(members[i].name);
            return archive_clash{j, i, it->first, same_name};
        }
    }
    return std::nullopt;
}

std::vector<uint8_t> archive_write(int version, std::span<const archive_member> members, const archive_damage& damage) {
    std::size_t record_size = archive_record_size(version);
    if (record_size == 0) return {};

    std::vector<record> records;
    for (const archive_member& m : members) records.push_back({archive_member_key(version, m.name), &m});
    std::stable_sort(records.begin(), records.end(), [](const record& a, const record& b) { return a.key < b.key; });
    if (damage.unsorted) std::reverse(records.begin(), records.end());

    const char* magics[] = {archive_magic_v1, archive_magic_v2, archive_magic_v3};
    std::vector<uint8_t> out(magics[version - 1], magics[version - 1] + archive_magic_size);
    if (damage.bad_magic) out[10] = '9';
    byte_writer w{out};
    w.u32(damage.count.value_or(uint32_t(records.size())));
    w.u32(0);
    w.u32(0);

    // Version 1 stores no sizes, so its end record tells where the last member's data stop.
    // Members of 5 and 7 bytes make three 8-byte records, and the offsets written are 24, 29 and
    // 36 past the header.
    std::size_t index_records = records.size() + (version == 1 ? 1 : 0);
    uint64_t offset = archive_header_size + index_records * record_size;
    for (const record& r : records) {
        if (version == 3)
            w.u64(r.key);
        else
            w.u32(uint32_t(r.key));
        w.u32(uint32_t(offset));
        if (version != 1) w.u32(uint32_t(r.member->bytes.size()));
        offset += r.member->bytes.size();
    }
    if (version == 1) {
        w.u32(0xFFFFFFFFu);
        w.u32(uint32_t(offset));
    }
    for (const record& r : records) w.bytes(r.member->bytes);

    // The cut is capped at the whole size, as a larger one would wrap around. Appending comes
    // second: cutting 4 and adding 4 keeps the length but leaves 4 zero bytes at the end.
    out.resize(out.size() - std::min<uint64_t>(damage.truncate, out.size()));
    out.resize(out.size() + damage.append, 0);
    return out;
}
