// Feeds arbitrary bytes to the KW8 reader as a whole file and decodes what it accepts, checking every
// pixel against a second, plain decoder.
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/image/image_decode.h"
#include "graphics/image/kwt_codec.h"
#include "kwt_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> file(data, size);
    kwt_file_view view;
    if (kwt_parse(file, true, view) != kwt_parse_status::ok) return 0;
    if (!image_size_allowed(view.width, view.height) || view.palette.size() != 768 ||
        view.data.size() != view.data_size)
        __builtin_trap();
    check_against_reference(true, view.data, view.width, view.height);
    return 0;
}
