// Little-endian writing of the files the system makes (read marks, pictures, saves, archives):
// fields appended one by one to a byte vector, never a record copied from memory.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

struct byte_writer {
    std::vector<uint8_t>& out;

    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) { le(v, 2); }
    void u32(uint32_t v) { le(v, 4); }
    void u64(uint64_t v) { le(v, 8); }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void i64(int64_t v) { u64(uint64_t(v)); }
    void bytes(std::span<const uint8_t> b) {
        if (b.empty()) return;
        const std::size_t at = out.size();
        out.resize(at + b.size());
        std::memcpy(out.data() + at, b.data(), b.size());
    }
    void zeros(std::size_t n) { out.resize(out.size() + n, 0); }
    // A NUL-padded text field of n bytes; the text is cut to n - 1 bytes so one NUL always ends it.
    void text_field(std::string_view text, std::size_t n) {
        std::size_t len = text.size() < n ? text.size() : (n ? n - 1 : 0);
        out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(len));
        zeros(n - len);
    }

private:
    void le(uint64_t v, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) out.push_back(uint8_t(v >> (8 * k)));
    }
};

// A fixed-position write into room already made (p points at 4 writable bytes): one unaligned store on
// a little-endian machine, for writers that fill records in place.
inline void store_u32le(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
        return;
    }
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}
