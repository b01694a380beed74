// Feeds arbitrary bytes to the JPEG decoder, header only and whole.
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/image/jpeg_decode.h"
#include "image_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool header_only : {true, false}) {
        image_memory_cursor cursor{std::span<const uint8_t>(data, size)};
        jpeg_decoded d = jpeg_decode(image_memory_source(cursor), header_only);
        check_image(d.colour, 24);
        if (!header_only && d.ok != bool(d.colour)) __builtin_trap();
        if (d.colour && (d.colour.width != d.width || d.colour.height != d.height)) __builtin_trap();
    }
    return 0;
}
