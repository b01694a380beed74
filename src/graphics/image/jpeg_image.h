// JPEG images by data-file name. The size questions are answered from a one-entry cache of the last
// header read (name compared without regard to case). A damaged file gives no page. Main thread only.
#pragma once
#include <string_view>

#include "graphics/page/page.h"

// A new 24-bit page (keep 0), or nullptr when the file cannot be decoded.
page* jpeg_load(std::string_view name);
// jpeg_load converted to 32 bits.
page* jpeg_load_rgb32(std::string_view name);
// From the header cache; 0 when the header cannot be read.
int jpeg_width(std::string_view name);
int jpeg_height(std::string_view name);
// 1 when the file exists.
int jpeg_exists(std::string_view name);
