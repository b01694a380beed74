// Shared by the files of the text folder: the glyph page that fonts draw into at four times the size,
// and the engine's 4 x 4 reduction of it.
#pragma once
#include <cstddef>
#include <cstdint>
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
