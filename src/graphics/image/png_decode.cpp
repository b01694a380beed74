// PNG decoding through libpng.
//
// The reader takes 8-bit images of every colour type but 16-bit and sub-byte depths:
//
//   colour type       bytes per pixel  colour                 transparency
//   0 grey            1                grey, grey, grey       tRNS: 255 where the pixel equals its grey
//   2 RGB             3                blue, green, red       tRNS: 255 where the pixel equals its colour
//   3 palette         1                palette entry          tRNS: 255 - alpha below its entry count, else 0
//   4 grey + alpha    2                grey, grey, grey       255 - alpha
//   6 RGBA            4                blue, green, red       255 - alpha
//
// The colour image is 32-bit (blue, green, red, 0). Rows are read one at a time with png_read_row,
// in the file's order (red, green, blue): the conversion that every pixel goes through anyway puts
// blue first, which costs less than a pass of libpng's own. RGBA rows are split from libpng's row
// into the colour and transparency images. Adam7 images are read pass by pass, each pass as libpng
// delivers it (its own narrower rows, empty passes skipped), and every pixel is stored at its place
// in the image.
//
// libpng reports a damaged file by a long jump to the read structure's jump buffer. The function
// holding that buffer (decode_steps) keeps no object with a destructor in its frame: everything it
// fills lives in the job record of its caller, so the jump skips nothing that needs cleaning up.
#include "graphics/image/png_decode.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>

#include "platform/os_cpu.h"

namespace {

// Adam7: the first row and column of each pass and their steps.
constexpr std::array<int, 7> pass_row_start{0, 0, 4, 0, 2, 0, 1};
constexpr std::array<int, 7> pass_row_step{8, 8, 8, 4, 4, 2, 2};
constexpr std::array<int, 7> pass_col_start{0, 4, 0, 2, 0, 1, 0};
constexpr std::array<int, 7> pass_col_step{8, 8, 4, 4, 2, 2, 1};

constexpr int64_t pass_count(int64_t size, int start, int step) {
    return size > start ? (size - start + step - 1) / step : 0;
}

// A zlib stream expands at most 1032 times, so an image needs at least its row bytes / 1032 of
// file; a header that claims more than the file can hold is damaged. This keeps a small damaged file
// from making the reader set aside memory for a huge image.
constexpr uint64_t max_inflate_ratio = 1100;
constexpr uint64_t inflate_slack = 1 << 16;

struct png_job {
    const image_source* source;
    const image_target* target;
    png_decoded* out;
    bool header_only;
    // libpng asks for a few bytes at a time (chunk lengths, types, CRCs, slices of IDAT): they are
    // served from a buffer filled in large reads.
    std::vector<uint8_t> input;
    std::size_t input_at = 0, input_end = 0;
    std::vector<uint8_t> row;
    // Conversion tables of palette images.
    std::array<uint32_t, 256> palette{};  // blue, green, red of each index in the low three bytes
    std::array<uint8_t, 256> palette_clear{};
    bool has_trns = false;
    uint8_t trns_grey = 0, trns_blue = 0, trns_green = 0, trns_red = 0;
    int colour_type = 0;
    char message[200] = {};
};

void on_error(png_structp png, png_const_charp text) {
    auto* job = static_cast<png_job*>(png_get_error_ptr(png));
    std::strncpy(job->message, text ? text : "", sizeof job->message - 1);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep bytes, size_t count) {
    auto* job = static_cast<png_job*>(png_get_io_ptr(png));
    const image_source& source = *job->source;
    while (count > 0) {
        if (job->input_at == job->input_end) {
            if (count >= job->input.size()) {  // a large request goes straight to the source
                if (source.read(source.context, bytes, count) != count) png_error(png, "unexpected end of file");
                return;
            }
            job->input_at = 0;
            job->input_end = source.read(source.context, job->input.data(), job->input.size());
            if (job->input_end == 0) png_error(png, "unexpected end of file");
        }
        const std::size_t n = std::min(count, job->input_end - job->input_at);
        std::memcpy(bytes, job->input.data() + job->input_at, n);
        job->input_at += n;
        bytes += n;
        count -= n;
    }
}

inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Stores colour v (blue, green, red in the low three bytes, 0 in the fourth) as pixel x.
inline void put_bgr0(uint8_t* c, int64_t x, uint32_t v) { std::memcpy(c + 4 * x, &v, 4); }

// Red, green, blue (and whatever the fourth byte holds) to blue, green, red, 0.
inline uint32_t rgbx_to_bgr0(uint32_t v) { return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF); }

// A row of red, green, blue, alpha: the pixels go to the colour row as blue, green, red, 0 and the
// alpha to the transparency row as 255 - alpha.
void split_alpha_plain(const uint8_t* from, uint8_t* c, uint8_t* t, int64_t count) {
    for (int64_t x = 0; x < count; ++x) {
        const uint32_t v = load32(from + 4 * x);
        t[x] = uint8_t(255 - (v >> 24));
        put_bgr0(c, x, rgbx_to_bgr0(v));
    }
}

// Red, green, blue to blue, green, red, 0 for count pixels of a row.
void rgb_to_bgr0_plain(const uint8_t* from, uint8_t* to, int64_t count) {
    for (int64_t x = 0; x < count; ++x, from += 3, to += 4) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = 0;
    }
}

#if OS_CPU_KERNELS
// Stores 16 bytes of a new row, past the cache when the row allows it (stream: on a 16-byte
// boundary).
inline void store_new16(void* to, __m128i v, bool stream) {
    if (stream)
        _mm_stream_si128(static_cast<__m128i*>(to), v);
    else
        _mm_storeu_si128(static_cast<__m128i*>(to), v);
}

// Four pixels per shuffle of a 16-byte load; the load takes 16 bytes for 12, so the last pixels (at
// least two) go the plain way.
__attribute__((target("ssse3"))) void rgb_to_bgr0_ssse3(const uint8_t* from, uint8_t* to, int64_t count) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const bool stream = (reinterpret_cast<std::uintptr_t>(to) & 15) == 0;
    int64_t x = 0;
    for (; x + 6 <= count; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * x));
        store_new16(to + 4 * x, _mm_shuffle_epi8(v, order), stream);
    }
    rgb_to_bgr0_plain(from + 3 * x, to + 4 * x, count - x);
}

// Sixteen pixels per step: four shuffles for the colour, four more gather the alphas. The colour row
// is new memory that is not read again soon, so it is written past the cache.
__attribute__((target("ssse3"))) void split_alpha_ssse3(const uint8_t* from, uint8_t* c, uint8_t* t, int64_t count) {
    const __m128i colour = _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    const __m128i alpha = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i all = _mm_set1_epi8(-1);
    const bool stream = (reinterpret_cast<std::uintptr_t>(c) & 15) == 0;
    int64_t x = 0;
    for (; x + 16 <= count; x += 16) {
        __m128i a[4];
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * (x + 4 * i)));
            store_new16(c + 4 * (x + 4 * i), _mm_shuffle_epi8(v, colour), stream);
            a[i] = _mm_shuffle_epi8(v, alpha);
        }
        const __m128i alphas = _mm_unpacklo_epi64(_mm_unpacklo_epi32(a[0], a[1]), _mm_unpacklo_epi32(a[2], a[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + x), _mm_xor_si128(alphas, all));  // 255 - alpha
    }
    split_alpha_plain(from + 4 * x, c + 4 * x, t + x, count - x);
}
#endif

void split_alpha(const uint8_t* from, uint8_t* c, uint8_t* t, int64_t count) {
#if OS_CPU_KERNELS
    if (os_cpu_has_ssse3()) {
        split_alpha_ssse3(from, c, t, count);
        return;
    }
#endif
    split_alpha_plain(from, c, t, count);
}

void rgb_to_bgr0(const uint8_t* from, uint8_t* to, int64_t count) {
#if OS_CPU_KERNELS
    if (os_cpu_has_ssse3()) {
        rgb_to_bgr0_ssse3(from, to, count);
        return;
    }
#endif
    rgb_to_bgr0_plain(from, to, count);
}

// Converts count pixels of a read row; pixel i goes to column x0 + i * step of image row y.
void convert_row(png_job& job, const uint8_t* from, int64_t count, int64_t x0, int64_t step, int64_t y) {
    decoded_image& colour = job.out->colour;
    decoded_image& clear = job.out->transparency;
    uint8_t* c = colour.row(y);
    uint8_t* t = clear.bits ? clear.row(y) : nullptr;
    switch (job.colour_type) {
        case PNG_COLOR_TYPE_PALETTE:
            for (int64_t i = 0, x = x0; i < count; ++i, x += step) {
                uint8_t index = from[i];
                put_bgr0(c, x, job.palette[index]);
                if (t) t[x] = job.palette_clear[index];
            }
            break;
        case PNG_COLOR_TYPE_RGB:
            if (step == 1 && !t) {
                rgb_to_bgr0(from, c + 4 * x0, count);
                break;
            }
            for (int64_t i = 0, x = x0; i < count; ++i, x += step) {
                const uint8_t* p = from + 3 * i;
                put_bgr0(c, x, uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16);
                if (t) t[x] = (p[0] == job.trns_red && p[1] == job.trns_green && p[2] == job.trns_blue) ? 255 : 0;
            }
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            for (int64_t i = 0, x = x0; i < count; ++i, x += step) {
                uint32_t v = load32(from + 4 * i);
                put_bgr0(c, x, rgbx_to_bgr0(v));
                t[x] = uint8_t(255 - (v >> 24));
            }
            break;
        case PNG_COLOR_TYPE_GRAY:
            for (int64_t i = 0, x = x0; i < count; ++i, x += step) {
                put_bgr0(c, x, uint32_t(from[i]) * 0x010101u);
                if (t) t[x] = from[i] == job.trns_grey ? 255 : 0;
            }
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            for (int64_t i = 0, x = x0; i < count; ++i, x += step) {
                put_bgr0(c, x, uint32_t(from[2 * i]) * 0x010101u);
                t[x] = uint8_t(255 - from[2 * i + 1]);
            }
            break;
    }
}

TPngResult decode_steps(png_structp png, png_infop info, png_job& job) {
    if (setjmp(png_jmpbuf(png))) return TPngResult::library_error;

    png_set_read_fn(png, &job, on_read);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour_type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour_type, &interlace, nullptr, nullptr);
    png_decoded& out = *job.out;
    out.width = int32_t(width);
    out.height = int32_t(height);
    job.colour_type = colour_type;

    int channels = 0;
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY: channels = 1; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
        case PNG_COLOR_TYPE_RGB: channels = 3; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
        case PNG_COLOR_TYPE_PALETTE: channels = 1; break;
        default: return TPngResult::colour_type;
    }
    if (depth != 8) return TPngResult::bit_depth;
    if (!image_size_allowed(width, height)) {
        std::strcpy(job.message, "image size beyond the limits");
        return TPngResult::library_error;
    }
    if (job.header_only) {
        out.colour_record = colour_type == PNG_COLOR_TYPE_RGB || colour_type == PNG_COLOR_TYPE_RGB_ALPHA ||
                            colour_type == PNG_COLOR_TYPE_GRAY_ALPHA;
        out.transparency_record = colour_type != PNG_COLOR_TYPE_RGB;
        return TPngResult::success;
    }
    if (interlace != PNG_INTERLACE_NONE && interlace != PNG_INTERLACE_ADAM7) return TPngResult::interlace;
    uint64_t row_bytes = uint64_t(width) * uint64_t(channels);
    if (uint64_t(height) * (row_bytes + 1) > max_inflate_ratio * job.source->size + inflate_slack) {
        std::strcpy(job.message, "image data larger than the file can hold");
        return TPngResult::library_error;
    }

    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) && entries) {
            for (int i = 0; i < count && i < 256; ++i)
                job.palette[i] =
                    uint32_t(entries[i].blue) | uint32_t(entries[i].green) << 8 | uint32_t(entries[i].red) << 16;
        }
    }
    png_bytep trns_alpha = nullptr;
    int trns_count = 0;
    png_color_16p trns_colour = nullptr;
    job.has_trns = png_get_tRNS(png, info, &trns_alpha, &trns_count, &trns_colour) != 0;
    if (job.has_trns) {
        if (colour_type == PNG_COLOR_TYPE_PALETTE && trns_alpha) {
            for (int i = 0; i < trns_count && i < 256; ++i) job.palette_clear[i] = uint8_t(255 - trns_alpha[i]);
        } else if (trns_colour) {
            job.trns_grey = uint8_t(trns_colour->gray);
            job.trns_blue = uint8_t(trns_colour->blue);
            job.trns_green = uint8_t(trns_colour->green);
            job.trns_red = uint8_t(trns_colour->red);
        }
    }

    bool alpha = colour_type == PNG_COLOR_TYPE_RGB_ALPHA || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (!decoded_image_make(out.colour, int32_t(width), int32_t(height), 32, job.target) ||
        ((job.has_trns || alpha) &&
         !decoded_image_make(out.transparency, int32_t(width), int32_t(height), 8, job.target))) {
        std::strcpy(job.message, "no memory for the image");
        return TPngResult::library_error;
    }
    if (out.transparency) decoded_image_grey_palette(out.transparency);
    // libpng copies whole rows of the image width, Adam7 passes included.
    job.row.resize(std::size_t(row_bytes));

    if (interlace == PNG_INTERLACE_NONE) {
        // RGBA rows are split straight from the read row into the colour and transparency rows; the
        // others go through the conversion of every colour type.
        const bool rgba = colour_type == PNG_COLOR_TYPE_RGB_ALPHA;
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, job.row.data(), nullptr);
            if (rgba)
                split_alpha(job.row.data(), out.colour.row(y), out.transparency.row(y), width);
            else
                convert_row(job, job.row.data(), width, 0, 1, y);
        }
        image_stream_done();
        return TPngResult::success;
    }
    for (int pass = 0; pass < 7; ++pass) {
        int64_t rows = pass_count(height, pass_row_start[pass], pass_row_step[pass]);
        int64_t cols = pass_count(width, pass_col_start[pass], pass_col_step[pass]);
        if (rows == 0 || cols == 0) continue;
        for (int64_t j = 0; j < rows; ++j) {
            png_read_row(png, job.row.data(), nullptr);
            convert_row(job, job.row.data(), cols, pass_col_start[pass], pass_col_step[pass],
                        pass_row_start[pass] + j * pass_row_step[pass]);
        }
    }
    return TPngResult::success;
}

}  // namespace

png_decoded png_decode(const image_source& source, bool header_only, const image_target* target) {
    png_decoded out;
    png_job job;
    job.source = &source;
    job.target = target;
    job.out = &out;
    job.header_only = header_only;
    // A header sits in the first few hundred bytes; a whole image is read in 64 KiB pieces.
    job.input.resize(header_only ? 1024 : 65536);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_error, on_warning);
    if (!png) {
        out.code = TPngResult::read_struct_failed;
        return out;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        out.code = TPngResult::info_struct_failed;
        return out;
    }
    out.code = decode_steps(png, info, job);
    png_destroy_read_struct(&png, &info, nullptr);
    if (out.code != TPngResult::success) {
        out.colour = decoded_image{};
        out.transparency = decoded_image{};
        out.message = job.message;
    }
    return out;
}
