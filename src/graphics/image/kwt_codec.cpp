// KWT and KW8: headers, coded pixel data, encoder.
//
// KWT file (little-endian):
//
//   offset      size  field
//   0           8     "KWOMTC00" plain, "KWOMTC01" plain difference,
//                     "KWOMTS00" scrambled, "KWOMTS01" scrambled difference
//   8           4     width (i32)
//   12          4     height (i32)
//   16          4     data size in bytes (u32)
//   20          2     difference kinds: L, the length of the base image name with its NUL (u16)
//   22          L     difference kinds: the base image name, a data-file name
//   20 or 22+L  size  coded pixel data (scrambled kinds: coded data + check marker, XORed with the
//                     image key)
//
// KW8 file:
//
//   0    8    "KWOM8_00"
//   8    4    width (i32)
//   12   4    height (i32)
//   16   4    data size (u32)
//   20   768  palette: 256 x blue, green, red
//   788  size coded pixel data
//
// Coded pixel data: one sequence of width x height pixels, rows without gaps, pixel p's neighbour
// (dx, dy) at p + dx + dy x width. KWT pixels are three bytes (blue, green, red), KW8 pixels one.
// The data begins with pixel 0; then control bytes k:
//
//   KWT  k < 0x7F    literal run of k + 1 pixels, their bytes follow
//        k = 0x7F    u16 n follows: literal run of n + 128 pixels
//        k >= 0x80   copy (k & 3) + 1 pixels from neighbour (k >> 2) & 0x1F;
//                    k & 3 = 3: u16 n follows, the copy has n + 4 pixels
//   KW8  k < 0x7F    literal run of k + 1 pixels
//        k = 0x7F    u16 n: n + 128 pixels
//        k >= 0x80   copy (k & 7) + 3 pixels from neighbour (k >> 3) & 0x0F;
//                    k & 7 = 7: u16 n follows, the copy has n + 10 pixels
//
// Copies go pixel by pixel from the source position onward, so a copy may repeat pixels it has just
// written (neighbour 0 with a long length repeats one pixel).
#include "graphics/image/kwt_codec.h"

#include <algorithm>
#include <cstring>

#include "core/files/byte_reader.h"
#include "core/files/byte_writer.h"
#include "graphics/image/image_decode.h"

namespace {

// How many pixels a code can give at most, which bounds the pixels coded data of a given size can
// describe. A literal run gives fewer pixels per byte than a copy, so the most come from the first
// pixel, then copies with their u16 length (three bytes each) in every whole three bytes, then
// one-byte copies in the bytes left over.
struct code_reach {
    uint64_t first_pixel_bytes;
    uint64_t short_copy;  // the longest copy of a one-byte code
    uint64_t long_copy;   // the longest copy of a code with its u16 length
};
constexpr code_reach kwt_reach{3, 3, 0xFFFF + 4};
constexpr code_reach kw8_reach{1, 9, 0xFFFF + 10};

uint64_t most_pixels(uint64_t coded_bytes, const code_reach& reach) {
    if (coded_bytes < reach.first_pixel_bytes) return 0;
    uint64_t rest = coded_bytes - reach.first_pixel_bytes;
    return 1 + rest / 3 * reach.long_copy + rest % 3 * reach.short_copy;
}

// Encoder limits: a match is counted over at most this many bytes, and a literal run is written out
// once it has this many pixels.
constexpr std::size_t match_byte_limit = 65536;
constexpr uint64_t literal_run_limit = 65657;

// The number of equal bytes at a and b, at most limit.
std::size_t match_bytes(const uint8_t* a, const uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + std::size_t(__builtin_ctzll(x ^ y) / 8);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

std::optional<kwt_kind> kwt_kind_of(std::span<const uint8_t> header) {
    if (header.size() < 8) return std::nullopt;
    struct entry {
        const char* magic;
        kwt_kind kind;
    };
    static constexpr entry kinds[] = {
        {kwt_magic_plain, kwt_kind::plain},
        {kwt_magic_plain_diff, kwt_kind::plain_diff},
        {kwt_magic_scrambled, kwt_kind::scrambled},
        {kwt_magic_scrambled_diff, kwt_kind::scrambled_diff},
        {kw8_magic, kwt_kind::eight},
    };
    for (const entry& e : kinds)
        if (std::memcmp(header.data(), e.magic, 8) == 0) return e.kind;
    return std::nullopt;
}

std::optional<kwt_header_info> kwt_read_header(std::span<const uint8_t> header) {
    std::optional<kwt_kind> kind = kwt_kind_of(header);
    byte_reader in(header, 8);
    kwt_header_info info;
    info.width = in.i32();
    info.height = in.i32();
    if (!kind || !in.ok()) return std::nullopt;
    info.kind = *kind;
    return info;
}

bool kwt_is_scrambled(kwt_kind kind) { return kind == kwt_kind::scrambled || kind == kwt_kind::scrambled_diff; }

kwt_parse_status kwt_parse(std::span<const uint8_t> file, bool kw8, kwt_file_view& out) {
    std::optional<kwt_kind> kind = kwt_kind_of(file);
    if (!kind || (*kind == kwt_kind::eight) != kw8) return kwt_parse_status::wrong_magic;

    byte_reader in(file, 8);
    kwt_file_view v;
    v.kind = *kind;
    v.width = in.i32();
    v.height = in.i32();
    v.data_size = in.u32();
    if (kw8) v.palette = in.bytes(768);
    if (v.kind == kwt_kind::plain_diff || v.kind == kwt_kind::scrambled_diff) {
        std::size_t length = in.u16();
        if (length > kwt_max_base_name + 1) return kwt_parse_status::damaged;
        v.base_name = in.text_field(length);
        if (v.base_name.size() > kwt_max_base_name) return kwt_parse_status::damaged;
    }
    v.data = in.bytes(v.data_size);
    if (!in.ok() || !image_size_allowed(v.width, v.height)) return kwt_parse_status::damaged;
    // The scrambled kinds store the check marker after the coded data.
    uint64_t coded = v.data_size;
    if (kwt_is_scrambled(v.kind)) coded = coded >= kwt_check_marker.size() ? coded - kwt_check_marker.size() : 0;
    if (uint64_t(v.width) * uint64_t(v.height) > most_pixels(coded, kw8 ? kw8_reach : kwt_reach))
        return kwt_parse_status::damaged;
    out = std::move(v);
    return kwt_parse_status::ok;
}

std::optional<std::span<const uint8_t>> kwt_scrambled_codes(std::span<const uint8_t> descrambled) {
    const std::size_t marker = kwt_check_marker.size();
    if (descrambled.size() < marker ||
        !std::equal(kwt_check_marker.begin(), kwt_check_marker.end(), descrambled.end() - marker))
        return std::nullopt;
    return descrambled.first(descrambled.size() - marker);
}

bool kwt_decode_pixels(std::span<const uint8_t> data, int32_t width, int32_t height, uint8_t* pixels32) {
    const uint64_t total = uint64_t(width) * uint64_t(height);
    if (total == 0) return true;
    const uint8_t* in = data.data();
    const std::size_t size = data.size();
    std::array<int64_t, 32> offsets;
    for (std::size_t i = 0; i < offsets.size(); ++i)
        offsets[i] = int64_t(kwt_neighbours[i].dx) + int64_t(kwt_neighbours[i].dy) * width;

    auto put = [&](uint64_t p, const uint8_t* bgr) {
        uint8_t* to = pixels32 + 4 * p;
        to[0] = bgr[0];
        to[1] = bgr[1];
        to[2] = bgr[2];
        to[3] = 0;
    };
    if (size < 3) return false;
    put(0, in);
    std::size_t at = 3;
    uint64_t p = 1;
    while (p < total) {
        if (at >= size) return false;
        uint8_t k = in[at++];
        uint64_t n;
        if (k < 0x80) {
            n = uint64_t(k) + 1;
            if (k == 0x7F) {
                if (size - at < 2) return false;
                n = uint64_t(load_u16le(in + at)) + 128;
                at += 2;
            }
            bool whole = n <= total - p && n <= (size - at) / 3;
            if (!whole) n = std::min<uint64_t>({n, total - p, (size - at) / 3});
            for (uint64_t i = 0; i < n; ++i, at += 3) put(p + i, in + at);
            p += n;
            if (!whole) return false;
        } else {
            n = uint64_t(k & 3) + 1;
            if ((k & 3) == 3) {
                if (size - at < 2) return false;
                n = uint64_t(load_u16le(in + at)) + 4;
                at += 2;
            }
            int64_t offset = offsets[(k >> 2) & 0x1F];
            if (offset >= 0 || uint64_t(-offset) > p) return false;
            bool whole = n <= total - p;
            if (!whole) n = total - p;
            uint8_t* to = pixels32 + 4 * p;
            const uint8_t* from = to + 4 * offset;
            if (uint64_t(-offset) >= n) {
                std::memcpy(to, from, 4 * n);
            } else {
                for (uint64_t i = 0; i < 4 * n; ++i) to[i] = from[i];
            }
            p += n;
            if (!whole) return false;
        }
    }
    return true;
}

bool kw8_decode_pixels(std::span<const uint8_t> data, int32_t width, int32_t height, uint8_t* pixels8) {
    const uint64_t total = uint64_t(width) * uint64_t(height);
    if (total == 0) return true;
    const uint8_t* in = data.data();
    const std::size_t size = data.size();
    std::array<int64_t, 16> offsets;
    for (std::size_t i = 0; i < offsets.size(); ++i)
        offsets[i] = int64_t(kw8_neighbours[i].dx) + int64_t(kw8_neighbours[i].dy) * width;

    if (size < 1) return false;
    pixels8[0] = in[0];
    std::size_t at = 1;
    uint64_t p = 1;
    while (p < total) {
        if (at >= size) return false;
        uint8_t k = in[at++];
        uint64_t n;
        if (k < 0x80) {
            n = uint64_t(k) + 1;
            if (k == 0x7F) {
                if (size - at < 2) return false;
                n = uint64_t(load_u16le(in + at)) + 128;
                at += 2;
            }
            bool whole = n <= total - p && n <= size - at;
            if (!whole) n = std::min<uint64_t>({n, total - p, size - at});
            std::memcpy(pixels8 + p, in + at, n);
            at += n;
            p += n;
            if (!whole) return false;
        } else {
            n = uint64_t(k & 7) + 3;
            if ((k & 7) == 7) {
                if (size - at < 2) return false;
                n = uint64_t(load_u16le(in + at)) + 10;
                at += 2;
            }
            int64_t offset = offsets[(k >> 3) & 0x0F];
            if (offset >= 0 || uint64_t(-offset) > p) return false;
            bool whole = n <= total - p;
            if (!whole) n = total - p;
            uint8_t* to = pixels8 + p;
            const uint8_t* from = to + offset;
            if (uint64_t(-offset) >= n) {
                std::memcpy(to, from, n);
            } else {
                for (uint64_t i = 0; i < n; ++i) to[i] = from[i];
            }
            p += n;
            if (!whole) return false;
        }
    }
    return true;
}

std::vector<uint8_t> kwt_encode_data(std::span<const uint8_t> packed, int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    const uint64_t total = uint64_t(width) * uint64_t(height);
    if (total == 0 || packed.size() < 3 * total) return out;
    const std::size_t bytes = std::size_t(3 * total);
    const uint8_t* data = packed.data();

    // Neighbours whose source is not strictly before the pixel (on images narrower than 4 pixels)
    // would read pixels not yet written; they are never used.
    std::array<int64_t, 32> offsets;
    for (std::size_t i = 0; i < offsets.size(); ++i)
        offsets[i] = int64_t(kwt_neighbours[i].dx) + int64_t(kwt_neighbours[i].dy) * width;

    // Codes are rarely longer than the pixels; one reservation serves most images.
    out.reserve(bytes / 2 + 16);
    byte_writer put{out};
    put.bytes({data, 3});
    uint64_t run_start = 1, run_length = 0;
    auto flush = [&] {
        if (run_length == 0) return;
        if (run_length < 128) {
            put.u8(uint8_t(run_length - 1));
        } else {
            put.u8(0x7F);
            put.u16(uint16_t(run_length - 128));
        }
        put.bytes({data + 3 * run_start, std::size_t(3 * run_length)});
        run_length = 0;
    };

    uint64_t p = 1;
    while (p < total) {
        std::size_t limit = std::min(bytes - std::size_t(3 * p), match_byte_limit);
        uint64_t best_length = 0;
        std::size_t best_index = 0;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            int64_t offset = offsets[i];
            if (offset >= 0 || uint64_t(-offset) > p) continue;
            uint64_t length = match_bytes(data + 3 * p, data + 3 * (int64_t(p) + offset), limit) / 3;
            if (length > best_length) {
                best_length = length;
                best_index = i;
            }
        }
        if (best_length == 0) {
            if (run_length == 0) run_start = p;
            ++run_length;
            ++p;
            if (run_length == literal_run_limit) flush();
            continue;
        }
        flush();
        uint8_t code = uint8_t(0x80 | best_index << 2);
        if (best_length <= 3) {
            put.u8(uint8_t(code | (best_length - 1)));
        } else {
            put.u8(uint8_t(code | 3));
            put.u16(uint16_t(best_length - 4));
        }
        p += best_length;
    }
    flush();
    return out;
}

std::vector<uint8_t> kwt_plain_file(int32_t width, int32_t height, std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    out.reserve(kwt_header_size + data.size());
    byte_writer put{out};
    put.bytes({reinterpret_cast<const uint8_t*>(kwt_magic_plain), 8});
    put.i32(width);
    put.i32(height);
    put.u32(uint32_t(data.size()));
    put.bytes(data);
    return out;
}
