/*
 * Checks JPEG loading, both through the loaders that work by file name and through jpeg_decode()
 * on bytes in memory. The file tests make a picture with write_jpeg(), store it with put() and
 * load it into a page that owned_page frees. JPEG is lossy, so known colours are compared with a
 * tolerance, while two loads of one file must agree exactly. Sizes are cached by name, so a test
 * that rewrites a file has to call image_forget() before it can expect a new size.
 */
#include "graphics/image/jpeg_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "graphics/image/jpeg_decode.h"
#include "tests/graphics/image/image_test_support.h"
#include "tools/image_writer.h"

namespace {

using namespace image_test;

using jpeg_image = image_files;

// Flat colour blocks survive compression within a step or two.
std::vector<uint8_t> flat_rgb(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> s;
    for (int i = 0; i < w * h; ++i) s.insert(s.end(), {r, g, b});
    return s;
}

// Compares blue, green and red alone, each within 2 steps. The top byte is left out, so a test
// that cares about the fourth byte has to check it itself.
void expect_near(uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16}) {
        int a = int(got >> shift & 0xFF), b = int(want >> shift & 0xFF);
        EXPECT_LE(std::abs(a - b), 2) << std::hex << got << " vs " << want;
    }
}

TEST_F(jpeg_image, colour_and_grey_files_decode_to_blue_green_red) {
    // 200, 100, 30 is 0xC8, 0x64, 0x1E, so the page must read 0xC8641E, here at its last pixel.
    put("c.jpg", write_jpeg(16, 8, 3, flat_rgb(16, 8, 200, 100, 30), 100));
    owned_page c(jpeg_load("c.jpg"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->bits, 24);
    EXPECT_EQ(c->width, 16);
    EXPECT_EQ(c->height, 8);
    expect_near(pixel_at(*c.get(), 15, 7), 0xC8641E);

    put("g.jpg", write_jpeg(9, 3, 1, std::vector<uint8_t>(27, 77), 100));
    owned_page g(jpeg_load_rgb32("g.jpg"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->bits, 32);
    // Grey is spread over three equal channels: 77 is 0x4D, which gives about 0x4D4D4D with 0 in
    // the fourth byte.
    uint32_t px = pixel_at(*g.get(), 8, 2);
    EXPECT_EQ(px >> 24, 0u);
    EXPECT_EQ(px & 0xFF, px >> 8 & 0xFF);
    EXPECT_EQ(px & 0xFF, px >> 16 & 0xFF);
    expect_near(px, 0x4D4D4D);

    put("p.jpg", write_jpeg(40, 24, 3, flat_rgb(40, 24, 10, 250, 90), 95, true));
    owned_page p(jpeg_load("p.jpg"));
    ASSERT_TRUE(p);
    expect_near(pixel_at(*p.get(), 39, 23), 0x0AFA5A);
}

TEST_F(jpeg_image, the_32_bit_load_has_the_pixels_of_the_24_bit_one) {
    std::vector<uint8_t> noise(37 * 21 * 3);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 11);
    put("n.jpg", write_jpeg(37, 21, 3, noise));
    owned_page p24(jpeg_load("n.jpg"));
    owned_page p32(jpeg_load_rgb32("n.jpg"));
    ASSERT_TRUE(p24 && p32);
    EXPECT_EQ(p32->bits, 32);
    EXPECT_EQ(pixels_of(*p32.get()), pixels_of(*p24.get()));  // the fourth byte is 0 throughout
    // A row holds 37 * 3 = 111 bytes of pixels; what lies between that and the stride must be 0,
    // not left-over memory.
    for (int y = 0; y < 21; ++y)
        for (int i = 3 * 37; i < p24->stride; ++i) EXPECT_EQ(page_row(*p24.get(), y)[i], 0) << "padding";
}

TEST_F(jpeg_image, cmyk_files_are_refused) {
    put("k.jpg", write_jpeg(8, 8, 4, std::vector<uint8_t>(256, 40)));
    EXPECT_EQ(jpeg_load("k.jpg"), nullptr);
    EXPECT_EQ(jpeg_width("k.jpg"), 8);  // the header still answers
}

TEST_F(jpeg_image, damaged_files_give_no_page_or_a_filled_one_never_a_fault) {
    // Noise, so that most of the file is entropy-coded data.
    std::vector<uint8_t> noise(64 * 64 * 3);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 13);
    std::vector<uint8_t> good = write_jpeg(64, 64, 3, noise);
    // Cut inside the entropy-coded data: libjpeg fills the rest of the picture.
    {
        put("cut.jpg", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)));
        owned_page p(jpeg_load("cut.jpg"));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, 64);
    }
    struct damage {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> no_frame = good;
    // The start marker in bytes 0 and 1 stays. Overwriting the 198 bytes after it takes away the
    // frame header and with it the size, so the width below is 0.
    for (std::size_t i = 2; i < 200 && i < no_frame.size(); ++i) no_frame[i] = 0xA5;
    const damage cases[] = {
        {"empty", {}},
        {"marker only", {0xFF, 0xD8}},
        {"garbage after the start marker", no_frame},
        {"not a JPEG", {'G', 'I', 'F', '8'}},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        // The same name is written in each round, so without this the size functions could answer
        // for an earlier file.
        image_forget("");
        put("bad.jpg", d.file);
        EXPECT_EQ(jpeg_load("bad.jpg"), nullptr);
        EXPECT_EQ(jpeg_width("bad.jpg"), 0);
    }
    // Every prefix through the decoder alone.
    for (std::size_t n = 0; n < good.size(); n += 11) {
        // Prefixes of 0, 11, 22 and so on bytes. A decode may fail, but one that reports ok must
        // hold all 64 rows of 64 * 3 = 192 bytes.
        image_memory_cursor cursor{std::span<const uint8_t>(good).first(n)};
        jpeg_decoded d = jpeg_decode(image_memory_source(cursor), false);
        if (d.ok) {
            EXPECT_EQ(d.colour.size(), std::size_t(64 * 192));
        }
    }
}

// A flat grey picture coded arithmetically, which codes flat areas in almost nothing.
std::vector<uint8_t> write_arithmetic_grey(int w, int h) {
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates the memory with malloc and may replace it as the
    // output grows. The pointer and size are final only after jpeg_finish_compress(), and the
    // caller frees the memory.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on in_color_space and choose Huffman coding, so the colour space is set
    // before this call and arith_code after it.
    jpeg_set_defaults(&c);
    c.arith_code = TRUE;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(std::size_t(w), 90);
    JSAMPROW r = row.data();
    while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, &r, 1);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

jpeg_decoded decode_bytes(std::span<const uint8_t> file) {
    image_memory_cursor cursor{file};
    return jpeg_decode(image_memory_source(cursor), false);
}

TEST(jpeg_decode, a_size_no_file_of_its_bytes_can_code_is_refused) {
    // A small picture whose frame header claims 2048 x 32767: libjpeg would fill the whole picture
    // from what little data there is.
    std::vector<uint8_t> file = write_jpeg(16, 16, 1, std::vector<uint8_t>(256, 128));
    // The header below will claim 2048 * 32767 = 67,106,816 pixels, more than 95,000 for each byte
    // of a file this short.
    ASSERT_LT(file.size(), 700u);
    const uint8_t sof0[] = {0xFF, 0xC0};
    auto sof = std::search(file.begin(), file.end(), std::begin(sof0), std::end(sof0));
    ASSERT_NE(sof, file.end());
    // After the two marker bytes come a two-byte length and one byte of precision, which puts the
    // height at 5 and 6 and the width at 7 and 8.
    sof[5] = 0x7F;  // height 32767, big-endian
    sof[6] = 0xFF;
    sof[7] = 0x08;  // width 2048
    sof[8] = 0x00;
    jpeg_decoded claimed = decode_bytes(file);
    EXPECT_FALSE(claimed.ok);
    EXPECT_EQ(claimed.colour.size(), 0u);
    EXPECT_EQ(claimed.width, 2048);  // the header still answers

    // The densest real pictures still decode: a flat progressive one, and arithmetic ones.
    jpeg_decoded flat = decode_bytes(write_jpeg(1024, 2048, 1, std::vector<uint8_t>(1024 * 2048, 200), 75, true));
    EXPECT_TRUE(flat.ok);
    std::vector<uint8_t> arithmetic = write_arithmetic_grey(2048, 2048);
    // 4,194,304 pixels in under 1000 bytes is more than 4,000 a byte, and the size check has to
    // let that through.
    ASSERT_LT(arithmetic.size(), 1000u);
    jpeg_decoded dense = decode_bytes(arithmetic);
    EXPECT_TRUE(dense.ok) << dense.message;
    EXPECT_EQ(dense.colour.height, 2048);
}

TEST_F(jpeg_image, asking_the_size_twice_reads_the_file_once) {
    put("s.jpg", write_jpeg(12, 5, 3, flat_rgb(12, 5, 0, 0, 0)));
    EXPECT_EQ(jpeg_width("s.jpg"), 12);
    put("s.jpg", write_jpeg(3, 3, 3, flat_rgb(3, 3, 0, 0, 0)));
    EXPECT_EQ(jpeg_width("s.jpg"), 12);
    // The height comes from the read that answered the width, so it is still 5, and the name
    // matches whatever its case.
    EXPECT_EQ(jpeg_height("S.JPG"), 5);
    image_forget("s");
    EXPECT_EQ(jpeg_height("s.jpg"), 3);
    EXPECT_EQ(jpeg_exists("s.jpg"), 1);
    EXPECT_EQ(jpeg_exists("t.jpg"), 0);
}

}  // namespace
