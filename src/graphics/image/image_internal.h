// What the image loaders of this folder share: reading data files and turning decoded images into
// pages. Not for use outside src/graphics/image/.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/files/data_stream.h"
#include "graphics/image/image_decode.h"
#include "graphics/page/page.h"

// A source that pulls from a data stream (an archive member stays bounded to the member).
image_source image_stream_source(data_stream& stream);

// The whole data file, opened with Ffopen (which asks the user while it is missing).
std::vector<uint8_t> image_read_file(std::string_view name);

// A new page holding the decoded pixels (and palette), or nullptr when the image is empty or no
// page can be made.
page* image_page_from(const decoded_image& image, int32_t keep);

// Lets a decoder write straight into new pages: every allocation of target() creates a page with the
// keep flag. claim() hands over the page of a decoded image (with its palette); pages not claimed
// (a decode that failed half-way) are freed with the sink.
struct image_page_sink {
    explicit image_page_sink(int32_t keep_flag) : keep(keep_flag) {}
    ~image_page_sink();
    image_page_sink(const image_page_sink&) = delete;
    image_page_sink& operator=(const image_page_sink&) = delete;
    image_target target();
    page* claim(const decoded_image& image);

    int32_t keep;
    std::vector<uint32_t> made;
};

// A new 32-bit page (keep 0) with the pixels of a live 24-bit page and 0 in every fourth byte; for
// an 8-bit page a plain copy (as image_page_copy). nullptr for id 0 or a page that is gone.
page* image_page_copy32(uint32_t id);

// A new 24-bit page (keep 0) with the first three bytes of each pixel of a live 32-bit page; other
// depths as image_page_copy. nullptr for id 0 or a page that is gone.
page* image_page_copy24(uint32_t id);
// A copy of a live page with keep 0, 8-bit pages with their palette; nullptr for id 0 or a page that
// is gone.
page* image_page_copy(uint32_t id);

// Frees a page by id (forced); id 0 or a page that is gone is ignored.
void image_page_free(uint32_t id);

// Shows a box over the main window with the error icon, the text as text and caption.
void image_error_box(const char* text);

// Per-format forgetting, for saving a name and for tests: each one-entry cache whose name has this
// base name (every one when base is empty) is emptied and its pages freed.
void bmp_forget(std::string_view base);
void png_forget(std::string_view base);
void jpeg_forget(std::string_view base);
void kwt_forget(std::string_view base);
