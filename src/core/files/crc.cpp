#include "core/files/crc.h"

#include <cstring>

static_assert(crc32_table[1] == 0x77073096u && crc32_table[255] == 0x2D02EF8Du);
static_assert(crc32_of("123456789") == 0xCBF43926u);
static_assert(crc32_of("") == 0);
static_assert(crc64_of("123456789") == 0xB86883E6FA710A9Full);
static_assert(crc64_of("abc") == 0xE11E20057089DB01ull);
static_assert(crc64_of("") == 0);

uint32_t crc32_update(uint32_t reg, const void* bytes, std::size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (std::size_t i = 0; i < length; ++i) reg = (reg >> 8) ^ crc32_table[(reg ^ p[i]) & 0xFF];
    return reg;
}

uint64_t crc64_update(uint64_t reg, const void* bytes, std::size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (std::size_t i = 0; i < length; ++i) reg = (reg >> 8) ^ crc64_table[(reg ^ p[i]) & 0xFF];
    return reg;
}

uint32_t crc32_str(const char* text, std::size_t length) { return ~crc32_update(0xFFFFFFFFu, text, text ? length : 0); }

uint32_t crc32_str(const char* text) { return crc32_str(text, text ? std::strlen(text) : 0); }

uint32_t crc32_str(std::string_view text) { return crc32_str(text.data(), text.size()); }

uint64_t crc64_str(const char* text, std::size_t length) { return ~crc64_update(~0ull, text, text ? length : 0); }

uint64_t crc64_str(const char* text) { return crc64_str(text, text ? std::strlen(text) : 0); }

uint64_t crc64_str(std::string_view text) { return crc64_str(text.data(), text.size()); }
