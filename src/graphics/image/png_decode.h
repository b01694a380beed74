// PNG decoding through libpng: a colour image and, where the file carries transparency, a
// transparency image (0 opaque, 255 clear).
#pragma once
#include <cstdint>
#include <string>

#include "graphics/image/image_decode.h"

// The outcome of one PNG read.
enum class TPngResult : int32_t {
    success = 0,
    open_failed = 1,
    read_struct_failed = 2,
    info_struct_failed = 3,
    colour_type = 4,    // a colour type this reader does not take
    bit_depth = 5,      // a bit depth other than 8
    interlace = 6,      // an interlace method other than none or Adam7
    library_error = 7,  // libpng found the file damaged (or its size beyond the limits)
};

struct png_decoded {
    TPngResult code = TPngResult::success;
    int32_t width = 0, height = 0;
    // The header records: RGB has a colour record; RGBA and grey with alpha both; grey and palette
    // only a transparency record.
    bool colour_record = false, transparency_record = false;
    decoded_image colour;        // 32-bit (fourth byte 0), always made by a full decode
    decoded_image transparency;  // 8-bit with a grey palette, when the file has tRNS or alpha
    std::string message;         // libpng's text when code is library_error
};

// header_only: reads up to the header and fills the records. Otherwise decodes the whole image, into
// the target's memory when one is given.
png_decoded png_decode(const image_source& source, bool header_only, const image_target* target = nullptr);
