/*
 * Writes small BMP files with the test image writer and loads them by name, checking pixels,
 * palettes, sizes and the masks made from a fourth byte per pixel. A request for "face_.bmp"
 * without such a file is answered from "face.bmp": the opacity bytes come back as an 8-bit page of
 * transparency. The last case feeds damaged headers through the same loaders and then cut files
 * straight to bmp_decode, where the result must be no page. Cases that rewrite one name in a loop
 * first drop what was remembered for it.
 */
#include "graphics/image/bmp_image.h"

#include <climits>

#include "graphics/image/bmp_decode.h"
#include "tests/graphics/image/image_test_support.h"
#include "tools/image_writer.h"

namespace {

using namespace image_test;

using bmp_image = image_files;

// 3 x 2 pixels of distinct colours (blue, green, red).
bmp_picture colour_picture(int bits, bool top_down) {
    // Each channel counts up with the pixel, so a swapped row, column or channel shows up in the
    // comparison. Bytes are stored blue, green, red: pixel 0 is 10 20 30 and reads back as
    // 0x302010.
    bmp_picture s;
    s.width = 3;
    s.height = 2;
    s.bits = bits;
    s.top_down = top_down;
    for (int i = 0; i < 6; ++i) {
        s.pixels.insert(s.pixels.end(), {uint8_t(0x10 + i), uint8_t(0x20 + i), uint8_t(0x30 + i)});
        // The opacities are 0, 50, 100, 150, 200 and 250, none of them repeated.
        if (bits == 32) s.pixels.push_back(uint8_t(i * 50));  // opacity
    }
    return s;
}

TEST_F(bmp_image, colour_files_give_their_pixels_upright_whatever_the_row_order) {
    for (bool top_down : {false, true}) {
        SCOPED_TRACE(top_down);
        // The name is the same in both rounds, so without this the first round's image could
        // answer for the second file.
        image_forget("");
        put("c.bmp", write_bmp(colour_picture(24, top_down)));
        owned_page p(bmp_load_rgb32("c.bmp"));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->bits, 32);
        EXPECT_EQ(pixels_of(*p.get()),
                  (std::vector<uint32_t>{0x302010, 0x312111, 0x322212, 0x332313, 0x342414, 0x352515}));
        owned_page p24(bmp_load_copy("c.bmp"));
        ASSERT_TRUE(p24);
        EXPECT_EQ(p24->bits, 24);
        EXPECT_EQ(p24->keep, 0);
        EXPECT_EQ(pixel_at(*p24.get(), 2, 1), 0x352515u);
        EXPECT_EQ(bmp_width("c.bmp"), 3);
        EXPECT_EQ(bmp_height("c.bmp"), 2);
    }
}

TEST_F(bmp_image, a_32_bit_file_gives_colour_and_transparency_through_the_mask_name) {
    put("face.bmp", write_bmp(colour_picture(32, false)));
    owned_page colour(bmp_load_copy("face.bmp"));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->bits, 24);
    EXPECT_EQ(pixel_at(*colour.get(), 1, 0), 0x312111u);

    EXPECT_EQ(bmp_exists("face_.bmp"), 1);
    owned_page mask(bmp_load_copy("face_.bmp"));
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->bits, 8);
    // The mask holds transparency, the reverse of the file's opacity: 255 - 0 = 255, 255 - 50 =
    // 205, down to 255 - 250 = 5.
    EXPECT_EQ(pixels_of(*mask.get()), (std::vector<uint32_t>{255, 205, 155, 105, 55, 5}));
    EXPECT_EQ(mask->palette[200].red, 200);  // grey palette
    EXPECT_EQ(bmp_width("face_.bmp"), 3);
    // 32-bit results of a mask request stay 8-bit.
    owned_page mask32(bmp_load_rgb32("face_.bmp"));
    ASSERT_TRUE(mask32);
    EXPECT_EQ(mask32->bits, 8);
}

TEST_F(bmp_image, a_32_bit_file_whose_fourth_bytes_are_all_zero_has_no_transparency) {
    bmp_picture s = colour_picture(32, false);
    // Clears the fourth byte of each pixel. A file like this counts as having no opacity data;
    // read literally, it would be an image that is transparent throughout. The colours still load.
    for (std::size_t i = 3; i < s.pixels.size(); i += 4) s.pixels[i] = 0;
    put("flat.bmp", write_bmp(s));
    EXPECT_EQ(bmp_exists("flat_.bmp"), 0);
    EXPECT_EQ(bmp_load_copy("flat_.bmp"), nullptr);
    EXPECT_EQ(bmp_width("flat_.bmp"), 0);
    owned_page colour(bmp_load_copy("flat.bmp"));
    EXPECT_TRUE(colour);
}

TEST_F(bmp_image, a_mask_name_that_exists_itself_is_a_plain_request) {
    // The file under the mask name is found first, so it loads as a 24-bit colour page and no mask
    // is derived.
    put("face_.bmp", write_bmp(colour_picture(24, false)));
    EXPECT_EQ(bmp_exists("face_.bmp"), 1);
    owned_page p(bmp_load_copy("face_.bmp"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bits, 24);
}

TEST_F(bmp_image, eight_bit_files_keep_indices_and_palette_for_every_header_form) {
    struct form {
        const char* name;
        bool core;
        uint32_t info_size;
        uint32_t colours_used;
    };
    // The palette starts right after the info header, so its place moves with the header size. A
    // count of 0 colours means the full table of 256, and the 12-byte core header stores three
    // bytes per entry instead of four.
    const form forms[] = {
        {"info 40, 2 colours", false, 40, 2},
        {"info 40, all colours", false, 40, 0},
        {"info 124, 2 colours", false, 124, 2},
        {"core 12", true, 12, 0},
    };
    for (const form& f : forms) {
        SCOPED_TRACE(f.name);
        image_forget("");
        bmp_picture s;
        s.width = 5;  // rows padded to 8 bytes
        s.height = 2;
        s.bits = 8;
        s.core_header = f.core;
        s.info_size = f.info_size;
        s.colours_used = f.colours_used;
        s.pixels = {0, 1, 1, 0, 1, 1, 0, 0, 1, 0};
        // Entries are given as blue, green, red, so the red of entry 0 is 3. Entries that the
        // picture does not give, such as number 2, read as zero.
        s.palette = {{1, 2, 3}, {0xFE, 0xFD, 0xFC}};
        put("i.bmp", write_bmp(s));
        owned_page p(bmp_load_copy("i.bmp"));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->bits, 8);
        EXPECT_EQ(pixels_of(*p.get()), (std::vector<uint32_t>{0, 1, 1, 0, 1, 1, 0, 0, 1, 0}));
        EXPECT_EQ(p->palette[1].blue, 0xFE);
        EXPECT_EQ(p->palette[1].green, 0xFD);
        EXPECT_EQ(p->palette[1].red, 0xFC);
        EXPECT_EQ(p->palette[0].red, 3);
        EXPECT_EQ(p->palette[2].red, 0);
        // An 8-bit image has no colour page; its size is the 8-bit page's, and it is no mask source.
        EXPECT_EQ(bmp_width("i.bmp"), 5);
        EXPECT_EQ(bmp_exists("i_.bmp"), 0);
        owned_page p32(bmp_load_rgb32("i.bmp"));
        ASSERT_TRUE(p32);
        EXPECT_EQ(p32->bits, 8);
    }
}

// Damaged and refused files give no page, whatever they claim.
TEST_F(bmp_image, damaged_files_give_no_page) {
    std::vector<uint8_t> good = write_bmp(colour_picture(24, false));
    // Returns a copy of the good file with some bytes replaced from offset at; the replacement
    // must fit inside the file, since nothing is appended.
    auto patched = [&](std::size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + std::ptrdiff_t(at));
        return f;
    };
    auto le32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    struct damage {
        const char* what;
        std::vector<uint8_t> file;
    };
    // The offsets are those of the BMP header: 14 info size, 18 width, 22 height, 28 bits per
    // pixel, 46 colours used. The cut of one byte removes mere row padding, as 9 bytes of pixels
    // are padded to 12, and is still refused. INT_MIN matters because a negative height means
    // top-down rows and this value has no positive counterpart in an int. A width of 30000 would
    // need 180,000 bytes of pixels, far more than the file holds.
    const damage cases[] = {
        {"no signature", patched(0, {'B', 'N'})},
        {"only the file header", std::vector<uint8_t>(good.begin(), good.begin() + 14)},
        {"short info header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"16 bits", patched(28, {16, 0})},
        {"1 bit", patched(28, {1, 0})},
        {"zero width", patched(18, le32(0))},
        {"negative width", patched(18, le32(uint32_t(-3)))},
        {"zero height", patched(22, le32(0))},
        {"most negative height", patched(22, le32(uint32_t(INT_MIN)))},
        {"huge width", patched(18, le32(0x7FFFFFFF))},
        {"huge size within the side limit", patched(18, le32(30000))},
        {"info size beyond the file", patched(14, le32(0xFFFFFFF0))},
        {"info size 8", patched(14, le32(8))},
        {"colour table beyond the file", patched(46, le32(0x40000000))},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        image_forget("");
        put("d.bmp", d.file);
        EXPECT_EQ(bmp_load_copy("d.bmp"), nullptr);
        EXPECT_EQ(bmp_width("d.bmp"), 0);
        EXPECT_EQ(bmp_exists("d_.bmp"), 0);
    }
    // The decoder alone, on every prefix of a good file.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // Starts with the empty prefix and ends one byte short of the whole file, so each header
        // field is cut at each of its bytes.
        bmp_decoded d = bmp_decode(std::span<const uint8_t>(good).first(n));
        EXPECT_FALSE(d.colour) << n;
    }
}

}  // namespace
