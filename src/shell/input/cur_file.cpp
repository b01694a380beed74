/*
 * Turns the bytes of a cursor file into one 32 x 32 image with its hot spot. cur_file_read checks
 * the directory, picks the entry nearest in size and hands it to read_picture, which decodes the
 * colour rows and then settles transparency from the alpha or the mask. A picture of another size
 * goes through scaled. A failed check gives nullopt, so a caller gets a complete image or none.
 */
#include "shell/input/cur_file.h"

#include <cstdlib>
#include <vector>

#include "core/files/byte_reader.h"

namespace {

constexpr int cursor_side = 32;
constexpr uint16_t max_entries = 64;

struct cur_entry {
    int side_w, side_h;
    int hot_x, hot_y;
    uint32_t size, offset;
};

// Rounds up to whole 32-bit units: 33 pixels of 24 bits are 792 bits, so 25 units or 100 bytes.
std::size_t row_bytes(int width, int bits) { return (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4; }

// One picture's pixels at its own size, 0xAARRGGBB, top row first.
std::optional<os_cursor_image> read_picture(std::span<const uint8_t> file, const cur_entry& e) {
    // Written as a subtraction because offset + size could wrap in 32 bits and pass the test.
    if (e.offset > file.size() || e.size > file.size() - e.offset) return std::nullopt;
    byte_reader r(file.subspan(e.offset, e.size));
    uint32_t header = r.u32();
    int32_t width = r.i32(), double_height = r.i32();
    uint16_t planes = r.u16(), bits = r.u16();
    uint32_t compression = r.u32();
    // The header fields read so far end at byte 20; the skip leads to the colour count at 32.
    r.skip(12);
    uint32_t used = r.u32();
    if (!r.ok() || header < 40 || planes != 1 || compression != 0) return std::nullopt;
    // The limits bound the allocation below, and an even positive double_height leaves at least
    // one row.
    if (width <= 0 || width > 256 || double_height <= 0 || double_height > 512 || double_height % 2) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    int height = double_height / 2;
    if (!r.seek(header)) return std::nullopt;
    std::vector<uint32_t> palette;
    if (bits <= 8) {
        uint32_t count = used ? used : 1u << bits;
        if (count > (1u << bits)) return std::nullopt;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t b = r.u8(), g = r.u8(), red = r.u8();
            r.skip(1);
            palette.push_back(uint32_t(red) << 16 | uint32_t(g) << 8 | b);
        }
    }
    std::size_t colour_row = row_bytes(width, bits), mask_row = row_bytes(width, 1);
    std::span<const uint8_t> colours = r.bytes(colour_row * std::size_t(height));
    // The mask rows must be present even for 32 bits, since it isn't known yet whether the alpha
    // will be used.
    std::span<const uint8_t> mask = r.bytes(mask_row * std::size_t(height));
    if (!r.ok()) return std::nullopt;

    os_cursor_image img;
    img.width = width;
    img.height = height;
    img.pixels.resize(std::size_t(width) * std::size_t(height));
    bool any_alpha = false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = colours.data() + std::size_t(height - 1 - y) * colour_row;
        for (int x = 0; x < width; ++x) {
            uint32_t p = 0;
            if (bits == 32) {
                const uint8_t* q = row + std::size_t(x) * 4;
                p = uint32_t(q[3]) << 24 | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
                if (q[3]) any_alpha = true;
            } else if (bits == 24) {
                const uint8_t* q = row + std::size_t(x) * 3;
                p = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
            } else {
                std::size_t bit = std::size_t(x) * bits;
                // The leftmost pixel lies in the highest bits: with 4 bits, x = 0 shifts by 4 and
                // x = 1 by 0.
                uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index >= palette.size()) return std::nullopt;
                p = palette[index];
            }
            img.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = p;
        }
    }
    // Palette and 24-bit pixels have no alpha so far, so they are always settled here.
    if (!any_alpha) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = mask.data() + std::size_t(height - 1 - y) * mask_row;
            for (int x = 0; x < width; ++x) {
                bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
                uint32_t& p = img.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                p = transparent ? 0 : (p & 0x00FFFFFFu) | 0xFF000000u;
            }
        }
    }
    img.hot_x = e.hot_x;
    img.hot_y = e.hot_y;
    return img;
}

// Nearest-neighbour scaling to the cursor side; the hot spot follows.
os_cursor_image scaled(const os_cursor_image& in) {
    os_cursor_image out;
    out.width = out.height = cursor_side;
    out.pixels.resize(cursor_side * cursor_side);
    for (int y = 0; y < cursor_side; ++y)
        for (int x = 0; x < cursor_side; ++x)
            out.pixels[std::size_t(y * cursor_side + x)] =
                in.pixels[std::size_t(y * in.height / cursor_side) * std::size_t(in.width) + std::size_t(x * in.width / cursor_side)];
    // cur_file_read has checked hot_x < width, so the result stays below 32: 47 of 48 gives 31.
    out.hot_x = in.hot_x * cursor_side / in.width;
    out.hot_y = in.hot_y * cursor_side / in.height;
    return out;
}

}  // namespace

std::optional<os_cursor_image> cur_file_read(std::span<const uint8_t> bytes) {
    byte_reader r(bytes);
    uint16_t reserved = r.u16(), type = r.u16(), count = r.u16();
    if (!r.ok() || reserved != 0 || type != 2 || count == 0 || count > max_entries) return std::nullopt;
    std::vector<cur_entry> entries;
    for (uint16_t i = 0; i < count; ++i) {
        cur_entry e{};
        e.side_w = r.u8();
        e.side_h = r.u8();
        r.skip(2);
        e.hot_x = r.u16();
        e.hot_y = r.u16();
        e.size = r.u32();
        e.offset = r.u32();
        if (e.side_w == 0) e.side_w = 256;
        if (e.side_h == 0) e.side_h = 256;
        entries.push_back(e);
    }
    if (!r.ok()) return std::nullopt;
    // The exact size first, else the nearest; ties keep the earlier entry.
    const cur_entry* best = nullptr;
    int best_distance = 0;
    for (const cur_entry& e : entries) {
        // An entry of 16 x 16 and one of 48 x 48 both have distance 32, so the earlier is taken.
        int d = std::abs(e.side_w - cursor_side) + std::abs(e.side_h - cursor_side);
        if (!best || d < best_distance) {
            best = &e;
            best_distance = d;
        }
    }
    // count is at least 1, so best is set. The directory's size only served the choice; the
    // picture's own header decides whether it must be scaled.
    std::optional<os_cursor_image> img = read_picture(bytes, *best);
    if (!img) return std::nullopt;
    if (img->hot_x >= img->width || img->hot_y >= img->height) return std::nullopt;
    if (img->width != cursor_side || img->height != cursor_side) return scaled(*img);
    return img;
}
