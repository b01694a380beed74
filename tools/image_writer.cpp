// Writers of image files for tests and benchmarks.
#include "tools/image_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "core/files/byte_writer.h"
#include "core/files/scramble.h"
#include "graphics/image/kwt_codec.h"

namespace {

// Samples per pixel, from which write_png works out the row length. A palette pixel is a single
// index, so type 3 counts one. An unknown type also counts one and is left for libpng to refuse.
int png_channels(int colour_type) {
    switch (colour_type) {
        case 0: return 1;
        case 2: return 3;
        case 3: return 1;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

// libpng hands over the finished file in pieces. Its io pointer is the output vector that
// png_write_steps registered, so each piece is appended there.
void on_png_write(png_structp png, png_bytep bytes, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + count);
}
// Must exist although it does nothing: given a null flush callback, libpng falls back to its own,
// which treats the io pointer as a C FILE, and here that pointer is a vector.
void on_png_flush(png_structp) {}
// libpng does not allow its error callback to return, so this jumps to the setjmp in
// png_write_steps. The message is dropped.
void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

// Holds the setjmp; everything with a destructor lives in the caller.
bool png_write_steps(png_structp png, png_infop info, const png_picture& picture, std::vector<uint8_t>& out,
                     std::vector<png_bytep>& rows, std::vector<png_color>& palette, std::vector<uint8_t>& alpha) {
    // Returns a second time, with 1, when on_png_error jumps. It has to come before the libpng
    // calls below, since a jump needs a filled buffer and a frame that is still running.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, on_png_write, on_png_flush);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), picture.bit_depth,
                 picture.colour_type, picture.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes their chunks
    // ahead of the pixels.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!alpha.empty()) png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    if (picture.trns_colour) {
        png_color_16 c{};
        // Both the colour fields and the grey field are filled, so the colour type need not be
        // checked: libpng takes the ones that fit the image.
        c.red = (*picture.trns_colour)[0];
        c.green = (*picture.trns_colour)[1];
        c.blue = (*picture.trns_colour)[2];
        c.gray = (*picture.trns_colour)[0];
        png_set_tRNS(png, info, nullptr, 0, &c);
    }
    png_write_info(png, info);
    // Adam7 sends the image in seven passes, and png_write_image goes over the same rows for each,
    // so the row table must cover the whole picture.
    if (picture.interlace) png_set_interlace_handling(png);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

}  // namespace

std::vector<uint8_t> write_png(const png_picture& picture) {
    std::vector<uint8_t> out;
    // Bytes of one row without padding: 10 RGB pixels at 16 bits take 10 * 3 * 16 / 8 = 60.
    std::size_t row_bytes = std::size_t(picture.width) * std::size_t(png_channels(picture.colour_type)) *
                            std::size_t(picture.bit_depth) / 8;
    // Too few samples give an empty result here, before a row pointer could reach past the end.
    // Surplus samples are ignored.
    if (picture.samples.size() < row_bytes * std::size_t(picture.height)) return out;
    // The row pointers lead straight into picture.samples without a copy. The const_cast is there
    // because libpng's row type is not const; writing does not change the rows.
    std::vector<png_bytep> rows(std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(&picture.samples[row_bytes * std::size_t(y)]);
    std::vector<png_color> palette;
    for (const auto& c : picture.palette) palette.push_back({c[0], c[1], c[2]});
    std::vector<uint8_t> alpha = picture.trns_alpha;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    // If the info struct could not be made, the steps are skipped, and the destroy call below
    // still releases the write struct.
    bool ok = info && png_write_steps(png, info, picture, out, rows, palette, alpha);
    png_destroy_write_struct(&png, &info);
    // An error midway leaves the start of a file in out. Clearing it keeps "empty" as the sign of
    // failure.
    if (!ok) out.clear();
    return out;
}

// The info header and colour table are built in their own vector first, because their joint size
// decides the pixel offset that the file header states. The pixels must hold width x height x bits
// / 8 bytes.
std::vector<uint8_t> write_bmp(const bmp_picture& picture) {
    const int bytes_per_pixel = picture.bits / 8;
    const std::size_t row = std::size_t(picture.width) * std::size_t(bytes_per_pixel);
    // Rows in the file are padded to a multiple of four: 5 pixels at 24 bits are 15 bytes, stored
    // as 16.
    const std::size_t stride = (row + 3) & ~std::size_t(3);
    // Up to 8 bits a colour table is always written, 256 entries for 8 bits when colours_used is
    // 0. Deeper images get one only when colours_used asks for it.
    const uint32_t entries =
        picture.bits <= 8 ? (picture.colours_used ? picture.colours_used : 1u << picture.bits) : picture.colours_used;

    std::vector<uint8_t> info;
    if (picture.core_header) {
        // The core header keeps width and height in 16 bits and has no sign for row order, so
        // top_down has no effect with it.
        byte_writer{info}.u32(12);
        byte_writer{info}.u16(uint32_t(picture.width));
        byte_writer{info}.u16(uint32_t(picture.height));
        byte_writer{info}.u16(1);
        byte_writer{info}.u16(uint32_t(picture.bits));
    } else {
        byte_writer{info}.u32(picture.info_size);
        byte_writer{info}.u32(uint32_t(picture.width));
        // A negative height marks top-down rows; a height of 2 is then stored as 0xFFFFFFFE.
        byte_writer{info}.u32(uint32_t(picture.top_down ? -picture.height : picture.height));
        byte_writer{info}.u16(1);
        byte_writer{info}.u16(uint32_t(picture.bits));
        byte_writer{info}.u32(0);  // compression
        byte_writer{info}.u32(uint32_t(stride * std::size_t(picture.height)));
        byte_writer{info}.u32(2835);
        byte_writer{info}.u32(2835);
        byte_writer{info}.u32(picture.colours_used);
        byte_writer{info}.u32(0);  // important colours
        // The fields above fill 40 bytes. A larger info_size adds zeros (108 adds 68), and a
        // smaller one cuts fields off, so the header has the length its first field states.
        info.resize(picture.info_size, 0);
    }
    for (uint32_t i = 0; i < entries; ++i) {
        // Entries beyond the given palette become black, which keeps the table at the size the
        // header implies.
        std::array<uint8_t, 3> c = i < picture.palette.size() ? picture.palette[i] : std::array<uint8_t, 3>{};
        info.insert(info.end(), c.begin(), c.end());
        if (!picture.core_header) info.push_back(0);
    }
    std::vector<uint8_t> out = {'B', 'M'};
    // 14 is the file header: two letters and three 32-bit fields. A 2 x 2 image at 24 bits with a
    // 40-byte info header starts its pixels at 54 and is 54 + 2 * 8 = 70 bytes long.
    uint32_t pixel_offset = uint32_t(14 + info.size());
    byte_writer{out}.u32(uint32_t(pixel_offset + stride * std::size_t(picture.height)));
    byte_writer{out}.u32(0);
    byte_writer{out}.u32(pixel_offset);
    out.insert(out.end(), info.begin(), info.end());
    // Bottom-up files (and every core-header file) store the last image row first.
    const bool top_down = picture.top_down && !picture.core_header;
    for (int i = 0; i < picture.height; ++i) {
        std::size_t image_row = top_down ? std::size_t(i) : std::size_t(picture.height - 1 - i);
        const uint8_t* from = picture.pixels.data() + image_row * row;
        out.insert(out.end(), from, from + row);
        out.insert(out.end(), stride - row, 0);
    }
    return out;
}

namespace {

// pub must stay the first member: libjpeg only knows a pointer to it, and on_jpeg_error casts that
// pointer back to the whole struct to reach the jump buffer.
struct jpeg_write_error {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's default error exit, which would end the process.
void on_jpeg_error(j_common_ptr cinfo) { longjmp(reinterpret_cast<jpeg_write_error*>(cinfo->err)->jump, 1); }

bool jpeg_write_steps(jpeg_compress_struct& cinfo, jpeg_write_error& error, int width, int height, int components,
                      std::span<const uint8_t> samples, int quality, bool progressive, unsigned char** buffer,
                      unsigned long* size) {
    if (setjmp(error.jump)) return false;
    // The error manager must already be in cinfo.err, since creation itself can report an error.
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    // Has to be set before jpeg_set_defaults, which picks the file's colour space and component
    // settings from it.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Comes after the defaults, which would otherwise reset the scan script it sets up.
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter. For 4 RGB pixels
    // a row, scanline 2 starts at sample 2 * 4 * 3 = 24.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t(cinfo.next_scanline) * std::size_t(width) *
                                                                 std::size_t(components));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the last coded data; buffer and size are final only after this call.
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

std::vector<uint8_t> write_jpeg(int width, int height, int components, std::span<const uint8_t> samples, int quality,
                                bool progressive) {
    std::vector<uint8_t> out;
    if (samples.size() < std::size_t(width) * std::size_t(height) * std::size_t(components)) return out;
    // Zeroed so that jpeg_destroy_compress finds no memory manager to release if creation fails
    // early.
    jpeg_compress_struct cinfo{};
    jpeg_write_error error{};
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = on_jpeg_error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = jpeg_write_steps(cinfo, error, width, height, components, samples, quality, progressive, &buffer, &size);
    jpeg_destroy_compress(&cinfo);
    // The buffer comes from libjpeg but belongs to this function, so its bytes are copied out
    // before it is freed.
    if (ok && buffer) out.assign(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> write_kwt(std::string_view magic, int32_t width, int32_t height, std::span<const uint8_t> data,
                               std::string_view base_name, std::optional<uint32_t> data_size) {
    std::vector<uint8_t> out(magic.begin(), magic.end());
    // The magic field is exactly 8 bytes: a shorter magic is filled with zeros, a longer one cut.
    out.resize(8, 0);
    byte_writer{out}.u32(uint32_t(width));
    byte_writer{out}.u32(uint32_t(height));
    // A given data_size is written unchecked, so the field can disagree with the data that
    // follows.
    byte_writer{out}.u32(data_size ? *data_size : uint32_t(data.size()));
    bool difference = magic == kwt_magic_plain_diff || magic == kwt_magic_scrambled_diff;
    if (difference) {
        // The length counts the closing zero: "bg" is stored as 3, 'b', 'g', 0. For other magics
        // base_name is ignored.
        byte_writer{out}.u16(uint32_t(base_name.size() + 1));
        out.insert(out.end(), base_name.begin(), base_name.end());
        out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> kwt_scramble(std::span<const uint8_t> codes) {
    std::vector<uint8_t> out(codes.begin(), codes.end());
    // Appended before the XOR, so the marker is scrambled along with the data and counts in the
    // size that write_kwt stores.
    out.insert(out.end(), kwt_check_marker.begin(), kwt_check_marker.end());
    xor_key_table(out);
    return out;
}

std::vector<uint8_t> write_kw8(int32_t width, int32_t height, std::span<const uint8_t> palette,
                               std::span<const uint8_t> data, std::optional<uint32_t> data_size) {
    std::vector<uint8_t> out(kw8_magic, kw8_magic + 8);
    byte_writer{out}.u32(uint32_t(width));
    byte_writer{out}.u32(uint32_t(height));
    byte_writer{out}.u32(data_size ? *data_size : uint32_t(data.size()));
    // A palette over 768 bytes is cut, so the pixel data starts at byte 8 + 12 + 768 = 788
    // whatever is passed.
    std::vector<uint8_t> table(768, 0);
    std::copy_n(palette.begin(), std::min<std::size_t>(palette.size(), 768), table.begin());
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
