// XOR descramblers for "X" script objects and the scrambled KWT image kinds.
//
// Both XOR a buffer in place with a 1024-byte key that restarts at every 1024-byte boundary of the
// buffer (byte j uses key byte j mod 1024); scrambling and descrambling are the same operation.
//
//   object key stream  1024 bytes a game supplies in the file "brivel.key" (256 little-endian 32-bit
//                      words). The program has no key of its own: until the data-source layer loads
//                      one, scrambled objects and images take their failure path.
//   key_table          256 32-bit words, all zero until set_key_table derives them from a script's key
//                      text and the object key stream:
//                        h = crc32_str(text), s = h & 0xFF,
//                        key_table[i] = word ((i + s) mod 256) of the object key stream ^ h.
//                      Nothing of the text itself is kept.
//
// The key is loaded at start-up and both keys are used by the main thread only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::size_t object_key_size = 1024;
inline constexpr const char object_key_file_name[] = "brivel.key";

// Takes a copy of the object key stream. Anything but exactly 1024 bytes is refused (false) and the
// current key, if any, stays. key_table is not re-derived.
bool object_key_load(std::span<const uint8_t> bytes);
bool object_key_present();

// Forgets the object key stream and resets key_table to all zero, as at start.
void object_key_clear();

// XORs the buffer with the object key stream. Without a loaded key: false, buffer unchanged.
bool xor_object_stream(std::span<uint8_t> buffer);

// The image key table (read-only; replaced only by set_key_table and object_key_clear).
extern const std::array<uint32_t, 256>& key_table;

// Replaces key_table from the text (a null pointer is the empty text). Without the object key stream:
// false, and key_table stays all zero.
bool set_key_table(const char* text);
bool set_key_table(std::string_view text);

// XORs the buffer with key_table, its words in little-endian byte order. While key_table is all zero
// the buffer is left unchanged.
void xor_key_table(std::span<uint8_t> buffer);
