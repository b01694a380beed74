#include "tools/archive_writer.h"

#include <algorithm>
#include <cstring>

#include "core/files/archive_index.h"
#include "core/files/crc.h"

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void put_u64(std::vector<uint8_t>& out, uint64_t v) {
    put_u32(out, uint32_t(v));
    put_u32(out, uint32_t(v >> 32));
}

struct record {
    uint64_t key;
    const archive_member* member;
};

}  // namespace

std::vector<uint8_t> archive_write(int version, std::span<const archive_member> members, const archive_damage& damage) {
    std::size_t record_size = archive_record_size(version);
    if (record_size == 0) return {};

    std::vector<record> records;
    for (const archive_member& m : members) {
        std::string text = archive_key_text(m.name);
        records.push_back({version == 3 ? crc64_str(text) : crc32_str(text), &m});
    }
    std::stable_sort(records.begin(), records.end(), [](const record& a, const record& b) { return a.key < b.key; });
    if (damage.unsorted) std::reverse(records.begin(), records.end());

    const char* magics[] = {archive_magic_v1, archive_magic_v2, archive_magic_v3};
    std::vector<uint8_t> out(magics[version - 1], magics[version - 1] + archive_magic_size);
    if (damage.bad_magic) out[10] = '9';
    put_u32(out, damage.count.value_or(uint32_t(records.size())));
    put_u32(out, 0);
    put_u32(out, 0);

    std::size_t index_records = records.size() + (version == 1 ? 1 : 0);
    uint64_t offset = archive_header_size + index_records * record_size;
    for (const record& r : records) {
        if (version == 3)
            put_u64(out, r.key);
        else
            put_u32(out, uint32_t(r.key));
        put_u32(out, uint32_t(offset));
        if (version != 1) put_u32(out, uint32_t(r.member->bytes.size()));
        offset += r.member->bytes.size();
    }
    if (version == 1) {
        put_u32(out, 0xFFFFFFFFu);
        put_u32(out, uint32_t(offset));
    }
    for (const record& r : records) out.insert(out.end(), r.member->bytes.begin(), r.member->bytes.end());

    out.resize(out.size() - std::min<uint64_t>(damage.truncate, out.size()));
    out.resize(out.size() + damage.append, 0);
    return out;
}
