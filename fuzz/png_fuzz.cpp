// Feeds arbitrary bytes to the PNG decoder, header only and whole. A whole decode is checked pixel by
// pixel against a second decode through libpng's own transformations (palette and tRNS expanded,
// grey made colour, rows de-interlaced by libpng) to blue, green, red, alpha.
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "graphics/image/png_decode.h"
#include "image_fuzz_check.h"

namespace {

// The state of one reference decode. It belongs to the caller of the libpng steps, so its vectors
// are destroyed as usual even when an error jumps out of them. The row pointers point into the
// pixel buffer, which must not be resized once they are set.
struct reference_png {
    std::span<const uint8_t> bytes;
    std::size_t position = 0;
    uint32_t width = 0, height = 0;
    bool transparency = false;  // the file has tRNS or an alpha channel
    std::vector<uint8_t> pixels;  // blue, green, red, alpha
    std::vector<png_bytep> rows;
};

// The position never passes the end, so the subtraction cannot wrap. A short read raises a libpng
// error, which does not return, so the copy below it always has its bytes.
void reference_read(png_structp png, png_bytep out, size_t count) {
    auto& r = *static_cast<reference_png*>(png_get_io_ptr(png));
    if (r.bytes.size() - r.position < count) png_error(png, "end of file");
    std::memcpy(out, r.bytes.data() + r.position, count);
    r.position += count;
}

// libpng needs an error handler that does not return; this one jumps back to the setjmp in
// reference_steps, which then answers false.
void reference_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void reference_warning(png_structp, png_const_charp) {}

// Keeps no object with a destructor in its frame: the jump of an error skips nothing.
bool reference_steps(png_structp png, png_infop info, reference_png& r) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &r, reference_read);
    png_read_info(png, info);
    int depth = 0, colour_type = 0;
    png_get_IHDR(png, info, &r.width, &r.height, &depth, &colour_type, nullptr, nullptr, nullptr);
    // Read before the transformations are applied: adding alpha would make every file look as if
    // it had a channel of its own.
    r.transparency = png_get_valid(png, info, PNG_INFO_tRNS) || (colour_type & PNG_COLOR_MASK_ALPHA);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    // Fills in 255 only where expansion left no alpha, so an opaque file compares as fully opaque.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Nothing reduces 16-bit samples, so such a file has 8 bytes a pixel here and is refused.
    if (png_get_rowbytes(png, info) != 4 * std::size_t(r.width)) return false;
    r.pixels.resize(4 * std::size_t(r.width) * r.height);
    r.rows.resize(r.height);
    // With 3 x 2 pixels the buffer has 24 bytes and the rows start at 0 and 12.
    for (uint32_t y = 0; y < r.height; ++y) r.rows[y] = r.pixels.data() + 4 * std::size_t(r.width) * y;
    png_read_image(png, r.rows.data());
    return true;
}

bool reference_decode(reference_png& r) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, reference_error, reference_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info && reference_steps(png, info, r);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ok;
}

void check_pixels(std::span<const uint8_t> file, const png_decoded& d) {
    reference_png r;
    r.bytes = file;
    // Whatever the engine's decoder accepts, libpng must accept too; the opposite is not demanded.
    if (!reference_decode(r)) __builtin_trap();
    if (int64_t(r.width) != d.width || int64_t(r.height) != d.height) __builtin_trap();
    if (r.transparency != bool(d.transparency)) __builtin_trap();
    for (int32_t y = 0; y < d.height; ++y) {
        const uint8_t* c = d.colour.data + std::size_t(y) * std::size_t(d.colour.stride);
        const uint8_t* t = d.transparency ? d.transparency.data + std::size_t(y) * std::size_t(d.transparency.stride) : nullptr;
        const uint8_t* want = r.rows[std::size_t(y)];
        for (int32_t x = 0; x < d.width; ++x, want += 4) {
            if (std::memcmp(c + 4 * x, want, 3) != 0 || c[4 * x + 3] != 0) __builtin_trap();
            // The transparency plane is inverted alpha: an alpha of 64 must be stored as 191.
            // Without a plane, every pixel must be opaque.
            if (t ? t[x] != 255 - want[3] : want[3] != 255) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> file(data, size);
    for (bool header_only : {true, false}) {
        image_memory_cursor cursor{file};
        png_decoded d = png_decode(image_memory_source(cursor), header_only);
        check_image(d.colour, 32);
        check_image(d.transparency, 8);
        bool ok = d.code == TPngResult::success;
        if (header_only && (d.colour || d.transparency)) __builtin_trap();
        if (!header_only && ok != bool(d.colour)) __builtin_trap();
        if (d.transparency && !d.colour) __builtin_trap();
        // Reached with a picture only on the whole decode, since a header-only one has trapped
        // above.
        if (d.colour) check_pixels(file, d);
    }
    return 0;
}
