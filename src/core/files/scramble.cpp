#include "core/files/scramble.h"

#include <cstring>

#include "core/files/byte_reader.h"
#include "core/files/crc.h"

static std::array<uint8_t, object_key_size> object_key{};
static bool object_key_loaded = false;

// key_table as words for readers, and as the bytes the XOR uses, kept in step by set_key_table.
static std::array<uint32_t, 256> key_words{};
static std::array<uint8_t, object_key_size> key_bytes{};
static bool key_table_zero = true;

const std::array<uint32_t, 256>& key_table = key_words;

// One whole block as 64-bit words: memcpy keeps the loads legal at any alignment, and the block never
// overlaps the key (both keys are private), which lets the compiler use vector registers.
static void xor_block(uint8_t* __restrict block, const uint8_t* __restrict key) {
    for (std::size_t k = 0; k < object_key_size; k += 8) {
        uint64_t data, mask;
        std::memcpy(&data, block + k, 8);
        std::memcpy(&mask, key + k, 8);
        data ^= mask;
        std::memcpy(block + k, &data, 8);
    }
}

// Whole 1024-byte blocks first, then the tail byte by byte with the first key bytes.
static void xor_with_key(std::span<uint8_t> buffer, const std::array<uint8_t, object_key_size>& key) {
    uint8_t* p = buffer.data();
    const std::size_t whole = buffer.size() - buffer.size() % object_key_size;
    for (std::size_t block = 0; block < whole; block += object_key_size) xor_block(p + block, key.data());
    for (std::size_t j = whole; j < buffer.size(); ++j) p[j] ^= key[j - whole];
}

bool object_key_load(std::span<const uint8_t> bytes) {
    if (bytes.size() != object_key_size) return false;
    std::memcpy(object_key.data(), bytes.data(), object_key_size);
    object_key_loaded = true;
    return true;
}

bool object_key_present() { return object_key_loaded; }

void object_key_clear() {
    object_key.fill(0);
    object_key_loaded = false;
    key_words.fill(0);
    key_bytes.fill(0);
    key_table_zero = true;
}

bool xor_object_stream(std::span<uint8_t> buffer) {
    if (!object_key_loaded) return false;
    xor_with_key(buffer, object_key);
    return true;
}

bool set_key_table(std::string_view text) {
    if (!object_key_loaded) return false;
    const uint32_t h = crc32_str(text);
    const uint32_t s = h & 0xFF;
    bool zero = true;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t* w = object_key.data() + ((i + s) & 0xFF) * 4;
        const uint32_t word = load_u32le(w) ^ h;
        key_words[i] = word;
        key_bytes[i * 4 + 0] = uint8_t(word);
        key_bytes[i * 4 + 1] = uint8_t(word >> 8);
        key_bytes[i * 4 + 2] = uint8_t(word >> 16);
        key_bytes[i * 4 + 3] = uint8_t(word >> 24);
        zero = zero && word == 0;
    }
    key_table_zero = zero;
    return true;
}

bool set_key_table(const char* text) { return set_key_table(text ? std::string_view(text) : std::string_view()); }

void xor_key_table(std::span<uint8_t> buffer) {
    if (key_table_zero) return;
    xor_with_key(buffer, key_bytes);
}
