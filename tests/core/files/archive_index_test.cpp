/*
 * Writes small archives with archive_write, reads them back with archive_read and looks members up
 * by the checksum of their lower-cased bare name. Versions 1 and 2 fill index32 with 32-bit keys,
 * version 3 fills index64 with 64-bit ones. Other tests damage a valid archive and expect it to be
 * refused, and the last ones cover the header alone, equal keys and the key text.
 */
#include "core/files/archive_index.h"

#include <gtest/gtest.h>

#include "core/files/crc.h"
#include "tools/archive_writer.h"

namespace {

std::vector<uint8_t> bytes_of(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// One name has capitals, one a folder and one no data, so the lookups of "bg01.png" and "se.wav"
// succeed only if the key ignores case and folder.
std::vector<archive_member> three_members() {
    return {{"BG01.PNG", bytes_of("first")}, {"sub\\se.wav", bytes_of("second!")}, {"empty.txt", {}}};
}

// Overwrites four bytes in place, low byte first; at + 3 must lie inside the vector, which is
// neither checked nor grown.
void put_u32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Reads a member's bytes out of the file through its entry.
template <typename Entry>
std::string member_text(const std::vector<uint8_t>& file, const Entry* e) {
    return std::string(file.begin() + e->offset, file.begin() + e->offset + e->size);
}

}  // namespace

TEST(archive_index, every_version_reads_back_what_was_written) {
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> file = archive_write(version, three_members());
        std::optional<archive_index> index = archive_read(file);
        ASSERT_TRUE(index);
        EXPECT_EQ(index->version, version);
        EXPECT_EQ(std::string(index->header.begin(), index->header.begin() + 15),
                  std::string("BrivelArcV") + char('0' + version) + ".000");
        if (version == 3) {
            ASSERT_EQ(index->index64.size(), 3u);
            EXPECT_TRUE(index->index32.empty());
            EXPECT_EQ(member_text(file, archive_find(index->index64, crc64_str("bg01.png"))), "first");
            EXPECT_EQ(member_text(file, archive_find(index->index64, crc64_str("se.wav"))), "second!");
            // An empty member still has an entry, of size 0, whereas an unknown name gives null.
            EXPECT_EQ(archive_find(index->index64, crc64_str("empty.txt"))->size, 0u);
            EXPECT_EQ(archive_find(index->index64, crc64_str("none.png")), nullptr);
        } else {
            ASSERT_EQ(index->index32.size(), 3u);
            EXPECT_TRUE(index->index64.empty());
            EXPECT_EQ(member_text(file, archive_find(index->index32, crc32_str("bg01.png"))), "first");
            EXPECT_EQ(member_text(file, archive_find(index->index32, crc32_str("se.wav"))), "second!");
            EXPECT_EQ(archive_find(index->index32, crc32_str("empty.txt"))->size, 0u);
            EXPECT_EQ(archive_find(index->index32, crc32_str("none.png")), nullptr);
        }
    }
}

TEST(archive_index, version1_single_file_must_be_exactly_54_bytes) {
    std::vector<uint8_t> file = archive_write(1, std::vector<archive_member>{{"a.png", bytes_of("0123456789")}});
    ASSERT_EQ(file.size(), 54u);
    std::optional<archive_index> index = archive_read(file);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->index32.size(), 1u);
    // A header of 28 bytes, one record of 8 and the end record of 8 put the data at 44. Version 1
    // records hold only key and offset, so the size comes from the next offset: 54 - 44 = 10.
    EXPECT_EQ(index->index32[0].offset, 44u);
    EXPECT_EQ(index->index32[0].size, 10u);
    // The end record: key 0xFFFFFFFF, offset 54.
    EXPECT_EQ(file[36], 0xFF);
    EXPECT_EQ(file[40], 54);

    // The end record's offset must equal the file size, so one byte fewer or more is refused.
    std::vector<uint8_t> short_file(file.begin(), file.end() - 1);
    std::vector<uint8_t> long_file = file;
    long_file.push_back(0);
    EXPECT_FALSE(archive_read(short_file));
    EXPECT_FALSE(archive_read(long_file));
}

TEST(archive_index, damaged_archives_are_refused) {
    struct damage_case {
        const char* what;
        archive_damage damage;
    };
    // The largest count needs arithmetic wider than 32 bits: with version 2 records, 28 + 12 *
    // 0xFFFFFFFF would wrap to 16 and the index would seem to fit.
    const damage_case cases[] = {
        {"one byte short", {.truncate = 1}},
        {"one byte too many", {.append = 1}},
        {"unknown magic", {.bad_magic = true}},
        {"count 0", {.count = 0u}},
        {"count one more than written", {.count = 4u}},
        {"count whose index cannot fit", {.count = 0xFFFFFFFFu}},
        {"keys not sorted", {.unsorted = true}},
    };
    for (int version = 1; version <= 3; ++version) {
        for (const damage_case& c : cases) {
            SCOPED_TRACE(std::to_string(version) + ": " + c.what);
            std::vector<uint8_t> file = archive_write(version, three_members(), c.damage);
            EXPECT_FALSE(archive_read(file));
        }
        std::vector<uint8_t> header_only = archive_write(version, three_members());
        header_only.resize(archive_header_size);
        EXPECT_FALSE(archive_read(header_only));
    }
    EXPECT_FALSE(archive_read(std::vector<uint8_t>(27, 0)));
    EXPECT_FALSE(archive_read({}));
}

TEST(archive_index, fields_are_checked_against_the_file) {
    // Version 2 layout: header 28, records of 12 at 28, 40, 52; data from 64.
    std::vector<uint8_t> good = archive_write(2, three_members());
    ASSERT_TRUE(archive_read(good));
    ASSERT_EQ(good.size(), 64u + 12u);
    struct patch {
        const char* what;
        std::size_t at;
        uint32_t value;
    };
    // A record is key, offset at +4 and size at +8. Offset 60 is inside the file but before the
    // data at 64. In the last case an offset from 64 to 76 plus 0xFFFFFFFF would wrap in 32 bits
    // to one less than the offset and seem to fit.
    const patch patches[] = {
        {"offset inside the index", 28 + 4, 60},
        {"offset inside the header", 28 + 4, 0},
        {"offset + size wraps in 32 bits", 28 + 4, 0xFFFFFFF8u},
        {"size reaches past the end", 28 + 8, 0x7FFFFFFFu},
        {"size 0xFFFFFFFF", 52 + 8, 0xFFFFFFFFu},
    };
    for (const patch& p : patches) {
        SCOPED_TRACE(p.what);
        std::vector<uint8_t> file = good;
        put_u32(file, p.at, p.value);
        EXPECT_FALSE(archive_read(file));
    }

    // Version 1: records of 8 at 28, 36, 44 and the end record at 52; data from 60.
    std::vector<uint8_t> v1 = archive_write(1, three_members());
    ASSERT_TRUE(archive_read(v1));
    std::vector<uint8_t> decreasing = v1;
    // Both offsets stay inside the file, so only their order is wrong; the size taken from them,
    // 60 - 61, would wrap to a huge value.
    put_u32(decreasing, 36 + 4, 61);  // the second offset passes the third
    put_u32(decreasing, 44 + 4, 60);
    EXPECT_FALSE(archive_read(decreasing));
    std::vector<uint8_t> end_short = v1;
    put_u32(end_short, 52 + 4, uint32_t(v1.size() - 1));
    EXPECT_FALSE(archive_read(end_short));
}

TEST(archive_index, header_alone_tells_how_much_index_to_read) {
    std::vector<uint8_t> file = archive_write(3, three_members());
    std::span<const uint8_t> header(file.data(), archive_header_size);
    std::optional<archive_layout> layout = archive_read_header(header, file.size());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->count, 3u);
    // Three version 3 records of 16 bytes make 48. The header check needs room for the index only,
    // so 28 + 47 fails and 28 + 48 passes even with no data behind it.
    EXPECT_EQ(layout->index_size, 48u);
    // The same header on a file too short to hold its index.
    EXPECT_FALSE(archive_read_header(header, archive_header_size + 47));
    EXPECT_TRUE(archive_read_header(header, archive_header_size + 48));
    // 2 GiB or more is not an archive.
    EXPECT_FALSE(archive_read_header(header, uint64_t(1) << 31));
}

TEST(archive_index, equal_keys_are_kept_and_the_first_is_found) {
    // Lower-casing gives both names the same key, so the check for sorted keys must let equal
    // neighbours pass, and the search must end on the first of them, here "one".
    std::vector<uint8_t> file =
        archive_write(2, std::vector<archive_member>{{"x.png", bytes_of("one")}, {"X.PNG", bytes_of("two")}});
    std::optional<archive_index> index = archive_read(file);
    ASSERT_TRUE(index);
    EXPECT_EQ(member_text(file, archive_find(index->index32, crc32_str("x.png"))), "one");
}

TEST(archive_index, key_text_is_the_lower_cased_bare_name) {
    struct key_case {
        const char* name;
        const char* key;
    };
    // A scan by single bytes would cut "ソA.PNG" after the 0x5C and give "a.png", and lowering the
    // 0x41 inside "ア" would change the character. A trail byte therefore has to be passed over
    // together with its lead byte.
    const key_case cases[] = {
        {"BG01.PNG", "bg01.png"},
        {"bg\\Bg01.Png", "bg01.png"},
        {"a/b\\C.WAV", "c.wav"},
        {"ソA.PNG", "ソa.png"},  // trail byte 0x5C is not a separator
        {"アB.TXT", "アb.txt"},  // trail byte 0x41 ('A') stays
        {"dir\\", ""},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(archive_key_text(c.name), c.key);
    }
}
