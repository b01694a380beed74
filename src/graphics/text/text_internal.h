// Shared by the files of the text folder: the glyph page that fonts draw into at four times the size,
// and the engine's 4 x 4 reduction of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An 8-bit glyph page, rows top-down, width bytes per row; 0 ink, 255 empty.
struct glyph_dib {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Makes the page width x height (sides below 1 become 1), every pixel 255.
void glyph_dib_clear(glyph_dib& dib, int32_t width, int32_t height);

// Reduces 4 x 4 to 1 into rows x cols output pixels: pixel (i, j) is the sum of the 16 samples of the
// block at row y0 + 4i, column x0 + 4j, plus once more its four centre samples, divided by 20, so the
// centre weighs more and an empty block stays 255. Samples outside the page count as empty.
void glyph_reduce(const glyph_dib& dib, int32_t x0, int32_t y0, int32_t rows, int32_t cols, uint8_t* out,
                  std::ptrdiff_t stride);

// Draws a character at four times its size into the cleared glyph page and reduces it into out
// (horizontal: size rows of advance bytes; vertical: advance rows of size bytes). Horizontal, the
// character is centred on column centre + 1 with its cell's top at row 1, and blocks start at column
// centre - 2 x advance; vertical, its column ends at the page's right edge, it is centred on row
// centre + 1, and blocks start at row centre - 2 x advance. With twice the character is struck again
// two pixels left, up, and both (the double striking of mincho faces).
void glyph_render4(uint32_t font, uint16_t code, int32_t advance, int32_t size, bool twice, bool vertical,
                   glyph_dib& dib, int32_t centre, uint8_t* out);

// The path of a glyph cache file of that name in the save folder: "savedata\" + name.
std::string glyph_cache_saved_path(const std::string& name);
