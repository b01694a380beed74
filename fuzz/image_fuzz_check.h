// Promises every image decoder keeps about what it gives back: an image lies within the limits and
// holds exactly its stride x height bytes (and a palette when it is 8-bit), or is empty.
#pragma once
#include "graphics/image/image_decode.h"

inline void check_image(const decoded_image& image, int bits) {
    if (!image) {
        if (image.data || !image.buffer.empty()) __builtin_trap();
        return;
    }
    if (image.bits != bits || !image_size_allowed(image.width, image.height)) __builtin_trap();
    if (image.stride != image_stride(image.width, bits)) __builtin_trap();
    if (image.buffer.size() != image.size() || image.data != image.buffer.data()) __builtin_trap();
    if ((bits == 8) != (image.palette.size() == 1024)) __builtin_trap();
}
