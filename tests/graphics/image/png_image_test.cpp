/*
 * Checks the PNG loader by encoding small pictures to bytes, putting them under file names and
 * comparing the pages that come back with values worked out by hand or from the samples. Some
 * tests go through the named lookups, where an underscore before the extension asks for the
 * transparency page; two feed png_decode straight from memory. Results stay cached by name, so a
 * test that reuses a name must call image_forget before it can see the new file. Message boxes
 * count as part of the result.
 */
#include "graphics/image/png_image.h"

#include "core/files/crc.h"
#include "graphics/image/png_decode.h"
#include "platform/headless/headless_control.h"
#include "tests/graphics/image/image_test_support.h"
#include "tools/image_writer.h"

namespace {

using namespace image_test;

using png_image = image_files;

// Samples run row by row with the channels interleaved: one per pixel for types 0 and 3, two for
// 4, three for 2, four for 6. Palette, tRNS, bit depth and interlacing keep their defaults until
// the caller sets them.
png_picture picture_of(int colour_type, int width, int height, std::vector<uint8_t> samples) {
    png_picture s;
    s.colour_type = colour_type;
    s.width = width;
    s.height = height;
    s.samples = std::move(samples);
    return s;
}

// Gives the number of PNG error boxes, but -1 as soon as a box of another kind is among them, so a
// comparison with 1 also rules out stray boxes. No boxes at all give 0.
int png_error_boxes() {
    int n = 0;
    for (const headless_box& b : headless_boxes())
        if (b.text == "PNG エラー" && b.caption == "PNG エラー" && b.icon == os_box_icon::error) ++n;
    return int(headless_boxes().size()) == n ? n : -1;
}

// One picture and what each lookup must return for it. Transparency is 255 minus alpha, so an
// alpha of 55 is listed as 200.
struct colour_case {
    const char* what;
    png_picture picture;
    std::vector<uint32_t> colour;        // 0xRRGGBB
    std::vector<uint32_t> transparency;  // empty: no transparency page
    // transparency_record is what the header lookups of the underscore name must report. It does
    // not follow from the page: plain grey has the record but no page, RGB with tRNS has the page
    // but no record.
    bool colour_record, transparency_record;
};

TEST_F(png_image, every_colour_type_gives_its_pixels_and_transparency) {
    png_picture palette = picture_of(3, 4, 1, {0, 1, 2, 3});
    palette.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    png_picture palette_trns = palette;
    palette_trns.trns_alpha = {0, 128, 255};  // three entries: index 3 is opaque
    png_picture grey_trns = picture_of(0, 3, 1, {5, 9, 5});
    // tRNS names one colour as fully transparent, so only the middle sample, 9, turns into 255 in
    // the transparency page.
    grey_trns.trns_colour = std::array<uint16_t, 3>{9, 9, 9};
    png_picture rgb_trns = picture_of(2, 2, 1, {1, 2, 3, 4, 5, 6});
    // All three channels must match: the second pixel (4, 5, 6) becomes 255, the first stays 0.
    rgb_trns.trns_colour = std::array<uint16_t, 3>{4, 5, 6};

    // Palette colours are decimal above and hexadecimal here: 10, 20, 30 is 0x0A141E. The tRNS
    // alphas 0, 128, 255 become 255, 127, 0, and the index without an entry becomes 0.
    const colour_case cases[] = {
        {"grey", picture_of(0, 3, 1, {0, 128, 255}), {0x000000, 0x808080, 0xFFFFFF}, {}, false, true},
        {"grey + tRNS", grey_trns, {0x050505, 0x090909, 0x050505}, {0, 255, 0}, false, true},
        {"grey + alpha", picture_of(4, 2, 1, {7, 255, 8, 55}), {0x070707, 0x080808}, {0, 200}, true, true},
        {"RGB", picture_of(2, 2, 1, {1, 2, 3, 4, 5, 6}), {0x010203, 0x040506}, {}, true, false},
        {"RGB + tRNS", rgb_trns, {0x010203, 0x040506}, {0, 255}, true, false},
        {"RGBA", picture_of(6, 2, 1, {1, 2, 3, 255, 4, 5, 6, 0}), {0x010203, 0x040506}, {0, 255}, true, true},
        {"palette", palette, {0x0A141E, 0x28323C, 0x46505A, 0x646E78}, {}, false, true},
        {"palette + 3 tRNS entries",
         palette_trns,
         {0x0A141E, 0x28323C, 0x46505A, 0x646E78},
         {255, 127, 0, 0},
         false,
         true},
    };
    for (const colour_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one name, so the page cached for the previous case has to go first.
        image_forget("");
        put("a.png", write_png(c.picture));
        owned_page colour(png_copy_page("a.png"));
        ASSERT_TRUE(colour);
        EXPECT_EQ(colour->bits, 24);
        EXPECT_EQ(colour->keep, 0);
        std::vector<uint32_t> got = pixels_of(*colour.get());
        // Bytes between the last pixel and the stride must be zero: three pixels use bytes 0 to 8,
        // and the rest of the row is checked.
        for (int y = 0; y < colour->height; ++y)
            for (int i = 3 * colour->width; i < colour->stride; ++i)
                EXPECT_EQ(page_row(*colour.get(), y)[i], 0) << "padding";
        // pixel_at packs blue low; the table spells red high, so they agree as 0xRRGGBB.
        EXPECT_EQ(got, c.colour);
        owned_page mask(png_copy_page("a_.png"));
        if (c.transparency.empty()) {
            EXPECT_FALSE(mask);
        } else {
            ASSERT_TRUE(mask);
            EXPECT_EQ(mask->bits, 8);
            EXPECT_EQ(pixels_of(*mask.get()), c.transparency);
            // One sampled entry: the mask's palette maps index 77 to 77, as a grey ramp does.
            EXPECT_EQ(mask->palette[77].green, 77);
        }
        EXPECT_EQ(png_width("a.png"), c.picture.width);
        // A header lookup without a record answers 0 rather than failing.
        EXPECT_EQ(png_width("a_.png"), c.transparency_record ? c.picture.width : 0);
        EXPECT_EQ(png_exists("a_.png"), c.transparency_record ? 1 : 0);
        owned_page p32(png_load_rgb32("a.png"));
        ASSERT_TRUE(p32);
        EXPECT_EQ(p32->bits, 32);
        EXPECT_EQ(pixels_of(*p32.get()), c.colour);  // fourth bytes 0
    }
    // Asking for a transparency page that does not exist must stay silent.
    EXPECT_EQ(headless_boxes().size(), 0u);
}

// Rows long enough for the conversions that take several pixels at a time, with a few left over.
TEST_F(png_image, wide_rgb_and_rgba_rows_keep_every_pixel_in_place) {
    // 19 leaves three pixels over after groups of 4, 8 or 16.
    constexpr int width = 19;
    for (int colour_type : {2, 6}) {
        SCOPED_TRACE(colour_type);
        const int channels = colour_type == 2 ? 3 : 4;
        std::vector<uint8_t> samples(width * 2 * channels);
        // 37 is odd, so the values repeat only after 256 samples. The longest buffer here has 152,
        // which makes each byte unique and exposes any that lands in the wrong place.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 37 + 11);
        image_forget("");
        put("w.png", write_png(picture_of(colour_type, width, 2, samples)));
        owned_page p32(png_load_rgb32("w.png"));
        ASSERT_TRUE(p32);
        std::vector<uint32_t> want;
        for (int i = 0; i < width * 2; ++i) {
            const uint8_t* s = &samples[std::size_t(i * channels)];
            want.push_back(uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2]);
        }
        EXPECT_EQ(pixels_of(*p32.get()), want);  // fourth bytes 0
        if (channels == 4) {
            owned_page mask(png_copy_page("w_.png"));
            ASSERT_TRUE(mask);
            std::vector<uint32_t> clear;
            // The mask holds the inverted alpha: the first pixel's alpha is 3 * 37 + 11 = 122, so
            // 133 is expected.
            for (int i = 0; i < width * 2; ++i) clear.push_back(255u - samples[std::size_t(i * 4 + 3)]);
            EXPECT_EQ(pixels_of(*mask.get()), clear);
        }
    }
}

TEST_F(png_image, adam7_images_decode_to_the_same_pixels_as_their_plain_twins) {
    for (int colour_type : {0, 2, 3, 6}) {
        // Small sizes leave some Adam7 passes without pixels (1x1 has only the first), while 9x9
        // and 17x4 run past the 8x8 pattern.
        for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {5, 7}, {9, 9}, {17, 4}}) {
            SCOPED_TRACE(testing::Message() << "type " << colour_type << " " << w << "x" << h);
            int channels = colour_type == 2 ? 3 : colour_type == 6 ? 4 : 1;
            png_picture s = picture_of(colour_type, w, h, {});
            for (int i = 0; i < w * h * channels; ++i) s.samples.push_back(uint8_t(i * 37 + 11));
            if (colour_type == 3) {
                // The samples take arbitrary byte values, so the palette needs all 256 entries to
                // keep each index valid. The 17 alphas cover only indexes 0 to 16.
                for (int i = 0; i < 256; ++i) s.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
                s.trns_alpha = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
            }
            // Copied once the samples and palette are complete, so that the two pictures differ in
            // interlacing alone.
            png_picture twin = s;
            twin.interlace = true;
            image_forget("");
            put("plain.png", write_png(s));
            put("adam7.png", write_png(twin));
            owned_page a(png_copy_page("plain.png")), am(png_copy_page("plain_.png"));
            owned_page b(png_copy_page("adam7.png")), bm(png_copy_page("adam7_.png"));
            ASSERT_TRUE(a && b);
            EXPECT_EQ(pixels_of(*a.get()), pixels_of(*b.get()));
            // Both masks must exist or both be absent; only then can their pixels be compared.
            ASSERT_EQ(bool(am), bool(bm));
            if (am) {
                EXPECT_EQ(pixels_of(*am.get()), pixels_of(*bm.get()));
            }
        }
    }
    EXPECT_EQ(headless_boxes().size(), 0u);
}

TEST_F(png_image, refused_and_damaged_files_show_the_box_and_give_no_page) {
    std::vector<uint8_t> good = write_png(picture_of(2, 4, 4, std::vector<uint8_t>(48, 0x55)));
    std::vector<uint8_t> crc = good;
    // The closing IEND chunk takes 12 bytes and the CRC before it 4, so 20 from the end still hits
    // data.
    crc[crc.size() - 20] ^= 0xFF;  // inside the image data: its CRC no longer matches
    png_picture deep = picture_of(2, 2, 1, std::vector<uint8_t>(12, 1));
    deep.bit_depth = 16;
    // Two 4-bit samples share the single byte.
    png_picture grey4 = picture_of(0, 2, 1, {0x12});
    grey4.bit_depth = 4;
    struct damage {
        const char* what;
        std::vector<uint8_t> file;
        TPngResult code;
    };
    const damage cases[] = {
        {"16-bit depth", write_png(deep), TPngResult::bit_depth},
        {"4-bit grey", write_png(grey4), TPngResult::bit_depth},
        {"image data CRC", crc, TPngResult::library_error},
        {"cut in the image data", std::vector<uint8_t>(good.begin(), good.end() - 30), TPngResult::library_error},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), TPngResult::library_error},
        {"not a PNG", std::vector<uint8_t>{'B', 'M', 0, 0}, TPngResult::library_error},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        image_forget("");
        // Empties the box list so that the count of 1 below belongs to this case alone.
        headless_clear_boxes();
        put("bad.png", d.file);
        EXPECT_EQ(png_load("bad.png"), d.code);
        EXPECT_EQ(png_error_boxes(), 1);
        EXPECT_EQ(png_copy_page("bad.png"), nullptr);
        // The failed name stays cached: no second attempt, no second box.
        EXPECT_EQ(png_error_boxes(), 1);
    }
}

// A copy of a PNG file whose header claims another size (the header's CRC made right again).
std::vector<uint8_t> with_claimed_size(std::vector<uint8_t> file, uint32_t width, uint32_t height) {
    // The header fields start after the 8-byte signature, the 4-byte length and the 4-byte type:
    // width at 16, height at 20, high byte first. 8000 is written as 0, 0, 0x1F, 0x40.
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = uint8_t(width >> (24 - 8 * i));
        file[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
    // right behind them at 29.
    uint32_t crc = crc32_str(std::string_view(reinterpret_cast<const char*>(&file[12]), 17));
    for (int i = 0; i < 4; ++i) file[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return file;
}

TEST_F(png_image, sizes_beyond_the_limits_or_the_file_are_damage_and_set_nothing_aside) {
    std::vector<uint8_t> small = write_png(picture_of(0, 8, 8, std::vector<uint8_t>(64, 3)));
    struct claim {
        uint32_t width, height;
    };
    // 8000 x 8000 lies within the pixel limit but no file of this length can hold its rows.
    for (claim c : {claim{8000, 8000}, claim{40000, 1}, claim{30000, 30000}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        std::vector<uint8_t> file = with_claimed_size(small, c.width, c.height);
        image_memory_cursor cursor{file};
        png_decoded d = png_decode(image_memory_source(cursor), false);
        // A checksum mismatch ends in the same code, which is why with_claimed_size has to renew
        // the CRC: only then is the claimed size left as the reason.
        EXPECT_EQ(d.code, TPngResult::library_error);
        EXPECT_FALSE(d.colour);
    }
    // The check itself: the untouched header decodes.
    image_memory_cursor cursor{small};
    EXPECT_EQ(png_decode(image_memory_source(cursor), false).code, TPngResult::success);
}

TEST_F(png_image, the_header_cache_reads_a_file_once) {
    put("h.png", write_png(picture_of(2, 6, 2, std::vector<uint8_t>(36, 9))));
    EXPECT_EQ(png_width("h.png"), 6);
    // Replaces the file without forgetting the name, so a width of 3 here would mean a second
    // read.
    put("h.png", write_png(picture_of(2, 3, 3, std::vector<uint8_t>(27, 9))));
    EXPECT_EQ(png_width("H.PNG"), 6);  // cached, name compared without regard to case
    // The name is given without its extension and still drops the entry of h.png.
    image_forget("h");
    EXPECT_EQ(png_width("h.png"), 3);
}

TEST_F(png_image, the_decoder_survives_every_prefix_of_a_good_file) {
    png_picture s = picture_of(6, 3, 3, std::vector<uint8_t>(36, 0x42));
    // Interlaced, so that cuts also fall between and inside passes.
    s.interlace = true;
    std::vector<uint8_t> good = write_png(s);
    image_memory_cursor whole{good};
    png_decoded full = png_decode(image_memory_source(whole), false);
    ASSERT_EQ(full.code, TPngResult::success);
    // Starts at the empty file and stops one byte short of the whole one, which was decoded above
    // as the reference.
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        image_memory_cursor cursor{std::span<const uint8_t>(good).first(n)};
        png_decoded d = png_decode(image_memory_source(cursor), false);
        // Only the chunks after the image data are not needed.
        if (d.code == TPngResult::success) {
            // Success on a shortened file is accepted only with the complete pixels.
            EXPECT_EQ(d.colour.buffer, full.colour.buffer);
        } else {
            // A failed decode must not hand out a partly filled page.
            EXPECT_FALSE(d.colour);
        }
    }
}

}  // namespace
