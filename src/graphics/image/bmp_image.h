// Windows bitmaps by data-file name. The last file decoded stays in a one-entry cache (its name
// compared without regard to case); callers get copies that they own (keep 0).
// Every name follows the mask-name convention (image_name.h). Main thread only.
#pragma once
#include <string_view>

#include "graphics/page/page.h"

// Plain request: a 24-bit copy of the colour page, or for an 8-bit file a copy of its 8-bit page
// with the palette. Mask request: a copy of the 8-bit page (the transparency of a 32-bit file, or the
// indices of an 8-bit one). nullptr when that page is missing.
page* bmp_load_copy(std::string_view name);
// bmp_load_copy with a 24-bit result converted to 32 bits.
page* bmp_load_rgb32(std::string_view name);
// The size of the page bmp_load_copy would copy, 0 when there is none.
int bmp_width(std::string_view name);
int bmp_height(std::string_view name);
// Mask request: 1 when the file without the "_" exists and decodes to a colour page and an 8-bit
// page. Plain request: 1 when the file exists.
int bmp_exists(std::string_view name);
