// JPEG decoding through libjpeg.
//
// The bytes come through a source manager of our own over an image_source, so an archive member is
// read through its bounded stream. A file that ends early gets libjpeg's usual treatment: a fake
// end-of-image marker, and the rest of the picture filled by the decoder.
//
// libjpeg's error exit must not return: ours records the text and long-jumps back to decode_steps,
// which keeps no object with a destructor in its frame (the decompressor and everything it fills
// live in the job record of its caller). Warnings are dropped.
#include "graphics/image/jpeg_decode.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr std::size_t input_buffer_size = 1 << 16;

// A file cut short decodes to a whole picture (the rest filled), so a small damaged file could make
// the reader set aside memory for the largest picture the header may claim. Huffman coding spends
// at least one bit on every 8 x 8 block of every component (its DC difference). With sampling
// factors of at most 4, the component of the largest horizontal factor and the one of the largest
// vertical factor each have blocks of at most 256 pixels, and every pixel lies in a block of both:
// a picture needs at least a bit for every 128 pixels. Arithmetic coding codes flat areas in almost
// nothing, so its pictures get an allowance of their own besides.
constexpr uint64_t max_pixels_per_byte = 1024;
constexpr uint64_t arithmetic_allowance = uint64_t(1) << 22;

bool size_fits_file(const jpeg_decompress_struct& cinfo, uint64_t file_size) {
    uint64_t pixels = uint64_t(cinfo.image_width) * uint64_t(cinfo.image_height);
    uint64_t limit = max_pixels_per_byte * file_size + (cinfo.arith_code ? arithmetic_allowance : 0);
    return pixels <= limit;
}

struct jpeg_job;

struct error_manager {
    jpeg_error_mgr pub;
    jpeg_job* job;
};

struct source_manager {
    jpeg_source_mgr pub;
    const image_source* source;
    bool any_data;
    JOCTET buffer[input_buffer_size];
};

struct jpeg_job {
    jpeg_decompress_struct cinfo{};
    error_manager error{};
    source_manager source{};
    jmp_buf jump;
    bool created = false;
    bool header_only = false;
    int32_t bits = 24;
    const image_target* target = nullptr;
    jpeg_decoded* out = nullptr;
    std::vector<uint8_t> scanline;  // 32-bit decodes: one row as the decoder writes it
    char message[JMSG_LENGTH_MAX] = {};
};

void on_error_exit(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<error_manager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->job->message);
    longjmp(error->job->jump, 1);
}

void on_output_message(j_common_ptr) {}

void on_init_source(j_decompress_ptr) {}

boolean on_fill_input_buffer(j_decompress_ptr cinfo) {
    auto* s = reinterpret_cast<source_manager*>(cinfo->src);
    std::size_t n = s->source->read(s->source->context, s->buffer, input_buffer_size);
    if (n == 0) {
        if (!s->any_data) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        n = 2;
    }
    s->any_data = true;
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = n;
    return TRUE;
}

void on_skip_input_data(j_decompress_ptr cinfo, long count) {
    auto* s = reinterpret_cast<source_manager*>(cinfo->src);
    if (count <= 0) return;
    while (std::size_t(count) > s->pub.bytes_in_buffer) {
        count -= long(s->pub.bytes_in_buffer);
        on_fill_input_buffer(cinfo);
    }
    s->pub.next_input_byte += count;
    s->pub.bytes_in_buffer -= std::size_t(count);
}

void on_term_source(j_decompress_ptr) {}

// libjpeg-turbo writes a row that starts on a 16- or 32-byte boundary with non-temporal stores, so
// the row would have to come back from memory to have its fourth bytes cleared. It decodes into a
// scan line that starts off any such boundary and stays in the cache instead; the row goes from there
// to the page with its fourth bytes cleared, streamed past the cache as the decoder itself would.
constexpr std::size_t scanline_offset = 4;

void copy_clearing_fourth_bytes(const uint8_t* from, uint8_t* to, int32_t count) {
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    if ((reinterpret_cast<std::uintptr_t>(to) & 15) == 0) {
        for (; x + 4 <= count; x += 4) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * x));
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + 4 * x), _mm_and_si128(v, colour));
        }
    }
#endif
    for (; x < count; ++x) {
        uint32_t v;
        std::memcpy(&v, from + 4 * x, 4);
        v &= 0x00FFFFFFu;
        std::memcpy(to + 4 * x, &v, 4);
    }
}

bool decode_steps(jpeg_job& job) {
    if (setjmp(job.jump)) return false;

    jpeg_decompress_struct& cinfo = job.cinfo;
    jpeg_create_decompress(&cinfo);
    job.created = true;
    cinfo.src = &job.source.pub;
    jpeg_read_header(&cinfo, TRUE);

    jpeg_decoded& out = *job.out;
    out.width = int32_t(cinfo.image_width);
    out.height = int32_t(cinfo.image_height);
    if (job.header_only) return true;

    if (!image_size_allowed(cinfo.image_width, cinfo.image_height)) {
        std::strcpy(job.message, "image size beyond the limits");
        return false;
    }
    if (!size_fits_file(cinfo, job.source.source->size)) {
        std::strcpy(job.message, "image larger than the file can hold");
        return false;
    }
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB: break;
        default: std::strcpy(job.message, "colour space not taken (CMYK, YCCK or unknown)"); return false;
    }
    const bool four = job.bits == 32;
    cinfo.out_color_space = four ? JCS_EXT_BGRX : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != (four ? 4 : 3) || cinfo.output_width != cinfo.image_width ||
        cinfo.output_height != cinfo.image_height) {
        std::strcpy(job.message, "unexpected output layout");
        return false;
    }
    if (!decoded_image_make(out.colour, out.width, out.height, job.bits, job.target)) {
        std::strcpy(job.message, "no memory for the image");
        return false;
    }
    const int32_t width = out.width;
    if (four) job.scanline.resize(4 * std::size_t(width) + scanline_offset);
    JSAMPROW scanline = four ? job.scanline.data() + scanline_offset : nullptr;
    while (cinfo.output_scanline < cinfo.output_height) {
        JDIMENSION y = cinfo.output_scanline;
        JSAMPROW row = four ? scanline : out.colour.row(y);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            std::strcpy(job.message, "no scan line");
            return false;
        }
        // The decoder fills the fourth byte with 255; a page's fourth byte starts 0.
        if (four) copy_clearing_fourth_bytes(scanline, out.colour.row(y), width);
    }
    image_stream_done();
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

jpeg_decoded jpeg_decode(const image_source& source, bool header_only, int32_t bits, const image_target* target) {
    jpeg_decoded out;
    auto job = std::make_unique<jpeg_job>();
    job->out = &out;
    job->header_only = header_only;
    job->bits = bits == 32 ? 32 : 24;
    job->target = target;
    job->cinfo.err = jpeg_std_error(&job->error.pub);
    job->error.pub.error_exit = on_error_exit;
    job->error.pub.output_message = on_output_message;
    job->error.job = job.get();
    source_manager& s = job->source;
    s.source = &source;
    s.pub.init_source = on_init_source;
    s.pub.fill_input_buffer = on_fill_input_buffer;
    s.pub.skip_input_data = on_skip_input_data;
    s.pub.resync_to_restart = jpeg_resync_to_restart;
    s.pub.term_source = on_term_source;

    out.ok = decode_steps(*job);
    if (job->created) jpeg_destroy_decompress(&job->cinfo);
    if (!out.ok) {
        out.colour = decoded_image{};
        out.message = job->message;
    }
    return out;
}
