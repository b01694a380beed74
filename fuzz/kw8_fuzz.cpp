// Feeds arbitrary bytes to the KW8 reader as a whole file and decodes what it accepts.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/image/image_decode.h"
#include "graphics/image/kwt_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> file(data, size);
    kwt_file_view view;
    if (kwt_parse(file, true, view) != kwt_parse_status::ok) return 0;
    if (!image_size_allowed(view.width, view.height) || view.palette.size() != 768 ||
        view.data.size() != view.data_size)
        __builtin_trap();
    std::vector<uint8_t> pixels(std::size_t(view.width) * std::size_t(view.height), 0);
    kw8_decode_pixels(view.data, view.width, view.height, pixels.data());
    return 0;
}
