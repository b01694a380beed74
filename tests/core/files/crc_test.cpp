#include "core/files/crc.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Bit-at-a-time forms with no table: a wrong table entry or a sign-extended byte shows as a mismatch.
uint32_t crc32_bitwise(std::string_view text) {
    uint32_t reg = 0xFFFFFFFFu;
    for (char c : text) {
        reg ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return ~reg;
}

// The register form of the bit-at-a-time CRC-32, from any register.
uint32_t crc32_update_bitwise(uint32_t reg, const uint8_t* p, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        reg ^= p[i];
        for (int k = 0; k < 8; ++k) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return reg;
}

uint64_t crc64_bitwise(std::string_view text) {
    uint64_t reg = ~0ull;
    for (char c : text) {
        reg ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) reg = (reg & 1) ? (reg >> 1) ^ 0x42F0E1EBA9EA3693ull : reg >> 1;
    }
    return ~reg;
}

// Every byte value, the high half included (Shift-JIS lead and trail bytes are negative as char).
std::string all_bytes() {
    std::string s;
    for (int b = 1; b < 256; ++b) s.push_back(static_cast<char>(b));
    return s;
}

// Ids are computed at compile time in constexpr tables.
constexpr uint32_t compile_time_ids[] = {crc32_of("123456789"), crc32_of("$init@GLOBAL")};
static_assert(compile_time_ids[0] == 0xCBF43926u);
static_assert(crc64_of("123456789") == 0xB86883E6FA710A9Full);

TEST(Crc, CheckValues) {
    struct Case {
        const char* text;
        uint32_t crc32;
        uint64_t crc64;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"123456789", 0xCBF43926u, 0xB86883E6FA710A9Full},
        {"abc", 0x352441C2u, 0xE11E20057089DB01ull},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u,
         crc64_bitwise("The quick brown fox jumps over the lazy dog")},
        {"\xFF", 0xFF000000u, crc64_bitwise("\xFF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string_view sv(c.text);
        EXPECT_EQ(crc32_str(c.text), c.crc32);
        EXPECT_EQ(crc32_str(c.text, sv.size()), c.crc32);
        EXPECT_EQ(crc32_str(sv), c.crc32);
        EXPECT_EQ(crc32_str(std::string(c.text)), c.crc32);
        EXPECT_EQ(crc32_of(sv), c.crc32);
        EXPECT_EQ(crc64_str(c.text), c.crc64);
        EXPECT_EQ(crc64_str(c.text, sv.size()), c.crc64);
        EXPECT_EQ(crc64_str(sv), c.crc64);
        EXPECT_EQ(crc64_of(sv), c.crc64);
    }
}

TEST(Crc, TablesAgreeWithBitwiseFormOnEveryByte) {
    const std::string bytes = all_bytes();
    for (std::size_t n = 1; n <= bytes.size(); ++n) {
        const std::string_view one(bytes.data() + n - 1, 1);
        ASSERT_EQ(crc32_str(one), crc32_bitwise(one)) << "byte " << n;
        ASSERT_EQ(crc64_str(one), crc64_bitwise(one)) << "byte " << n;
    }
    EXPECT_EQ(crc32_str(bytes), crc32_bitwise(bytes));
    EXPECT_EQ(crc64_str(bytes), crc64_bitwise(bytes));
    EXPECT_EQ(crc32_of(bytes), crc32_bitwise(bytes));
    EXPECT_EQ(crc64_of(bytes), crc64_bitwise(bytes));

    // A Shift-JIS name, as the engine's texts are at run time.
    const char name[] = "変数名";
    EXPECT_EQ(crc32_str(name), crc32_bitwise(name));
    EXPECT_EQ(crc64_str(name), crc64_bitwise(name));
}

TEST(Crc, UpdateHasNoInversionAndChains) {
    const std::string text = "$sprite_xmodify_get%@BRIVEL_INTER";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        const uint32_t r32 =
            crc32_update(crc32_update(0xFFFFFFFFu, text.data(), cut), text.data() + cut, text.size() - cut);
        EXPECT_EQ(~r32, crc32_str(text));
        const uint64_t r64 = crc64_update(crc64_update(~0ull, text.data(), cut), text.data() + cut, text.size() - cut);
        EXPECT_EQ(~r64, crc64_str(text));
    }
    // Zero bytes leave the register exactly as it was.
    EXPECT_EQ(crc32_update(0x12345678u, text.data(), 0), 0x12345678u);
    EXPECT_EQ(crc64_update(0x123456789ABCDEF0ull, text.data(), 0), 0x123456789ABCDEF0ull);
}

// Blocks of every length class (below 16 bytes, the eight-byte steps, the folds over 64 and 16 bytes
// with their tails) at every alignment and from any register, on the fastest form this processor
// runs and on the tables alone.
TEST(Crc, LongBlocksMatchTheBitwiseFormAtAnyLengthAndAlignment) {
    std::mt19937 rng(7);
    std::vector<uint8_t> bytes(5000);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    for (bool portable : {false, true}) {
        crc32_force_portable(portable);
        for (int trial = 0; trial < 3000; ++trial) {
            const std::size_t offset = rng() % 16;
            const std::size_t length = trial < 600 ? std::size_t(trial) : rng() % (bytes.size() - offset);
            const uint32_t reg = trial % 3 == 0 ? 0xFFFFFFFFu : uint32_t(rng());
            ASSERT_EQ(crc32_update(reg, bytes.data() + offset, length),
                      crc32_update_bitwise(reg, bytes.data() + offset, length))
                << "length " << length << " offset " << offset << " portable " << portable;
        }
    }
    crc32_force_portable(false);
    // A long block of one byte value, as zlib's crc32 gives it.
    const std::string block(4096, 'x');
    EXPECT_EQ(crc32_str(block), 0x3E1077C1u);
}

TEST(Crc, LengthFormsHashEmbeddedNulTextFormStopsAtIt) {
    const char text[] = "ab\0cd";
    EXPECT_EQ(crc32_str(text), crc32_str("ab"));
    EXPECT_EQ(crc64_str(text), crc64_str("ab"));
    EXPECT_EQ(crc32_str(text, 5), crc32_bitwise(std::string_view(text, 5)));
    EXPECT_EQ(crc64_str(text, 5), crc64_bitwise(std::string_view(text, 5)));
    EXPECT_NE(crc32_str(text, 5), crc32_str("ab"));
}

TEST(Crc, NullTextIsEmpty) {
    EXPECT_EQ(crc32_str(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(crc64_str(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(crc32_str(nullptr, 7), 0u);
    EXPECT_EQ(crc64_str(nullptr, 7), 0u);
}

}  // namespace
