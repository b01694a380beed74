// Name hashes. The system identifies variables, functions, built-ins, events and data files by a hash
// of their text, never by the text itself:
//   crc32_str  the standard CRC-32 (reflected, polynomial 0xEDB88320, initial and final all ones):
//              ids of variables, functions, built-ins and events, keys of version-1 and version-2
//              archives and of the seen table;
//   crc64_str  a 64-bit CRC of this system's own: keys of version-3 archives and of files found in
//              folders. It is neither CRC-64/XZ nor CRC-64/ECMA-182, and the archive tools reproduce it
//              bit for bit, so no library CRC-64 may stand in for it.
// Callers hash the exact bytes they define (file names already lower-cased); a terminating NUL is never
// hashed, and the empty text hashes to 0 under both.
//
// Both tables are built by the compiler, so they are complete before any thread runs and the streaming
// thread may hash inside the file layer's lock without any first-use race.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Entry b: b shifted right eight times, XORed with 0xEDB88320 each time the bit shifted out was 1.
constexpr std::array<uint32_t, 256> crc32_make_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t v = b;
        for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
        table[b] = v;
    }
    return table;
}

// Entry b: eight times, when v is odd XOR 0x85E1C3D753D46D27, then shift right by one. That is a
// right-shifting CRC with the value 0x42F0E1EBA9EA3693 used as it stands, not bit-reversed.
constexpr std::array<uint64_t, 256> crc64_make_table() {
    std::array<uint64_t, 256> table{};
    for (uint64_t b = 0; b < 256; ++b) {
        uint64_t v = b;
        for (int k = 0; k < 8; ++k) {
            if (v & 1) v ^= 0x85E1C3D753D46D27ull;
            v >>= 1;
        }
        table[b] = v;
    }
    return table;
}

inline constexpr std::array<uint32_t, 256> crc32_table = crc32_make_table();
inline constexpr std::array<uint64_t, 256> crc64_table = crc64_make_table();

// The register after feeding the bytes, one table lookup per byte, with no inversion inside:
// register = (register >> 8) ^ table[(register ^ byte) & 0xFF]. Long blocks of the 32-bit form take
// eight bytes per step, or carry-less multiplication where the processor has it; the register comes
// out the same.
uint32_t crc32_update(uint32_t reg, const void* bytes, std::size_t length);
uint64_t crc64_update(uint64_t reg, const void* bytes, std::size_t length);
// Tests and benchmarks: true keeps the 32-bit form on its tables on any processor.
void crc32_force_portable(bool portable);

// The hash of a text: the complement of the update from all ones. A null pointer is the empty text.
uint32_t crc32_str(const char* text);
uint32_t crc32_str(const char* text, std::size_t length);
uint32_t crc32_str(std::string_view text);
uint64_t crc64_str(const char* text);
uint64_t crc64_str(const char* text, std::size_t length);
uint64_t crc64_str(std::string_view text);

// The same hashes at compile time, for ids that sit in constexpr tables and static_asserts
// (crc32_of("$wait@BRIVEL_INTER")).
constexpr uint32_t crc32_of(std::string_view text) {
    uint32_t reg = 0xFFFFFFFFu;
    for (char c : text) reg = (reg >> 8) ^ crc32_table[(reg ^ static_cast<uint8_t>(c)) & 0xFF];
    return ~reg;
}

constexpr uint64_t crc64_of(std::string_view text) {
    uint64_t reg = ~0ull;
    for (char c : text) reg = (reg >> 8) ^ crc64_table[(reg ^ static_cast<uint8_t>(c)) & 0xFF];
    return ~reg;
}
