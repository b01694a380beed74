// Little-endian reading of outside data (archives, script objects, read marks, pictures, saves).
//
// A byte_reader walks a span it does not own. A read past the end returns 0 (or an empty span),
// moves the position to the end and sets the sticky short_read flag, so a parser reads a run of
// fields and checks once: a short file never yields a half-read value that looks real.
//
// Header only, with no engine texts, so the fuzz targets and the tools use it as it stands.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

struct byte_reader {
    std::span<const uint8_t> data;
    std::size_t pos = 0;
    bool short_read = false;

    constexpr byte_reader() = default;
    constexpr explicit byte_reader(std::span<const uint8_t> bytes, std::size_t start = 0)
        : data(bytes), pos(start <= bytes.size() ? start : bytes.size()), short_read(start > bytes.size()) {}

    constexpr std::size_t size() const { return data.size(); }
    constexpr std::size_t remaining() const { return data.size() - pos; }
    constexpr bool at_end() const { return pos == data.size(); }
    // True while no read has run short.
    constexpr bool ok() const { return !short_read; }

    // Moves to an absolute position; past the end is a short read (the position goes to the end).
    constexpr bool seek(std::size_t to) {
        if (to > data.size()) return fail();
        pos = to;
        return true;
    }
    constexpr bool skip(std::size_t n) {
        if (n > remaining()) return fail();
        pos += n;
        return true;
    }

    constexpr uint8_t u8() {
        if (remaining() < 1) return fail(), 0;
        return data[pos++];
    }
    constexpr uint16_t u16() { return uint16_t(le(2)); }
    constexpr uint32_t u32() { return uint32_t(le(4)); }
    constexpr uint64_t u64() { return le(8); }
    constexpr int8_t i8() { return int8_t(u8()); }
    constexpr int16_t i16() { return int16_t(u16()); }
    constexpr int32_t i32() { return int32_t(u32()); }
    constexpr int64_t i64() { return int64_t(u64()); }

    // The next n bytes, or an empty span (and a short read) when fewer are left.
    constexpr std::span<const uint8_t> bytes(std::size_t n) {
        if (n > remaining()) return fail(), std::span<const uint8_t>{};
        std::span<const uint8_t> out = data.subspan(pos, n);
        pos += n;
        return out;
    }
    // Copies n bytes out; a short read zero-fills the destination.
    void copy(void* out, std::size_t n) {
        std::span<const uint8_t> b = bytes(n);
        if (b.size() == n) {
            if (n) std::memcpy(out, b.data(), n);
        } else if (n) {
            std::memset(out, 0, n);
        }
    }
    // A field of n bytes holding a NUL-padded text: the bytes before the first NUL (all n without
    // one). Empty on a short read.
    std::string_view text_field(std::size_t n) {
        std::span<const uint8_t> b = bytes(n);
        std::size_t len = 0;
        while (len < b.size() && b[len]) ++len;
        return {reinterpret_cast<const char*>(b.data()), len};
    }

private:
    constexpr bool fail() {
        short_read = true;
        pos = data.size();
        return false;
    }
    constexpr uint64_t le(std::size_t n) {
        if (remaining() < n) return fail(), 0;
        uint64_t v = 0;
        for (std::size_t k = 0; k < n; ++k) v |= uint64_t(data[pos + k]) << (8 * k);
        pos += n;
        return v;
    }
};

// Fixed-position reads for records already known to be long enough (p points at n valid bytes). On a
// little-endian machine each is one unaligned load: the interpreter reads every operand through
// these, and the compiler does not always merge the byte-wise form.
inline uint16_t load_u16le(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t load_u32le(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
