// Writers of image files for tests and benchmarks, so that every image fixture is made by code:
// PNG through libpng's write API, JPEG through libjpeg, BMP by hand, and KWT / KW8 files around coded
// pixel data given as explicit bytes.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

struct png_picture {
    int width = 0, height = 0;
    int colour_type = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int bit_depth = 8;
    bool interlace = false;  // Adam7
    // Rows top first, each width x channels samples in file order (red, green, blue, alpha; grey,
    // alpha; palette index); 16-bit depths take two bytes per sample, most significant first.
    std::vector<uint8_t> samples;
    std::vector<std::array<uint8_t, 3>> palette;         // red, green, blue
    std::vector<uint8_t> trns_alpha;                     // palette images: alpha of the first entries
    std::optional<std::array<uint16_t, 3>> trns_colour;  // red, green, blue; grey images use [0]
};
// Empty when libpng refuses the picture.
std::vector<uint8_t> write_png(const png_picture& picture);

struct bmp_picture {
    int width = 0, height = 0;
    int bits = 24;             // 8, 24 or 32 (any other value is written as given)
    bool top_down = false;     // negative height
    bool core_header = false;  // the 12-byte header with 3-byte colour table entries
    uint32_t info_size = 40;   // info header size when not core (40, 108, 124 ...)
    // Rows top first, bits / 8 bytes per pixel (blue, green, red, fourth byte), no padding.
    std::vector<uint8_t> pixels;
    std::vector<std::array<uint8_t, 3>> palette;  // blue, green, red
    uint32_t colours_used = 0;                    // written as given; 0 means 2^bits entries
};
std::vector<uint8_t> write_bmp(const bmp_picture& picture);

// components 1 (grey), 3 (red, green, blue) or 4 (CMYK); samples rows top first.
std::vector<uint8_t> write_jpeg(int width, int height, int components, std::span<const uint8_t> samples,
                                int quality = 90, bool progressive = false);

// A KWT file of the given magic ("KWOMTC00", ...) around the stored data (for the scrambled kinds the
// data as stored: see kwt_scramble). The data size field is the data's length unless given.
std::vector<uint8_t> write_kwt(std::string_view magic, int32_t width, int32_t height, std::span<const uint8_t> data,
                               std::string_view base_name = {}, std::optional<uint32_t> data_size = std::nullopt);
// The stored form of coded data for the scrambled kinds: the data and the check marker, XORed with
// the current image key table.
std::vector<uint8_t> kwt_scramble(std::span<const uint8_t> codes);
// A KW8 file: 768 palette bytes (blue, green, red per entry; shorter is zero-filled).
std::vector<uint8_t> write_kw8(int32_t width, int32_t height, std::span<const uint8_t> palette,
                               std::span<const uint8_t> data, std::optional<uint32_t> data_size = std::nullopt);
