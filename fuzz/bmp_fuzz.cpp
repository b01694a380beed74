// Feeds arbitrary bytes to the bitmap decoder as a whole ".bmp" file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/image/bmp_decode.h"
#include "image_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bmp_decoded d = bmp_decode(std::span<const uint8_t>(data, size));
    check_image(d.colour, 24);
    check_image(d.eight, 8);
    if (d.colour && d.eight && (d.colour.width != d.eight.width || d.colour.height != d.eight.height)) __builtin_trap();
    return 0;
}
