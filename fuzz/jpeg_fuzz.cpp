// Feeds arbitrary bytes to the JPEG decoder, header only and whole. A whole decode is made twice: to
// 24 bits in the record's own buffer, and to 32 bits straight into memory of the target's own (as
// the loaders decode into pages); both must give the same pixels, every fourth byte 0.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/image/jpeg_decode.h"
#include "image_fuzz_check.h"

namespace {

jpeg_decoded decode(std::span<const uint8_t> file, bool header_only, int32_t bits, const image_target* target) {
    image_memory_cursor cursor{file};
    return jpeg_decode(image_memory_source(cursor), header_only, bits, target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> file(data, size);
    jpeg_decoded header = decode(file, true, 24, nullptr);
    check_image(header.colour, 24);
    if (header.colour) __builtin_trap();

    jpeg_decoded d = decode(file, false, 24, nullptr);
    check_image(d.colour, 24);
    if (d.ok != bool(d.colour)) __builtin_trap();
    if (!d.ok) return 0;
    if (!header.ok || d.colour.width != d.width || d.colour.height != d.height || header.width != d.width ||
        header.height != d.height)
        __builtin_trap();

    std::vector<uint8_t> memory;
    image_target target;
    target.context = &memory;
    target.allocate = [](void* context, int32_t width, int32_t height, int32_t bits) -> uint8_t* {
        auto& m = *static_cast<std::vector<uint8_t>*>(context);
        m.assign(std::size_t(image_stride(width, bits)) * std::size_t(height), 0xA5);
        return m.data();
    };
    jpeg_decoded d32 = decode(file, false, 32, &target);
    if (!d32.ok || d32.colour.bits != 32 || d32.colour.data != memory.data() || !d32.colour.buffer.empty() ||
        d32.colour.width != d.width || d32.colour.height != d.height || memory.size() != d32.colour.size())
        __builtin_trap();
    for (int32_t y = 0; y < d.height; ++y) {
        const uint8_t* three = d.colour.row(y);
        const uint8_t* four = d32.colour.row(y);
        for (int32_t x = 0; x < d.width; ++x)
            if (four[4 * x] != three[3 * x] || four[4 * x + 1] != three[3 * x + 1] ||
                four[4 * x + 2] != three[3 * x + 2] || four[4 * x + 3] != 0)
                __builtin_trap();
    }
    return 0;
}
