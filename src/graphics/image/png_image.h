// PNG images by data-file name. The last file decoded and the last header read stay in one-entry
// caches (names compared without regard to case); callers get copies that they own (keep 0).
// Every name follows the mask-name convention (image_name.h). Main thread only.
//
// A file libpng cannot read, or of a kind this reader does not take (16-bit depth, ...), shows the
// box "PNG エラー" and gives no page; its name stays cached, so asking for it again gives nothing
// without another attempt until another PNG has been read.
#pragma once
#include <string_view>

#include "graphics/image/png_decode.h"
#include "graphics/page/page.h"

// Fills the result cache for the file (nothing when it is the cached name). The outcome code.
TPngResult png_load(std::string_view name);
// Plain request: a 24-bit copy of the colour page. Mask request: an 8-bit copy of the transparency
// page with its palette. nullptr when that page is missing.
page* png_copy_page(std::string_view name);
// png_copy_page with a 24-bit result converted to 32 bits.
page* png_load_rgb32(std::string_view name);
// Fills the header cache for the file (nothing when it is the cached name).
TPngResult png_load_header(std::string_view name);
// From the header: plain request the image size; mask request the size of the transparency record,
// 0 when the header gives none.
int png_width(std::string_view name);
int png_height(std::string_view name);
// Mask request: 1 when the file without the "_" exists and its header gives a transparency record.
// Plain request: 1 when the file exists.
int png_exists(std::string_view name);
