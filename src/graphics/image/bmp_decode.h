// Windows bitmap decoding: bytes of a ".bmp" file to a colour image and a transparency or index
// image.
#pragma once
#include <cstdint>
#include <span>

#include "graphics/image/image_decode.h"

struct bmp_decoded {
    decoded_image colour;  // 24-bit: 24- and 32-bit files
    decoded_image eight;   // 8-bit: the indices of an 8-bit file (its palette), or the transparency
                           // of a 32-bit file (255 minus the fourth byte, grey palette)
};

// Decodes a whole file. Both images are empty when the file is no bitmap this reader takes (no "BM",
// a bit count other than 8, 24 or 32, a size outside the limits) or is shorter than its pixels.
bmp_decoded bmp_decode(std::span<const uint8_t> file);
