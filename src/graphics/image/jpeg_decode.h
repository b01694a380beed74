// JPEG decoding through libjpeg (the version 62 interface): a 24-bit colour image.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/image/image_decode.h"

struct jpeg_decoded {
    bool ok = false;
    int32_t width = 0, height = 0;  // from the header
    decoded_image colour;           // empty after a header-only read
    std::string message;            // libjpeg's text, or the reason for refusing, when not ok
};

// header_only: reads the header and gives its width and height. Otherwise decodes the image to bits
// 24 (blue, green, red) or 32 (blue, green, red, 0), into the target's memory when one is given. Grey
// images are expanded to colour; CMYK and YCCK images are refused.
jpeg_decoded jpeg_decode(const image_source& source, bool header_only, int32_t bits = 24,
                         const image_target* target = nullptr);
