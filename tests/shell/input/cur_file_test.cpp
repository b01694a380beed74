// Reading ".cur" files: the picture chosen, its colours and mask, the hot spot, scaling and refusal.
#include "shell/input/cur_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/files/byte_writer.h"

namespace {

struct picture {
    int side;
    int bits;
    int hot_x, hot_y;
};

// A cursor file with the pictures in order. Colour: pixel (x, y) is palette index (x + y) % 2 for 1
// bit (black, white), or 0x80RRGGBB with RR = x, GG = y for 32 bits (no mask then); the mask makes
// the left column transparent.
std::vector<uint8_t> make_cur(const std::vector<picture>& pictures) {
    std::vector<uint8_t> out;
    byte_writer w{out};
    w.u16(0);
    w.u16(2);
    w.u16(uint16_t(pictures.size()));
    std::vector<std::vector<uint8_t>> bodies;
    for (const picture& p : pictures) {
        std::vector<uint8_t> body;
        byte_writer b{body};
        b.u32(40);
        b.i32(p.side);
        b.i32(p.side * 2);
        b.u16(1);
        b.u16(uint16_t(p.bits));
        b.u32(0);
        b.zeros(12);
        b.u32(0);
        b.u32(0);
        if (p.bits == 1) {
            b.u32(0x000000);
            b.u32(0xFFFFFF);
        }
        std::size_t colour_row = (std::size_t(p.side) * std::size_t(p.bits) + 31) / 32 * 4;
        std::size_t mask_row = (std::size_t(p.side) + 31) / 32 * 4;
        for (int row = p.side - 1; row >= 0; --row) {
            std::vector<uint8_t> line(colour_row, 0);
            for (int x = 0; x < p.side; ++x) {
                if (p.bits == 1) {
                    if ((x + row) % 2) line[std::size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
                } else {
                    uint8_t* q = &line[std::size_t(x) * 4];
                    q[0] = 0;
                    q[1] = uint8_t(row);
                    q[2] = uint8_t(x);
                    q[3] = 0x80;
                }
            }
            b.bytes(line);
        }
        for (int row = 0; row < p.side; ++row) {
            std::vector<uint8_t> line(mask_row, 0);
            line[0] = 0x80;
            b.bytes(line);
        }
        bodies.push_back(body);
    }
    uint32_t offset = uint32_t(6 + 16 * pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        w.u8(uint8_t(pictures[i].side));
        w.u8(uint8_t(pictures[i].side));
        w.u8(0);
        w.u8(0);
        w.u16(uint16_t(pictures[i].hot_x));
        w.u16(uint16_t(pictures[i].hot_y));
        w.u32(uint32_t(bodies[i].size()));
        w.u32(offset);
        offset += uint32_t(bodies[i].size());
    }
    for (const auto& body : bodies) w.bytes(body);
    return out;
}

TEST(cur_file, takes_the_32_pixel_picture_with_its_mask_and_hot_spot) {
    std::optional<os_cursor_image> img = cur_file_read(make_cur({{16, 1, 1, 1}, {32, 1, 5, 7}, {48, 1, 0, 0}}));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 32);
    EXPECT_EQ(img->hot_x, 5);
    EXPECT_EQ(img->hot_y, 7);
    EXPECT_EQ(img->at(0, 3), 0u);            // masked: transparent
    EXPECT_EQ(img->at(1, 0), 0xFFFFFFFFu);   // (1 + 0) % 2: white
    EXPECT_EQ(img->at(2, 0), 0xFF000000u);   // black, top row first
    EXPECT_EQ(img->at(1, 1), 0xFF000000u);
}

TEST(cur_file, scales_the_nearest_picture_and_its_hot_spot) {
    std::optional<os_cursor_image> img = cur_file_read(make_cur({{64, 32, 0, 0}, {16, 32, 8, 4}}));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 32);
    EXPECT_EQ(img->height, 32);
    EXPECT_EQ(img->hot_x, 16);
    EXPECT_EQ(img->hot_y, 8);
    // 32-bit pictures keep their own alpha; pixel (10, 6) comes from (5, 3).
    EXPECT_EQ(img->at(10, 6), 0x80050300u);
}

TEST(cur_file, refuses_what_is_not_a_whole_cursor) {
    std::vector<uint8_t> good = make_cur({{32, 1, 0, 0}});
    ASSERT_TRUE(cur_file_read(good));
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    EXPECT_FALSE(cur_file_read(cut));
    std::vector<uint8_t> icon = good;
    icon[2] = 1;  // an icon, not a cursor
    EXPECT_FALSE(cur_file_read(icon));
    std::vector<uint8_t> hot_outside = make_cur({{32, 1, 32, 0}});
    EXPECT_FALSE(cur_file_read(hot_outside));
    std::vector<uint8_t> none = good;
    none[4] = 0;
    EXPECT_FALSE(cur_file_read(none));
}

}  // namespace
