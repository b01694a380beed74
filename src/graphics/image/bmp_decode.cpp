// Windows bitmap decoding.
//
// File layout (little-endian):
//
//   offset  size  field
//   0       2     "BM"
//   2       4     file size (not needed: the bytes present bound every read)
//   6       4     reserved
//   10      4     pixel offset (not used: the pixels follow the colour table)
//   14      ...   info header, colour table, pixels
//
// Info header, first u32 its size:
//   size 12 (core):  4 width u16, 6 height u16, 8 planes u16, 10 bit count u16;
//                    colour table of 3-byte entries (blue, green, red) right after it.
//   any other size:  4 width i32, 8 height i32, 12 planes u16, 14 bit count u16,
//                    32 colours used u32 (read when the header is at least 36 bytes);
//                    colour table of 4-byte entries (blue, green, red, reserved) right after it.
//   Table entries: the colours-used count when it is given and nonzero, else 2^bits below 16 bits,
//   else none.
//
// Pixels: rows of the row's bytes brought up to a multiple of 4. A positive height stores the rows
// bottom-up (image row y at row height - 1 - y), a negative height top-down. 8 bits: palette
// indices; 24 bits: blue, green, red; 32 bits: blue, green, red and a fourth byte that is the
// pixel's opacity, unless every fourth byte of the file is 0 (then the image has no transparency).
#include "graphics/image/bmp_decode.h"

#include <cstring>

#include "core/files/byte_reader.h"

namespace {

constexpr std::size_t file_header_size = 14;

// What the info header says, checked against the bytes present.
struct bmp_layout {
    int64_t width = 0, height = 0;  // height may be negative (top-down)
    int bits = 0;
    uint64_t table_offset = 0, table_entries = 0;
    int table_entry_size = 4;
    uint64_t pixel_offset = 0;  // from the start of the info header
    uint64_t file_stride = 0;
};

bool read_layout(std::span<const uint8_t> info, bmp_layout& out) {
    byte_reader in(info);
    uint64_t header_size = in.u32();
    bmp_layout l;
    if (header_size == 12) {
        l.width = in.u16();
        l.height = in.u16();
        in.skip(2);  // planes
        l.bits = in.u16();
        l.table_entry_size = 3;
    } else {
        if (header_size < 16 || header_size > info.size()) return false;
        l.width = in.i32();
        l.height = in.i32();
        in.skip(2);  // planes
        l.bits = in.u16();
        if (header_size >= 36 && in.seek(32)) l.table_entries = in.u32();
    }
    if (!in.ok()) return false;
    if (l.bits != 8 && l.bits != 24 && l.bits != 32) return false;
    if (l.table_entries == 0 && l.bits < 16) l.table_entries = uint64_t(1) << l.bits;
    int64_t rows = l.height < 0 ? -l.height : l.height;
    if (!image_size_allowed(l.width, rows)) return false;
    l.table_offset = header_size;
    l.pixel_offset = header_size + l.table_entries * uint64_t(l.table_entry_size);
    l.file_stride = (uint64_t(l.width) * uint64_t(l.bits / 8) + 3) & ~uint64_t(3);
    if (l.pixel_offset > info.size() || l.file_stride * uint64_t(rows) > info.size() - l.pixel_offset) return false;
    out = l;
    return true;
}

}  // namespace

bmp_decoded bmp_decode(std::span<const uint8_t> file) {
    bmp_decoded out;
    if (file.size() < file_header_size || file[0] != 'B' || file[1] != 'M') return out;
    std::span<const uint8_t> info = file.subspan(file_header_size);
    bmp_layout l;
    if (!read_layout(info, l)) return out;

    const auto width = int32_t(l.width);
    const auto height = int32_t(l.height < 0 ? -l.height : l.height);
    // Image row y is file row y when top-down, height - 1 - y when bottom-up.
    auto file_row = [&](int32_t y) {
        int64_t row = l.height < 0 ? y : height - 1 - y;
        return info.data() + l.pixel_offset + uint64_t(row) * l.file_stride;
    };

    if (l.bits == 8) {
        decoded_image& e = out.eight;
        decoded_image_make(e, width, height, 8);
        uint64_t entries = l.table_entries < 256 ? l.table_entries : 256;
        for (uint64_t i = 0; i < entries; ++i) {
            const uint8_t* c = info.data() + l.table_offset + i * uint64_t(l.table_entry_size);
            e.palette[4 * i] = c[0];
            e.palette[4 * i + 1] = c[1];
            e.palette[4 * i + 2] = c[2];
        }
        for (int32_t y = 0; y < height; ++y) std::memcpy(e.row(y), file_row(y), std::size_t(width));
        return out;
    }

    decoded_image& c = out.colour;
    decoded_image_make(c, width, height, 24);
    if (l.bits == 24) {
        for (int32_t y = 0; y < height; ++y) std::memcpy(c.row(y), file_row(y), std::size_t(width) * 3);
        return out;
    }

    decoded_image& t = out.eight;
    decoded_image_make(t, width, height, 8);
    decoded_image_grey_palette(t);
    bool any_opacity = false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = file_row(y);
        uint8_t* to = c.row(y);
        uint8_t* clear = t.row(y);
        for (int32_t x = 0; x < width; ++x) {
            to[3 * x] = from[4 * x];
            to[3 * x + 1] = from[4 * x + 1];
            to[3 * x + 2] = from[4 * x + 2];
            clear[x] = uint8_t(255 - from[4 * x + 3]);
            any_opacity |= from[4 * x + 3] != 0;
        }
    }
    if (!any_opacity) t = decoded_image{};
    return out;
}
