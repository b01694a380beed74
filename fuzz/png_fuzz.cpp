// Feeds arbitrary bytes to the PNG decoder, header only and whole.
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/image/png_decode.h"
#include "image_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool header_only : {true, false}) {
        image_memory_cursor cursor{std::span<const uint8_t>(data, size)};
        png_decoded d = png_decode(image_memory_source(cursor), header_only);
        check_image(d.colour, 24);
        check_image(d.transparency, 8);
        bool ok = d.code == TPngResult::success;
        if (header_only && (d.colour || d.transparency)) __builtin_trap();
        if (!header_only && ok != bool(d.colour)) __builtin_trap();
        if (d.transparency && !d.colour) __builtin_trap();
    }
    return 0;
}
