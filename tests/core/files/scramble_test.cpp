/*
 * Checks XOR scrambling with a 1024-byte object key and with a table of 256 words derived from
 * that key and a text. Key and table are state shared by the whole program, so the fixture clears
 * them before and after each test. A test loads a key, then either scrambles directly with
 * xor_object_stream, or fills the table with set_key_table and applies it with xor_key_table.
 * Expected bytes are worked out here from the plain rule, and a second XOR must bring the input
 * back.
 */
#include "core/files/scramble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/crc.h"

namespace {

// A key of our own: bytes from a small linear congruential generator, so that neighbouring and
// shifted positions differ and a wrong key offset shows.
std::vector<uint8_t> make_key(uint32_t seed, std::size_t size = object_key_size) {
    std::vector<uint8_t> key(size);
    uint32_t state = seed;
    for (uint8_t& b : key) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    return key;
}

std::vector<uint8_t> make_data(std::size_t size) {
    std::vector<uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
    return data;
}

// Index 1 reads bytes 4 to 7, lowest byte first. The casts come before the shifts because a
// uint8_t would otherwise widen to a signed int, which a shift by 24 can overflow.
uint32_t le_word(const std::vector<uint8_t>& key, std::size_t index) {
    return uint32_t(key[index * 4]) | uint32_t(key[index * 4 + 1]) << 8 | uint32_t(key[index * 4 + 2]) << 16 |
           uint32_t(key[index * 4 + 3]) << 24;
}

// The table the derivation must give for a text and a key.
std::array<uint32_t, 256> expected_table(const std::vector<uint8_t>& key, const std::string& text) {
    // The low byte of h rotates the key words and the whole of h is XORed into each. With a low
    // byte of 3, entry 0 takes key word 3 and entry 253 wraps round to word 0.
    const uint32_t h = crc32_str(text);
    std::array<uint32_t, 256> table{};
    for (std::size_t i = 0; i < 256; ++i) table[i] = le_word(key, (i + (h & 0xFF)) % 256) ^ h;
    return table;
}

class Scramble : public ::testing::Test {
protected:
    void SetUp() override { object_key_clear(); }
    void TearDown() override { object_key_clear(); }
};

TEST_F(Scramble, WithoutKeyNothingPretends) {
    EXPECT_FALSE(object_key_present());
    std::vector<uint8_t> data = make_data(1500);
    const std::vector<uint8_t> original = data;

    EXPECT_FALSE(xor_object_stream(data));
    EXPECT_EQ(data, original);

    EXPECT_FALSE(set_key_table("key"));
    // A table of zeros makes the XOR below an identity, so the data comes through unchanged.
    for (uint32_t w : key_table) ASSERT_EQ(w, 0u);
    xor_key_table(data);
    EXPECT_EQ(data, original);
}

TEST_F(Scramble, KeyLoadTakesExactly1024Bytes) {
    const std::vector<uint8_t> good = make_key(1);
    for (std::size_t size : {std::size_t(0), std::size_t(4), std::size_t(1023), std::size_t(1025), std::size_t(2048)}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(object_key_load(make_key(2, size)));
        EXPECT_FALSE(object_key_present());
    }
    ASSERT_TRUE(object_key_load(good));
    EXPECT_TRUE(object_key_present());

    // A refused load keeps the key already there.
    EXPECT_FALSE(object_key_load(make_key(3, 1023)));
    EXPECT_TRUE(object_key_present());
    // Zeros XORed with the key give the key itself, which shows that the key of seed 1 is still
    // loaded and not the refused one of seed 3.
    std::vector<uint8_t> zero(8, 0);
    ASSERT_TRUE(xor_object_stream(zero));
    EXPECT_EQ(zero, std::vector<uint8_t>(good.begin(), good.begin() + 8));

    object_key_clear();
    EXPECT_FALSE(object_key_present());
    EXPECT_FALSE(xor_object_stream(zero));
}

TEST_F(Scramble, ObjectStream1500BytesRestartsKeyAtBlockBoundary) {
    const std::vector<uint8_t> key = make_key(7);
    ASSERT_TRUE(object_key_load(key));

    const std::vector<uint8_t> original = make_data(1500);
    std::vector<uint8_t> data = original;
    ASSERT_TRUE(xor_object_stream(data));
    for (std::size_t j = 0; j < 1024; ++j) ASSERT_EQ(data[j], original[j] ^ key[j]) << j;
    // Byte 1024 meets key byte 0 again, and the last byte, 1499, meets key byte 475.
    for (std::size_t j = 1024; j < 1500; ++j) ASSERT_EQ(data[j], original[j] ^ key[j - 1024]) << j;

    ASSERT_TRUE(xor_object_stream(data));
    EXPECT_EQ(data, original);
}

TEST_F(Scramble, ObjectStreamAnyLengthAndAlignment) {
    const std::vector<uint8_t> key = make_key(11);
    ASSERT_TRUE(object_key_load(key));
    // The buffer starts one byte into its storage, so the word path runs unaligned.
    for (std::size_t length : {0, 1, 7, 8, 9, 1023, 1024, 1025, 2048, 3000}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> storage = make_data(length + 1);
        const std::vector<uint8_t> original = storage;
        std::span<uint8_t> buffer(storage.data() + 1, length);
        ASSERT_TRUE(xor_object_stream(buffer));
        // The byte in front of the span must survive: an XOR that rounded its start down to an
        // aligned address would change it.
        EXPECT_EQ(storage[0], original[0]);
        for (std::size_t j = 0; j < length; ++j) ASSERT_EQ(buffer[j], original[j + 1] ^ key[j % 1024]) << j;
    }
}

TEST_F(Scramble, KeyTableBeforeSetLeavesDataUnchanged) {
    ASSERT_TRUE(object_key_load(make_key(5)));
    std::vector<uint8_t> data = make_data(1500);
    const std::vector<uint8_t> original = data;
    // Loading a key does not fill the table; until set_key_table runs it holds zeros.
    xor_key_table(data);
    EXPECT_EQ(data, original);
}

TEST_F(Scramble, SetKeyTableDerivesFromTextAndObjectKey) {
    const std::vector<uint8_t> key = make_key(9);
    ASSERT_TRUE(object_key_load(key));
    const std::string text = "image key";
    // With a low byte of 0 the rotation would be by nothing, and a derivation that forgot to
    // rotate would still pass.
    ASSERT_NE(crc32_str(text) & 0xFF, 0u) << "the text must rotate the table";

    ASSERT_TRUE(set_key_table(text.c_str()));
    const std::array<uint32_t, 256> expected = expected_table(key, text);
    EXPECT_EQ(key_table, expected);

    // xor_key_table uses the words little-endian, restarting every 1024 bytes.
    std::vector<uint8_t> data(1500, 0);
    xor_key_table(data);
    for (std::size_t j = 0; j < data.size(); ++j) {
        const std::size_t k = j % 1024;
        // Byte 5 is the second byte of word 1, hence a shift by 8; byte 1029 gives the same k and
        // so the same value.
        ASSERT_EQ(data[j], uint8_t(expected[k / 4] >> (8 * (k % 4)))) << j;
    }
    xor_key_table(data);
    EXPECT_EQ(data, std::vector<uint8_t>(1500, 0));

    // Same text again: same table. Another text replaces every word.
    ASSERT_TRUE(set_key_table(text));
    EXPECT_EQ(key_table, expected);
    const std::string other = "another key";
    ASSERT_TRUE(set_key_table(other));
    EXPECT_EQ(key_table, expected_table(key, other));
}

TEST_F(Scramble, ClearResetsKeyTable) {
    ASSERT_TRUE(object_key_load(make_key(13)));
    ASSERT_TRUE(set_key_table("k"));
    // The table is derived from the key, so it has to go together with it.
    object_key_clear();
    for (uint32_t w : key_table) ASSERT_EQ(w, 0u);
    std::vector<uint8_t> data = make_data(100);
    const std::vector<uint8_t> original = data;
    xor_key_table(data);
    EXPECT_EQ(data, original);
}

}  // namespace
