// Feeds arbitrary bytes to the bitmap decoder as a whole ".bmp" file. What it decodes is read a
// second time here, pixel by pixel from the fields of the file, and must match byte for byte.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/files/byte_reader.h"
#include "graphics/image/bmp_decode.h"
#include "image_fuzz_check.h"

namespace {

// The layout as the info header states it, read field by field.
struct bmp_fields {
    uint32_t header_size = 0;
    // 64 bits wide, so that negating the lowest 32-bit height cannot overflow.
    int64_t width = 0, height = 0;
    int bits = 0;
    uint64_t entries = 0;
    uint64_t entry_size = 4;
};

bmp_fields read_fields(std::span<const uint8_t> file) {
    byte_reader in(file, 14);
    bmp_fields f;
    f.header_size = in.u32();
    if (f.header_size == 12) {
        f.width = in.u16();
        f.height = in.u16();
        in.skip(2);
        f.bits = in.u16();
        f.entry_size = 3;
    } else {
        f.width = in.i32();
        f.height = in.i32();
        in.skip(2);
        f.bits = in.u16();
        // The palette count lies 32 bytes into the info header, so only a header of at least 36
        // bytes holds it.
        if (f.header_size >= 36 && in.seek(14 + 32)) f.entries = in.u32();
    }
    // A count of zero means a full palette: 8 bits give 256 entries. From 16 bits on, zero stays
    // zero.
    if (f.entries == 0 && f.bits < 16) f.entries = uint64_t(1) << f.bits;
    return f;
}

void check_pixels(std::span<const uint8_t> file, const bmp_decoded& d) {
    const bmp_fields f = read_fields(file);
    // A negative height marks rows stored top first; its size is the row count.
    const int64_t rows = f.height < 0 ? -f.height : f.height;
    const decoded_image& shape = d.colour ? d.colour : d.eight;
    if (shape.width != f.width || shape.height != rows) __builtin_trap();
    const std::size_t table = 14 + f.header_size;
    // The pixels are expected straight after the palette; the file header's own offset field is
    // not consulted.
    const std::size_t pixels = table + std::size_t(f.entries * f.entry_size);
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and fill 16.
    const std::size_t stride = (std::size_t(f.width) * std::size_t(f.bits / 8) + 3) & ~std::size_t(3);
    auto at = [&](int64_t x, int64_t y, int byte) {
        // With a positive height the bottom row comes first in the file, so of 4 rows, y = 0 is
        // read from row 3.
        const int64_t row = f.height < 0 ? y : rows - 1 - y;
        byte_reader in(file, pixels + std::size_t(row) * stride + std::size_t(x * (f.bits / 8) + byte));
        uint8_t v = in.u8();
        // A decoded picture must have every pixel present in the file, so a read past the end is a
        // failure.
        if (!in.ok()) __builtin_trap();
        return v;
    };
    bool any_opacity = false;
    for (int64_t y = 0; y < rows; ++y) {
        for (int64_t x = 0; x < f.width; ++x) {
            if (f.bits == 8) {
                if (d.eight.data[y * d.eight.stride + x] != at(x, y, 0)) __builtin_trap();
                continue;
            }
            for (int b = 0; b < 3; ++b)
                if (d.colour.data[y * d.colour.stride + 3 * x + b] != at(x, y, b)) __builtin_trap();
            if (f.bits == 32) {
                uint8_t fourth = at(x, y, 3);
                any_opacity |= fourth != 0;
                // The 8-bit plane holds the fourth byte inverted: 255 becomes 0.
                if (d.eight && d.eight.data[y * d.eight.stride + x] != 255 - fourth) __builtin_trap();
            }
        }
    }
    // The plane must exist exactly when some fourth byte is nonzero; a file with all of them zero
    // gives colour alone.
    if (f.bits == 32 && bool(d.eight) != any_opacity) __builtin_trap();
    if (f.bits == 8) {
        for (uint64_t i = 0; i < 256; ++i) {
            for (uint64_t b = 0; b < 4; ++b) {
                uint8_t want = 0;
                // Entries past the file's count, and the fourth byte of each entry, must be zero.
                if (i < f.entries && b < 3) {
                    byte_reader in(file, table + std::size_t(i * f.entry_size + b));
                    want = in.u8();
                }
                if (d.eight.palette[4 * i + b] != want) __builtin_trap();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> file(data, size);
    bmp_decoded d = bmp_decode(file);
    check_image(d.colour, 24);
    check_image(d.eight, 8);
    if (d.colour && d.eight && (d.colour.width != d.eight.width || d.colour.height != d.eight.height)) __builtin_trap();
    // When neither picture is given the file was refused, and there is nothing to compare.
    if (d.colour || d.eight) check_pixels(file, d);
    return 0;
}
