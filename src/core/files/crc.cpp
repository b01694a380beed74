#include "core/files/crc.h"

#include <cstring>

#include "core/files/byte_reader.h"
#include "platform/os_cpu.h"

static_assert(crc32_table[1] == 0x77073096u && crc32_table[255] == 0x2D02EF8Du);
static_assert(crc32_of("123456789") == 0xCBF43926u);
static_assert(crc32_of("") == 0);
static_assert(crc64_of("123456789") == 0xB86883E6FA710A9Full);
static_assert(crc64_of("abc") == 0xE11E20057089DB01ull);
static_assert(crc64_of("") == 0);

namespace {

// Slicing by eight: entry b of table k is the register after feeding byte b and then k zero bytes,
// so eight bytes cost eight independent look-ups instead of a chain of eight.
constexpr std::array<std::array<uint32_t, 256>, 8> crc32_make_slices() {
    std::array<std::array<uint32_t, 256>, 8> slices{};
    slices[0] = crc32_table;
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t b = 0; b < 256; ++b)
            slices[k][b] = (slices[k - 1][b] >> 8) ^ crc32_table[slices[k - 1][b] & 0xFF];
    return slices;
}
constexpr std::array<std::array<uint32_t, 256>, 8> crc32_slices = crc32_make_slices();

uint32_t crc32_bytewise(uint32_t reg, const uint8_t* p, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) reg = (reg >> 8) ^ crc32_table[(reg ^ p[i]) & 0xFF];
    return reg;
}

uint32_t crc32_sliced(uint32_t reg, const uint8_t* p, std::size_t length) {
    const auto& t = crc32_slices;
    for (; length >= 8; length -= 8, p += 8) {
        const uint32_t lo = reg ^ load_u32le(p), hi = load_u32le(p + 4);
        reg = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    return crc32_bytewise(reg, p, length);
}

bool portable_forced = false;

}  // namespace

#if OS_CPU_KERNELS
namespace {

// Carry-less folding. Read 16 bytes little-endian as a 128-bit number V; bit i stands for the term
// x^(127 - i) of the message polynomial (the first bit fed is the highest term), and a 64-bit half
// likewise has bit i for x^(63 - i). The product of two such halves, read as 128 bits, is the product
// of their polynomials times x. So 16 bytes V followed by D more bits of message are worth, modulo P,
//     clmul(V.low, K(63 + D)) ^ clmul(V.high, K(D - 1))
// laid over the 16 bytes that lie D bits on, where K(n) is x^n mod P written as such a 64-bit half.
// The register does not change under that (it only sees the message modulo P), and the last 16 bytes
// and the tail go through the table.

// x^n mod P, bit d for x^d.
constexpr uint32_t x_power_mod(unsigned n) {
    uint64_t r = 1;
    for (unsigned k = 0; k < n; ++k) {
        r <<= 1;
        if (r & (1ull << 32)) r ^= 0x104C11DB7ull;
    }
    return uint32_t(r);
}

// The polynomial q (bit d for x^d, degree below 32) as a 64-bit half: bit 63 - d.
constexpr uint64_t as_half(uint32_t q) {
    uint64_t h = 0;
    for (unsigned d = 0; d < 32; ++d)
        if ((q >> d) & 1) h |= 1ull << (63 - d);
    return h;
}

struct fold_constants {
    uint64_t low, high;  // the factors of the low and the high half
};
constexpr fold_constants fold_by(unsigned bits) { return {as_half(x_power_mod(63 + bits)), as_half(x_power_mod(bits - 1))}; }
constexpr fold_constants fold_16 = fold_by(128), fold_64 = fold_by(512);

// Below this many bytes the sliced tables win over setting up the folds.
constexpr std::size_t clmul_min_length = 128;

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i v, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(v, k, 0x00), _mm_clmulepi64_si128(v, k, 0x11)), next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// length >= 64. Four streams of 16 bytes, 64 bytes apart, folded together at the end.
__attribute__((target("pclmul,sse2"))) uint32_t crc32_folded(uint32_t reg, const uint8_t* p, std::size_t length) {
    const __m128i k64 = _mm_set_epi64x(int64_t(fold_64.high), int64_t(fold_64.low));
    const __m128i k16 = _mm_set_epi64x(int64_t(fold_16.high), int64_t(fold_16.low));
    // The register enters as the first four bytes XORed with it.
    __m128i a0 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(int(reg)));
    __m128i a1 = load16(p + 16), a2 = load16(p + 32), a3 = load16(p + 48);
    p += 64;
    length -= 64;
    for (; length >= 64; length -= 64, p += 64) {
        a0 = fold(a0, k64, load16(p));
        a1 = fold(a1, k64, load16(p + 16));
        a2 = fold(a2, k64, load16(p + 32));
        a3 = fold(a3, k64, load16(p + 48));
    }
    __m128i a = fold(fold(fold(a0, k16, a1), k16, a2), k16, a3);
    for (; length >= 16; length -= 16, p += 16) a = fold(a, k16, load16(p));
    alignas(16) uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), a);
    return crc32_sliced(crc32_sliced(0, last, 16), p, length);
}

}  // namespace
#endif

uint32_t crc32_update(uint32_t reg, const void* bytes, std::size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Names are short: the plain loop, with nothing to set up.
    if (length < 16) return crc32_bytewise(reg, p, length);
#if OS_CPU_KERNELS
    if (length >= clmul_min_length && !portable_forced && os_cpu_has_clmul()) return crc32_folded(reg, p, length);
#endif
    return crc32_sliced(reg, p, length);
}

void crc32_force_portable(bool portable) { portable_forced = portable; }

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
