// Reading image data files and turning decoded images into pages.
#include "graphics/image/image_internal.h"

#include <cstring>

#include "core/diag/clipboard_text.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/files/vfs.h"
#include "platform/os_dialogs.h"

// The source keeps a pointer to the stream, so the stream must stay in place and open for as long
// as the source is read. The size is taken once, here.
image_source image_stream_source(data_stream& stream) {
    image_source source;
    source.context = &stream;
    source.size = data_stream_size(stream);
    source.read = [](void* context, uint8_t* bytes, std::size_t count) {
        return data_stream_read(*static_cast<data_stream*>(context), bytes, count);
    };
    return source;
}

std::vector<uint8_t> image_read_file(std::string_view name) {
    data_stream stream = Ffopen(name, "rb");
    return data_stream_read_all(stream);
}

page* image_page_from(const decoded_image& image, int32_t keep) {
    if (!image) return nullptr;
    page* p = page_create_depth(image.width, image.height, image.bits, keep);
    if (!p) return nullptr;
    // A page of a depth has the same stride as the decoded image, top-down.
    std::memcpy(p->pixels.get(), image.data, image.size());
    if (image.bits == 8) {
        // Palette entry i starts at byte 4 * i, so entry 2 is bytes 8, 9 and 10; its fourth byte
        // is set to 0 whatever the image holds.
        for (int i = 0; i < 256; ++i)
            p->palette[i] = {image.palette[4 * i], image.palette[4 * i + 1], image.palette[4 * i + 2], 0};
    }
    return p;
}

// What is left in made was never claimed. The list holds ids, not pointers, so a page that has
// gone in the meantime is simply skipped.
image_page_sink::~image_page_sink() {
    for (uint32_t id : made) image_page_free(id);
}

// The target carries a pointer to this sink, so the sink must outlive every decode that uses it.
image_target image_page_sink::target() {
    image_target t;
    t.context = this;
    t.allocate = [](void* context, int32_t width, int32_t height, int32_t bits) -> uint8_t* {
        auto* sink = static_cast<image_page_sink*>(context);
        page* p = page_create_depth(width, height, bits, sink->keep);
        if (!p) return nullptr;
        // Recorded before the decoder writes a single pixel, so a decode that fails later still
        // has its page freed.
        sink->made.push_back(p->id);
        return p->pixels.get();
    };
    return t;
}

// Finds the page by the address of its pixels. An image that lives in its own buffer matches no
// page and gives nullptr.
page* image_page_sink::claim(const decoded_image& image) {
    if (!image) return nullptr;
    for (auto it = made.begin(); it != made.end(); ++it) {
        page* p = page_find(*it);
        if (!p || p->pixels.get() != image.data) continue;
        // Taking the id off the list passes the page to the caller; left on it, the destructor
        // would free the page. The erase invalidates the iterator, which is harmless only because
        // the loop is left below.
        made.erase(it);
        if (image.bits == 8)
            for (int i = 0; i < 256; ++i)
                p->palette[i] = {image.palette[4 * i], image.palette[4 * i + 1], image.palette[4 * i + 2], 0};
        return p;
    }
    return nullptr;
}

namespace {

void bgr0_to_bgr(const uint8_t* from, uint8_t* to, int32_t count) {
    for (int32_t x = 0; x < count; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
}

}  // namespace

page* image_page_copy24(uint32_t id) {
    const page* p = id ? page_find(id) : nullptr;
    if (!p) return nullptr;
    if (p->bits != 32) return page_duplicate(*p, 0);
    page* q = page_create_depth(p->width, p->height, 24, 0);
    if (!q) return nullptr;
    for (int32_t y = 0; y < p->height; ++y) {
        uint8_t* row = page_row(*q, y);
        bgr0_to_bgr(page_row(*p, y), row, p->width);
        // Clears the row padding, which the conversion does not write: at width 5 the pixels take
        // 15 bytes of a 16-byte row, leaving one byte to clear.
        std::memset(row + 3 * int64_t(p->width), 0, size_t(q->stride - 3 * int64_t(p->width)));
    }
    return q;
}

page* image_page_copy32(uint32_t id) {
    const page* p = id ? page_find(id) : nullptr;
    if (!p) return nullptr;
    if (p->bits != 24) return page_duplicate(*p, 0);
    page* q = page_create_depth(p->width, p->height, 32, 0);
    if (!q) return nullptr;
    // 32-bit rows have no padding, so the conversion fills each row completely.
    for (int32_t y = 0; y < p->height; ++y) image_bgr_to_bgr0(page_row(*p, y), page_row(*q, y), p->width);
    return q;
}

page* image_page_copy(uint32_t id) {
    const page* p = id ? page_find(id) : nullptr;
    if (!p || p->bits != 32) return p ? page_duplicate(*p, 0) : nullptr;
    // A loaded picture's copy is the new page's first content: streamed, as a decoder would.
    page* q = page_create_depth(p->width, p->height, 32, 0);
    if (!q) return nullptr;
    // Streaming needs a target row on a 16-byte boundary, which image_stream_copy tests for each
    // row. At width 5 rows are 20 bytes apart, so at most one row in four is streamed and the
    // others are copied normally.
    for (int32_t y = 0; y < p->height; ++y)
        image_stream_copy(page_row(*p, y), page_row(*q, y), 4 * std::size_t(p->width));
    // Streamed stores are weakly ordered; the fence completes them before the page is handed out.
    image_stream_done();
    return q;
}

void image_page_free(uint32_t id) {
    if (id) page_free(page_find(id), 1);
}

void image_error_box(const char* text) {
    // The hook and the clipboard come first, so the text can already be pasted while the box is
    // up.
    before_dialog_hook();
    clipboard_add_text(text);
    os_message_box(main_window(), text, text, os_box_buttons::ok, os_box_icon::error, false);
}
