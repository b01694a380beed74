// Feeds arbitrary bytes to the KWT reader as a whole file and decodes what it accepts, checking every
// pixel against a second, plain decoder. The same bytes, read as pixels, go through the encoder:
// decoding its codes must give them back.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/image/image_decode.h"
#include "graphics/image/kwt_codec.h"
#include "kwt_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> file(data, size);
    kwt_file_view view;
    if (kwt_parse(file, false, view) == kwt_parse_status::ok) {
        if (!image_size_allowed(view.width, view.height) || view.data.size() != view.data_size) __builtin_trap();
        if (view.data.data() < data || view.data.data() + view.data.size() > data + size) __builtin_trap();
        check_against_reference(false, view.data, view.width, view.height);
    }

    if (size < 4) return 0;
    int32_t width = data[0] % 16 + 1;
    std::span<const uint8_t> packed = file.subspan(1);
    int32_t height = int32_t(packed.size() / 3 / std::size_t(width));
    if (height == 0) return 0;
    std::vector<uint8_t> codes = kwt_encode_data(packed, width, height);
    // What the encoder writes is a file the reader takes whole, however small its codes.
    std::vector<uint8_t> again = kwt_plain_file(width, height, codes);
    if (kwt_parse(again, false, view) != kwt_parse_status::ok) __builtin_trap();
    std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 0);
    if (!kwt_decode_pixels(codes, width, height, pixels.data())) __builtin_trap();
    for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i)
        for (int b = 0; b < 3; ++b)
            if (pixels[4 * i + b] != packed[3 * i + b]) __builtin_trap();
    return 0;
}
