#include "core/files/byte_reader.h"

#include <gtest/gtest.h>

#include <array>

#include "core/files/byte_writer.h"

namespace {

TEST(byte_reader, reads_little_endian_fields_in_order) {
    constexpr std::array<uint8_t, 15> file = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xff,
                                              0xff, 0xff, 0xff, 'a', 'b', 0, 'z'};
    byte_reader r(file);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0x12345678u);
    EXPECT_EQ(r.i32(), -1);
    EXPECT_EQ(r.text_field(4), "ab");
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.at_end());
}

// A field that runs past the end reads as 0, leaves the reader at the end, and every later read
// fails too: one check after a run of fields catches a file cut anywhere inside it.
TEST(byte_reader, a_short_read_is_sticky_and_yields_nothing) {
    constexpr std::array<uint8_t, 3> file = {1, 2, 3};
    byte_reader r(file);
    EXPECT_EQ(r.u16(), 0x0201);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(r.u8(), 0);
    EXPECT_TRUE(r.bytes(1).empty());
    EXPECT_FALSE(r.ok());

    byte_reader s(file);
    EXPECT_FALSE(s.skip(4));
    EXPECT_FALSE(s.ok());
    byte_reader t(file, 9);
    EXPECT_FALSE(t.ok());
    EXPECT_TRUE(byte_reader(file).seek(3));
    EXPECT_FALSE(byte_reader(file).seek(4));
}

TEST(byte_writer, writes_what_the_reader_reads_back) {
    std::vector<uint8_t> out;
    byte_writer w{out};
    w.u16(0xbeef);
    w.i32(-2);
    w.u64(0x0102030405060708ull);
    w.text_field("START.BVO", 4);  // cut so that one NUL remains
    ASSERT_EQ(out.size(), 2u + 4 + 8 + 4);
    byte_reader r(out);
    EXPECT_EQ(r.u16(), 0xbeef);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.u64(), 0x0102030405060708ull);
    EXPECT_EQ(r.text_field(4), "STA");
    EXPECT_TRUE(r.ok() && r.at_end());
}

}  // namespace
