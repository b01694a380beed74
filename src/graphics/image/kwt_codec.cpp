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

#include <cstring>

#include "graphics/image/image_decode.h"

namespace {

uint16_t u16_at(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }
uint32_t u32_at(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
void put_u16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

// The most pixels one three-byte code can produce (a copy with its u16 length), so the fewest coded
// bytes a picture of a given size needs.
constexpr uint64_t kwt_pixels_per_code = 0xFFFF + 4;
constexpr uint64_t kw8_pixels_per_code = 0xFFFF + 10;

// The largest pixel count that data_size coded bytes can describe.
uint64_t most_pixels(uint64_t data_size, uint64_t first_pixel_bytes, uint64_t per_code) {
    if (data_size < first_pixel_bytes) return 0;
    return 1 + (data_size - first_pixel_bytes) / 3 * per_code;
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

kwt_parse_status kwt_parse(std::span<const uint8_t> file, bool kw8, kwt_file_view& out) {
    std::optional<kwt_kind> kind = kwt_kind_of(file);
    if (!kind || (*kind == kwt_kind::eight) != kw8) return kwt_parse_status::wrong_magic;
    std::size_t header = kw8 ? kw8_header_size : kwt_header_size;
    if (file.size() < header) return kwt_parse_status::damaged;

    kwt_file_view v;
    v.kind = *kind;
    v.width = int32_t(u32_at(&file[8]));
    v.height = int32_t(u32_at(&file[12]));
    v.data_size = u32_at(&file[16]);
    std::size_t at = header;
    if (kw8) v.palette = file.subspan(20, 768);
    if (v.kind == kwt_kind::plain_diff || v.kind == kwt_kind::scrambled_diff) {
        if (file.size() < at + 2) return kwt_parse_status::damaged;
        std::size_t length = u16_at(&file[at]);
        at += 2;
        if (length > kwt_max_base_name + 1 || file.size() - at < length) return kwt_parse_status::damaged;
        const char* name = reinterpret_cast<const char*>(&file[at]);
        v.base_name.assign(name, strnlen(name, length));
        if (v.base_name.size() > kwt_max_base_name) return kwt_parse_status::damaged;
        at += length;
    }
    if (file.size() - at < v.data_size) return kwt_parse_status::damaged;
    v.data = file.subspan(at, v.data_size);
    if (!image_size_allowed(v.width, v.height)) return kwt_parse_status::damaged;
    uint64_t pixels = uint64_t(v.width) * uint64_t(v.height);
    if (pixels >
        (kw8 ? most_pixels(v.data_size, 1, kw8_pixels_per_code) : most_pixels(v.data_size, 3, kwt_pixels_per_code)))
        return kwt_parse_status::damaged;
    out = std::move(v);
    return kwt_parse_status::ok;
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
                n = uint64_t(u16_at(in + at)) + 128;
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
                n = uint64_t(u16_at(in + at)) + 4;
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
                n = uint64_t(u16_at(in + at)) + 128;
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
                n = uint64_t(u16_at(in + at)) + 10;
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
    out.insert(out.end(), data, data + 3);
    uint64_t run_start = 1, run_length = 0;
    auto flush = [&] {
        if (run_length == 0) return;
        if (run_length < 128) {
            out.push_back(uint8_t(run_length - 1));
        } else {
            out.push_back(0x7F);
            put_u16(out, uint32_t(run_length - 128));
        }
        out.insert(out.end(), data + 3 * run_start, data + 3 * (run_start + run_length));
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
            out.push_back(uint8_t(code | (best_length - 1)));
        } else {
            out.push_back(uint8_t(code | 3));
            put_u16(out, uint32_t(best_length - 4));
        }
        p += best_length;
    }
    flush();
    return out;
}

std::vector<uint8_t> kwt_plain_file(int32_t width, int32_t height, std::span<const uint8_t> data) {
    std::vector<uint8_t> out(kwt_magic_plain, kwt_magic_plain + 8);
    out.reserve(kwt_header_size + data.size());
    put_u32(out, uint32_t(width));
    put_u32(out, uint32_t(height));
    put_u32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
