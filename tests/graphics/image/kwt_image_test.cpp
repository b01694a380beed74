/*
 * Checks the KWT and KW8 picture formats, from single codes up to whole files. The codec tests
 * give the decoders and the encoder hand-made bytes; the file tests wrap such codes in a header,
 * store them with put() and load them into pages. In both formats the first pixel stands raw, and
 * literal runs and copies of decoded pixels follow. Scrambled files also depend on shared state:
 * the key file is loaded before image_key_set() is called, and the key is set before
 * kwt_scramble() or a load.
 */
#include "graphics/image/kwt_image.h"

#include <random>

#include "core/diag/report_error.h"
#include "core/config/run_mode.h"
#include "graphics/image/kwt_codec.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "tests/graphics/image/image_test_support.h"
#include "tools/image_writer.h"

namespace {

using namespace image_test;

using kwt_image = image_files;
using bytes = std::vector<uint8_t>;

// Pixels as 0xRRGGBB, coded as their three bytes blue, green, red.
bytes bgr(std::initializer_list<uint32_t> pixels) {
    // The lowest byte goes first: 0x112233 becomes the bytes 33 22 11.
    bytes out;
    for (uint32_t p : pixels) out.insert(out.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
    return out;
}
bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint32_t> decode_kwt(const bytes& data, int w, int h, bool* complete = nullptr) {
    // The buffer starts as zeros, so pixels the decoder does not reach read as 0, and a nonzero
    // fourth byte can only come from the decoder. Rows lie close together, 4 * w bytes each.
    bytes pixels(std::size_t(w) * std::size_t(h) * 4, 0);
    bool ok = kwt_decode_pixels(data, w, h, pixels.data());
    if (complete) *complete = ok;
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_EQ(pixels[i + 3], 0);
        out.push_back(uint32_t(pixels[i]) | uint32_t(pixels[i + 1]) << 8 | uint32_t(pixels[i + 2]) << 16);
    }
    return out;
}

// The game's key file of these tests.
bytes test_key_file() {
    // The bytes follow a fixed formula because a picture scrambled under this key file must open
    // again when the same bytes are later stored as brivel.key.
    bytes key(1024);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i * 7 + 3);
    return key;
}

// The three bytes of each colour differ, so swapped channels show up. The top byte is 0, as in the
// values decode_kwt() returns.
constexpr uint32_t A = 0x112233, B = 0x445566, C = 0x778899, D = 0xAABBCC;

TEST(kwt_codec, codes_decode_to_their_pixels) {
    struct code_case {
        const char* what;
        int w, h;
        bytes data;
        std::vector<uint32_t> pixels;
    };
    // A code n below 0x7F is a literal run of n + 1 pixels. From 0x80 up it is a copy: bits 2 to 6
    // choose the neighbour, and the low two bits the length, 0 to 2 for 1 to 3 pixels and 3 for a
    // following u16 plus 4. So 0x87 0x00 0x00 copies 4 pixels from neighbour 1, two to the left.
    // After A, B it has to read pixels it has just written, which gives A, B, A, B.
    const code_case cases[] = {
        {"one pixel", 1, 1, bgr({A}), {A}},
        {"literal of 2", 3, 1, cat({bgr({A}), {0x01}, bgr({B, C})}), {A, B, C}},
        {"copies 0x80-0x82 of 1-3 from the left",
         7,
         1,
         cat({bgr({A}), {0x80, 0x00}, bgr({B}), {0x82}}),
         {A, A, B, B, B, B, 0}},
        {"0x83 with u16 0 copies 4", 5, 1, cat({bgr({A}), {0x83, 0x00, 0x00}}), {A, A, A, A, A}},
        {"overlapping copy from two left repeats a pair",
         6,
         1,
         cat({bgr({A}), {0x00}, bgr({B}), {0x87, 0x00, 0x00}}),
         {A, B, A, B, A, B}},
        {"copy from the row above", 2, 2, cat({bgr({A}), {0x00}, bgr({B}), {0x80 | 9 << 2 | 1}}), {A, B, A, B}},
        {"copy from four rows above, two right",
         3,
         5,
         cat({bgr({A}), {0x0C}, bgr({B, C, D, C, D, D, D, D, D, D, D, D, D}), {0x80 | 27 << 2}}),
         {A, B, C, D, C, D, D, D, D, D, D, D, D, D, C}},
    };
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> want = c.pixels;
        bool complete = false;
        // In the last case the copy starts at pixel 14, which is (2, 4) on a width of 3. Two right
        // and four up is 14 + 2 - 12 = 4, so the neighbour runs past the right edge into the next
        // row and C is copied.
        std::vector<uint32_t> got = decode_kwt(c.data, c.w, c.h, &complete);
        EXPECT_EQ(got, want);
    }
}

TEST(kwt_codec, literal_runs_of_128_and_more_carry_a_u16) {
    // 0x7E is the longest run in a single byte, 127 pixels. 0x7F adds a u16 to 128, so a u16 of 0
    // means 128 pixels, and with the raw first pixel the row is 129 wide.
    bytes codes = cat({bgr({A}), {0x7F, 0x00, 0x00}});
    std::vector<uint32_t> want{A};
    for (uint32_t i = 0; i < 128; ++i) {
        codes.insert(codes.end(), {uint8_t(i), 1, 2});
        want.push_back(i | 1 << 8 | 2 << 16);
    }
    EXPECT_EQ(decode_kwt(codes, 129, 1), want);
}

TEST(kwt_codec, kw8_codes_copy_three_and_ten_and_more) {
    struct code_case {
        const char* what;
        int w, h;
        bytes data;
        bytes pixels;
    };
    // KW8 copies keep three bits for the length and choose the neighbour from bit 3 up. Lengths 0
    // to 6 mean 3 to 9 pixels, and 7 means a following u16 plus 10. The row above is neighbour 7
    // here, where KWT has it as 9. Literal runs count as in KWT, with one byte a pixel.
    const code_case cases[] = {
        {"0x80 copies 3", 4, 1, {9, 0x80}, {9, 9, 9, 9}},
        {"0x87 with u16 0 copies 10", 11, 1, {9, 0x87, 0x00, 0x00}, bytes(11, 9)},
        {"0x7F literal of 128", 129, 1, cat({{5, 0x7F, 0x00, 0x00}, bytes(128, 6)}), cat({{5}, bytes(128, 6)})},
        {"copy from the row above", 3, 2, {1, 0x01, 2, 3, 0x80 | 7 << 3}, {1, 2, 3, 1, 2, 3}},
    };
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes got(c.pixels.size(), 0);
        EXPECT_TRUE(kw8_decode_pixels(c.data, c.w, c.h, got.data()));
        EXPECT_EQ(got, c.pixels);
    }
}

TEST(kwt_codec, damaged_codes_stop_at_the_damage_and_keep_what_came_before) {
    struct damage {
        const char* what;
        int w, h;
        bytes data;
        std::vector<uint32_t> pixels;
    };
    // A run or copy that goes past the last pixel is cut to fit and still reported as damage: 0x83
    // 0x00 0x00 asks for 4 pixels where 2 are left, so A, A, A is filled and the result is false.
    // A literal cut inside keeps its whole pixels, so of B and one more byte only B stays.
    const damage cases[] = {
        {"no data", 2, 1, {}, {0, 0}},
        {"first pixel cut", 2, 1, {1, 2}, {0, 0}},
        {"data ends", 3, 1, cat({bgr({A}), {0x00}, bgr({B})}), {A, B, 0}},
        {"literal cut inside", 3, 1, cat({bgr({A}), {0x01}, bgr({B}), {1}}), {A, B, 0}},
        {"u16 cut", 3, 1, cat({bgr({A}), {0x7F, 0x00}}), {A, 0, 0}},
        {"literal past the end", 2, 1, cat({bgr({A}), {0x01}, bgr({B, C})}), {A, B}},
        {"copy past the end", 3, 1, cat({bgr({A}), {0x83, 0x00, 0x00}}), {A, A, A}},
        {"copy from above the image", 2, 2, cat({bgr({A}), {0x80 | 9 << 2}}), {A, 0, 0, 0}},
        {"copy from before the image", 2, 1, cat({bgr({A}), {0x80 | 5 << 2}}), {A, 0}},
        // On a 1-pixel-wide image (3, -1) lies two pixels ahead.
        {"copy from ahead", 1, 3, cat({bgr({A}), {0x80 | 6 << 2}}), {A, 0, 0}},
        // On a 3-pixel-wide image (3, -1) is the pixel itself.
        {"copy from itself",
         3,
         2,
         cat({bgr({A}), {0x01}, bgr({B, C}), {0x00}, bgr({D}), {0x80 | 6 << 2}}),
         {A, B, C, D, 0, 0}},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        bool complete = true;
        EXPECT_EQ(decode_kwt(d.data, d.w, d.h, &complete), d.pixels);
        EXPECT_FALSE(complete);
    }
    // 0xEE marks bytes the decoder has not touched. The first call stops at pixel 1, whose upper
    // neighbour would be pixel -1. The second asks for 65,535 + 10 pixels and fills just the 3
    // that are left.
    bytes eight(4, 0xEE);
    EXPECT_FALSE(kw8_decode_pixels(bytes{7, 0x80 | 7 << 3}, 2, 2, eight.data()));  // up: before the image
    EXPECT_EQ(eight, (bytes{7, 0xEE, 0xEE, 0xEE}));
    EXPECT_FALSE(kw8_decode_pixels(bytes{7, 0x87, 0xFF, 0xFF}, 2, 2, eight.data()));  // past the end
    EXPECT_EQ(eight, (bytes{7, 7, 7, 7}));
}

TEST(kwt_codec, the_encoder_writes_the_shortest_codes_the_rules_give) {
    struct encode_case {
        const char* what;
        int w, h;
        bytes packed;
        bytes data;
    };
    bytes distinct_128, distinct_129;
    // Each step of i changes all three bytes and no pixel equals an earlier one, so the encoder
    // finds nothing to copy. The first list leaves 127 pixels after the raw one, the most that fit
    // a code without a u16; the second leaves 128, the fewest that need one.
    for (uint32_t i = 0; i < 129; ++i) {
        bytes p = bgr({i * 0x010203u + 1});
        if (i < 128) distinct_128.insert(distinct_128.end(), p.begin(), p.end());
        distinct_129.insert(distinct_129.end(), p.begin(), p.end());
    }
    // In the flat row, 0x83 0x01 0x00 copies 1 + 4 = 5 pixels, all that follow the first. 0x8A is
    // neighbour 2, three to the left, for 3 pixels; neighbour 9, the row above, would give the
    // same ones.
    const encode_case cases[] = {
        {"one pixel is its three bytes", 1, 1, bgr({A}), bgr({A})},
        {"a flat row is one copy from the left", 6, 1, bgr({A, A, A, A, A, A}), cat({bgr({A}), {0x83, 0x01, 0x00}})},
        {"two and three", 3, 1, bgr({A, A, A}), cat({bgr({A}), {0x81}})},
        {"127 literal pixels", 128, 1, distinct_128,
         cat({bytes(distinct_128.begin(), distinct_128.begin() + 3),
              {0x7E},
              bytes(distinct_128.begin() + 3, distinct_128.end())})},
        {"128 literal pixels", 129, 1, distinct_129,
         cat({bytes(distinct_129.begin(), distinct_129.begin() + 3),
              {0x7F, 0, 0},
              bytes(distinct_129.begin() + 3, distinct_129.end())})},
        // (-3, 0) and (0, -1) both match the whole second row: the lower index is written.
        {"equal matches take the lower index", 3, 2, bgr({A, B, C, A, B, C}),
         cat({bgr({A}), {0x01}, bgr({B, C}), {0x8A}})},
        // A copy after a literal flushes the run first.
        {"literal then copy", 4, 1, bgr({A, B, B, B}), cat({bgr({A}), {0x00}, bgr({B}), {0x81}})},
        // On images narrower than 4 pixels no neighbour at or ahead of the pixel is used.
        {"one pixel wide", 1, 4, bgr({A, A, B, B}), cat({bgr({A}), {0x80}, {0x00}, bgr({B}), {0x80}})},
    };
    for (const encode_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole byte strings are compared, so an encoder change that picks other codes fails here
        // even if the result still decodes correctly.
        EXPECT_EQ(kwt_encode_data(c.packed, c.w, c.h), c.data);
    }
}

TEST(kwt_codec, encoded_images_decode_to_themselves) {
    std::mt19937 rng(7);
    // Widths 1 to 3 are special: the neighbour three right and one up lies 3 - w pixels from the
    // current one, which is 2 or 1 ahead or the pixel itself. The encoder must not choose it
    // there.
    for (auto [w, h] : {std::pair{1, 1}, {1, 9}, {2, 5}, {3, 7}, {4, 4}, {7, 3}, {64, 33}, {300, 2}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // Flat patches, repeated rows and noise, so every kind of code appears.
        bytes packed;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t kind = rng() % 4;
                // Kind 0 is noise and kind 1 flat A. Kind 2, below the first row, depends on the
                // column alone, so such pixels can match the row above. Everything else is B.
                uint32_t p = kind == 0 ? rng() : kind == 1 ? A : (y > 0 && kind == 2) ? 0x010101u * uint32_t(x % 3) : B;
                bytes q = bgr({p & 0xFFFFFF});
                packed.insert(packed.end(), q.begin(), q.end());
            }
        }
        bytes data = kwt_encode_data(packed, w, h);
        std::vector<uint32_t> want;
        for (std::size_t i = 0; i < packed.size(); i += 3)
            want.push_back(uint32_t(packed[i]) | uint32_t(packed[i + 1]) << 8 | uint32_t(packed[i + 2]) << 16);
        bool complete = false;
        EXPECT_EQ(decode_kwt(data, w, h, &complete), want);
        EXPECT_TRUE(complete);
    }
    // Long flat images need copies of the longest length, which stops at 65,536 bytes.
    bytes flat(3 * 70000, 0x42);
    // 65,536 is not a multiple of 3, so the longest copy is 65,535 bytes or 21,845 pixels, written
    // as 21,841 = 0x5551. Three of these cover 65,535 of the 69,999 pixels after the first, and
    // the last copy takes the other 4,464, written as 4,460 = 0x116C.
    bytes data = kwt_encode_data(flat, 70000, 1);
    EXPECT_EQ(
        data,
        cat({{0x42, 0x42, 0x42}, {0x83, 0x51, 0x55}, {0x83, 0x51, 0x55}, {0x83, 0x51, 0x55}, {0x83, 0x6C, 0x11}}));
    EXPECT_EQ(decode_kwt(data, 70000, 1), std::vector<uint32_t>(70000, 0x424242));
}

TEST_F(kwt_image, plain_and_difference_files_load_with_their_header) {
    put("p.kwt", write_kwt(kwt_magic_plain, 2, 2, cat({bgr({A}), {0x02}, bgr({B, C, D})})));
    owned_page p(kwt_load("p.kwt"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bits, 32);
    EXPECT_EQ(p->keep, 0);
    EXPECT_EQ(pixels_of(*p.get()), (std::vector<uint32_t>{A, B, C, D}));
    // kwt_base_name() answers for the latest load: empty after this plain file, base.kwt after the
    // difference file and empty again after the KW8 file. A caller has to read it before loading
    // the next picture.
    EXPECT_EQ(kwt_base_name(), "");
    EXPECT_EQ(image_header_width("p.kwt"), 2);
    EXPECT_EQ(image_header_height("p.kwt"), 2);

    put("d.kwt", write_kwt(kwt_magic_plain_diff, 1, 1, bgr({A}), "base.kwt"));
    owned_page d(kwt_load("d.kwt"));
    ASSERT_TRUE(d);
    EXPECT_EQ(kwt_base_name(), "base.kwt");
    put("e.kw8", write_kw8(1, 1, {}, bytes{0}));
    owned_page e(kw8_load("e.kw8"));
    EXPECT_EQ(kwt_base_name(), "");
}

TEST_F(kwt_image, kw8_files_load_with_their_palette_and_page_stride) {
    bytes palette(768, 0);
    palette[3] = 0x10;  // entry 1: blue 0x10, green 0x20, red 0x30
    palette[4] = 0x20;
    palette[5] = 0x30;
    // After the raw 1, 0x03 is a literal of 4 that ends the first row as 1, 0, 1, 0, 1. 0x80 | 7
    // << 3 then copies 3 pixels from the row above, and 0x01 brings the last two.
    put("i.kw8", write_kw8(5, 2, palette, bytes{1, 0x03, 0, 1, 0, 1, 0x80 | 7 << 3, 0x01, 0, 1}));
    owned_page p(kw8_load("i.kw8"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bits, 8);
    // The codes count tight rows of 5 pixels while the page keeps 8 bytes a row, so the loader has
    // to place each row at its own stride.
    EXPECT_EQ(p->stride, 8);
    EXPECT_EQ(pixels_of(*p.get()), (std::vector<uint32_t>{1, 0, 1, 0, 1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(p->palette[1].blue, 0x10);
    EXPECT_EQ(p->palette[1].green, 0x20);
    EXPECT_EQ(p->palette[1].red, 0x30);
    EXPECT_EQ(image_header_width("i.kw8"), 5);
    EXPECT_EQ(kwt_load("i.kw8"), nullptr);  // not a KWT kind
    put("p.kwt", write_kwt(kwt_magic_plain, 1, 1, bgr({A})));
    EXPECT_EQ(kw8_load("p.kwt"), nullptr);
}

TEST_F(kwt_image, scrambled_files_open_only_with_their_key) {
    bytes key_file = test_key_file();
    ASSERT_TRUE(object_key_load(key_file));
    image_key_set("picture key");
    bytes codes = cat({bgr({A}), {0x01}, bgr({B, C})});
    // kwt_scramble() is given no key and works with the current one, so both files have to be made
    // while this key is set.
    put("s.kwt", write_kwt(kwt_magic_scrambled, 3, 1, kwt_scramble(codes)));
    put("sd.kwt", write_kwt(kwt_magic_scrambled_diff, 3, 1, kwt_scramble(codes), "base.kwt"));
    {
        owned_page p(kwt_load("s.kwt"));
        ASSERT_TRUE(p);
        EXPECT_EQ(pixels_of(*p.get()), (std::vector<uint32_t>{A, B, C}));
        owned_page d(kwt_load("sd.kwt"));
        ASSERT_TRUE(d);
        EXPECT_EQ(pixels_of(*d.get()), (std::vector<uint32_t>{A, B, C}));
        EXPECT_EQ(kwt_base_name(), "base.kwt");
    }
    image_key_set("");  // an empty text changes nothing
    {
        owned_page p(kwt_load("s.kwt"));
        EXPECT_EQ(pixels_of(*p.get()), (std::vector<uint32_t>{A, B, C}));
    }
    // Another key, or none: a page of the header's size with no pixels.
    image_key_set("another key");
    owned_page wrong(kwt_load("s.kwt"));
    // A wrong key is not visible in the return value: the caller gets a page of width 3 that looks
    // like a real black picture.
    ASSERT_TRUE(wrong);
    EXPECT_EQ(pixels_of(*wrong.get()), (std::vector<uint32_t>{0, 0, 0}));
    object_key_clear();
    image_key_set("picture key");  // without the key file the table stays all zero
    owned_page none(kwt_load("s.kwt"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->width, 3);
    EXPECT_EQ(pixels_of(*none.get()), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_TRUE(headless_boxes().empty());
}

// A scrambled picture of a game without its key file still gives a blank page and no box, but the
// debug log names the missing key file; a key file that turns up later is found by the next key text.
TEST_F(kwt_image, a_missing_key_file_is_named_in_the_log) {
    // Static, so that the log_line lambda can reach it without a capture. It outlives the test,
    // hence the clear() before use.
    static std::vector<std::string> logged;
    logged.clear();
    run_mode = 0;
    report_error_hooks.location_prefix = [] { return std::string(); };
    report_error_hooks.log_line = [](const char* text) { logged.emplace_back(text); };
    bytes key_file = test_key_file();
    ASSERT_TRUE(object_key_load(key_file));
    image_key_set("picture key");
    put("s.kwt", write_kwt(kwt_magic_scrambled, 3, 1, kwt_scramble(cat({bgr({A}), {0x01}, bgr({B, C})}))));
    // The key was needed to make the scrambled file. From here on none is loaded and the game
    // folder holds none, so the next image_key_set() has to notice that.
    object_key_clear();

    image_key_set("picture key");
    owned_page none(kwt_load("s.kwt"));
    ASSERT_TRUE(none);
    EXPECT_EQ(pixels_of(*none.get()), (std::vector<uint32_t>{0, 0, 0}));
    // Comparing the whole list also shows that the earlier image_key_set(), made while a key file
    // was loaded, logged nothing.
    EXPECT_EQ(logged, (std::vector<std::string>{"set_image_key : the game has no key file [brivel.key]",
                                                "kwt_load : [s.kwt] is scrambled and the game has no key file [brivel.key]"}));

    put("brivel.key", key_file);
    logged.clear();
    // Setting the text again is what makes the key file be looked for, even though the text is the
    // same as before.
    image_key_set("picture key");
    owned_page opened(kwt_load("s.kwt"));
    EXPECT_EQ(pixels_of(*opened.get()), (std::vector<uint32_t>{A, B, C}));
    image_key_set("another key");
    owned_page wrong(kwt_load("s.kwt"));
    // The successful load added no line, and neither did setting a key that does not fit: that
    // shows only when a file is opened with it.
    EXPECT_EQ(logged, (std::vector<std::string>{"kwt_load : [s.kwt] the image key does not open this file"}));
    EXPECT_TRUE(headless_boxes().empty());
    // The hooks and run_mode are global and the fixture does not restore them, so the test does it
    // for those that run after it.
    report_error_hooks_reset();
    run_mode = 1;
}

TEST_F(kwt_image, damaged_files_give_no_page_and_damaged_codes_a_page_cleared_after_the_damage) {
    bytes good_codes = cat({bgr({A}), {0x02}, bgr({B, C, D})});
    struct damage {
        const char* what;
        bytes file;
    };
    bytes short_header = write_kwt(kwt_magic_plain, 2, 2, good_codes);
    // The fixed part of the header is 20 bytes: 8 of magic, then 4 each for width, height and data
    // size. This leaves it one byte short.
    short_header.resize(19);
    bytes kw8_cut = write_kw8(2, 2, {}, bytes{1, 0x80});
    // The palette alone takes 768 bytes, so 700 ends inside the header.
    kw8_cut.resize(700);
    // good_codes is 13 bytes, so a claimed size of 14 is one too many, and 0xFFFFFFFF plus the
    // header would wrap round in 32 bits. For 1000 x 1000 the codes cannot suffice: a three-byte
    // copy gives at most 65,535 + 4 pixels, and only three of them fit after the raw first pixel.
    const damage cases[] = {
        {"other magic", write_kwt("KWOMTC02", 2, 2, good_codes)},
        {"header cut", short_header},
        {"data shorter than its size", write_kwt(kwt_magic_plain, 2, 2, good_codes, {}, 14)},
        {"data size near 4 GiB", write_kwt(kwt_magic_plain, 2, 2, good_codes, {}, 0xFFFFFFFF)},
        {"zero width", write_kwt(kwt_magic_plain, 0, 2, good_codes)},
        {"negative height", write_kwt(kwt_magic_plain, 2, -2, good_codes)},
        {"huge size", write_kwt(kwt_magic_plain, 30000, 30000, good_codes)},
        {"more pixels than the data can code", write_kwt(kwt_magic_plain, 1000, 1000, good_codes)},
        {"base name of 264 characters", write_kwt(kwt_magic_plain_diff, 2, 2, good_codes, std::string(264, 'n'))},
        {"base name past the end",
         bytes{'K', 'W', 'O', 'M', 'T', 'C', '0', '1', 2, 0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 50, 0, 'a'}},
        {"kw8 header cut", kw8_cut},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        put("bad.kwt", d.file);
        // Both loaders get each file, because each must also refuse files of the other kind.
        EXPECT_EQ(kwt_load("bad.kwt"), nullptr);
        EXPECT_EQ(kw8_load("bad.kwt"), nullptr);
    }
    // A base name of exactly 263 characters is taken.
    put("long.kwt", write_kwt(kwt_magic_plain_diff, 2, 2, good_codes, std::string(263, 'n')));
    owned_page long_name(kwt_load("long.kwt"));
    EXPECT_TRUE(long_name);
    EXPECT_EQ(kwt_base_name().size(), 263u);

    // The copy at pixel 2 reaches back before the start of the picture, so decoding stops there.
    // Unlike a bad header, this still gives a page.
    put("codes.kwt", write_kwt(kwt_magic_plain, 2, 2, cat({bgr({A}), {0x00}, bgr({B}), {0x80 | 16 << 2}})));
    owned_page p(kwt_load("codes.kwt"));
    ASSERT_TRUE(p);
    EXPECT_EQ(pixels_of(*p.get()), (std::vector<uint32_t>{A, B, 0, 0}));
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(kwt_image, the_header_cache_answers_only_for_kwt_and_kw8) {
    // No key is set in this test, so the size of a scrambled file has to come from its header
    // without opening the codes.
    put("x.kwt", write_kwt(kwt_magic_scrambled_diff, 640, 480, bytes(600, 0), "b"));
    put("y.kw8", write_kw8(31, 17, {}, bytes(40, 0)));
    // Width and height are 1 in the usual places, but the magic belongs to neither format, so the
    // answer is 0 and not 1.
    put("z.kwt", bytes{'K', 'W', 'O', 'M', 'T', 'X', '0', '0', 1, 0, 0, 0, 1, 0, 0, 0});
    put("w.kwt", bytes{'K', 'W'});
    EXPECT_EQ(image_header_width("x.kwt"), 640);
    EXPECT_EQ(image_header_height("x.kwt"), 480);
    EXPECT_EQ(image_header_width("y.kw8"), 31);
    EXPECT_EQ(image_header_height("y.kw8"), 17);
    EXPECT_EQ(image_header_width("z.kwt"), 0);
    EXPECT_EQ(image_header_width("w.kwt"), 0);
}

// A 24-bit page holding the given pixels, rows top first.
page* page24_of(int w, int h, const std::vector<uint32_t>& pixels) {
    // The caller takes over the page and wraps it in owned_page. The index y * w + x is not
    // checked, so pixels must hold at least w * h values.
    page* p = page_create24_clear(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = pixels[std::size_t(y * w + x)];
            uint8_t* q = page_row(*p, y) + 3 * x;
            q[0] = uint8_t(v);
            q[1] = uint8_t(v >> 8);
            q[2] = uint8_t(v >> 16);
        }
    return p;
}

TEST_F(kwt_image, tiny_one_colour_pictures_of_every_kind_load) {
    bytes key_file(1024);
    for (std::size_t i = 0; i < key_file.size(); ++i) key_file[i] = uint8_t(i * 13 + 5);
    ASSERT_TRUE(object_key_load(key_file));
    image_key_set("tiny");
    const bytes flat_2x2 = kwt_encode_data(bgr({A, A, A, A}), 2, 2);
    ASSERT_EQ(flat_2x2, cat({bgr({A}), {0x82}}));
    // The sizes below are exactly what the codes give: 1 + 3 = 4 for 2 x 2, 1 + 9 = 10 for 5 x 2
    // and 1 + 9 + 9 = 19 for 1 x 19. A check of size against data that is one too strict would
    // refuse them.
    struct tiny {
        const char* what;
        bytes file;
        int w, h;
        uint32_t colour;
    };
    // One code after the first pixel: a copy of three from the left (KWT 0x82, KW8 0x80 ... 0x86).
    const tiny cases[] = {
        {"TC00 from the encoder", write_kwt(kwt_magic_plain, 2, 2, flat_2x2), 2, 2, A},
        {"TC00 one row", write_kwt(kwt_magic_plain, 4, 1, cat({bgr({B}), {0x82}})), 4, 1, B},
        {"TC00 two short copies", write_kwt(kwt_magic_plain, 7, 1, cat({bgr({C}), {0x82, 0x82}})), 7, 1, C},
        {"TC01", write_kwt(kwt_magic_plain_diff, 1, 4, cat({bgr({D}), {0x82}}), "base"), 1, 4, D},
        {"TS00 from the encoder", write_kwt(kwt_magic_scrambled, 2, 2, kwt_scramble(flat_2x2)), 2, 2, A},
        {"TS01", write_kwt(kwt_magic_scrambled_diff, 2, 2, kwt_scramble(flat_2x2), "base"), 2, 2, A},
        {"KW8 2x2", write_kw8(2, 2, {}, bytes{5, 0x80}), 2, 2, 5},
        {"KW8 copy of nine", write_kw8(5, 2, {}, bytes{6, 0x86}), 5, 2, 6},
        {"KW8 two copies", write_kw8(1, 19, {}, bytes{7, 0x86, 0x86}), 1, 19, 7},
    };
    for (const tiny& t : cases) {
        SCOPED_TRACE(t.what);
        put("t.kwt", t.file);
        // The loader is chosen by the bytes of the file and not by its name, since KW8 files are
        // stored as t.kwt here too.
        owned_page p(kwt_kind_of(t.file) == kwt_kind::eight ? kw8_load("t.kwt") : kwt_load("t.kwt"));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, t.w);
        EXPECT_EQ(p->height, t.h);
        EXPECT_EQ(pixels_of(*p.get()), std::vector<uint32_t>(std::size_t(t.w * t.h), t.colour));
    }
    // One pixel more than the codes can give is still refused.
    put("more.kwt", write_kwt(kwt_magic_plain, 5, 1, cat({bgr({B}), {0x82}})));
    // The codes give 1 + 3 = 4 pixels where the header asks for 5; in the KW8 file below they give
    // 10 where it asks for 11.
    EXPECT_EQ(kwt_load("more.kwt"), nullptr);
    put("more.kw8", write_kw8(11, 1, {}, bytes{6, 0x86}));
    EXPECT_EQ(kw8_load("more.kw8"), nullptr);

    // The engine's own writer.
    owned_page flat(page24_of(2, 2, {A, A, A, A}));
    kwt_write_file("data/flat.kwt", *flat.get(), std::nullopt);
    // kwt_write_file() wrote through the current folder and not through put(), so the data set has
    // to be registered again before the file is found.
    add_source_set("data", false);
    owned_page back(kwt_load("flat.kwt"));
    ASSERT_TRUE(back);
    EXPECT_EQ(pixels_of(*back.get()), std::vector<uint32_t>(4, A));
}

TEST_F(kwt_image, kwt_write_file_writes_a_plain_file_that_loads_back) {
    std::vector<uint32_t> pixels{A, A, B, A, A, B, C, C, D};
    owned_page p(page24_of(3, 3, pixels));
    kwt_write_file("out.kwt", *p.get(), 132000000000000000ull);
    bytes file = root.read("out.kwt");
    ASSERT_GE(file.size(), 20u);
    EXPECT_EQ(bytes(file.begin(), file.begin() + 16),
              (bytes{'K', 'W', 'O', 'M', 'T', 'C', '0', '0', 3, 0, 0, 0, 3, 0, 0, 0}));
    // The u32 at offset 16, lowest byte first, counts the codes alone, without the 20 bytes of
    // header.
    uint32_t size = uint32_t(file[16]) | uint32_t(file[17]) << 8 | uint32_t(file[18]) << 16 | uint32_t(file[19]) << 24;
    EXPECT_EQ(size, file.size() - 20);
    EXPECT_EQ(os_file_time("out.kwt"), 132000000000000000ull);
    // The file was written beside the data folder, so its bytes are copied into the set before
    // kwt_load() can find it.
    root.write("data/out.kwt", file);
    add_source_set("data", false);
    owned_page back(kwt_load("out.kwt"));
    ASSERT_TRUE(back);
    EXPECT_EQ(pixels_of(*back.get()), pixels);
}

TEST_F(kwt_image, a_failed_write_asks_to_retry_and_cancel_ends_the_program) {
    owned_page p(page24_of(1, 1, {A}));
    headless_fail_next_replace(2);
    // The answer has to be queued beforehand, because the box opens and is answered inside
    // kwt_encode().
    headless_push_answers({os_box_answer::retry});
    kwt_encode("r.kwt", *p.get());
    ASSERT_EQ(headless_boxes().size(), 1u);
    EXPECT_EQ(headless_boxes()[0].text, "ファイルの書き込みに失敗しました");
    // 20 bytes of header and 3 for the single pixel: the write after the retry is complete.
    EXPECT_EQ(root.read("r.kwt").size(), 23u);

    headless_fail_next_replace(1);
    // Starting at 0 makes the test fail if kwt_encode() simply returns. On the headless platform
    // the end of the program arrives as a headless_exit exception, which carries the exit code.
    int code = 0;
    try {
        kwt_encode("c.kwt", *p.get());
    } catch (const headless_exit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(root.read("c.kwt").empty());
}

TEST_F(kwt_image, saving_to_the_cache_folder_takes_bare_names_only) {
    owned_page p(page_create32_clear(2, 1, 0));
    // This sets the blue byte of pixel 0. Pixel 1 stays 0 and differs from it, so it needs a
    // literal: 3 raw bytes, one code byte and 3 more follow the header.
    page_row(*p.get(), 0)[0] = 0x7F;
    EXPECT_TRUE(kwt_save_to_cache_folder("shot", *p.get()));
    EXPECT_EQ(root.read("pic_cache/shot.kwt").size(), 20u + 3 + 1 + 3);
    // A bare name gets .kwt added, as with shot above, while a name with its own extension keeps
    // it.
    EXPECT_TRUE(kwt_save_to_cache_folder("shot.bin", *p.get()));
    EXPECT_FALSE(root.read("pic_cache/shot.bin").empty());
    // The folder is a data source now.
    owned_page back(kwt_load("shot.kwt"));
    ASSERT_TRUE(back);
    EXPECT_EQ(pixels_of(*back.get()), (std::vector<uint32_t>{0x7F, 0}));

    // Apart from the empty name, each of these has a separator, a drive or a parent step, any of
    // which could lead out of pic_cache.
    for (const char* name : {"", "a\\b", "a/b", "..", "..\\up", "c:x", "/abs"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(kwt_save_to_cache_folder(name, *p.get()));
    }
    // An 8-bit page is refused as well, and no file is left behind under its name.
    owned_page eight(page_create8_clear(1, 1, 0));
    EXPECT_FALSE(kwt_save_to_cache_folder("e", *eight.get()));
    EXPECT_TRUE(root.read("pic_cache/e.kwt").empty());
}

}  // namespace
