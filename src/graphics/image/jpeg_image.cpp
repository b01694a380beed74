// JPEG images by name, with the one-entry header cache.
#include "graphics/image/jpeg_image.h"

#include <string>

#include "core/diag/report_error.h"
#include "core/files/vfs.h"
#include "graphics/image/image_internal.h"
#include "graphics/image/image_name.h"
#include "graphics/image/jpeg_decode.h"
#include "platform/sjis.h"

namespace {

struct jpeg_header_cache {
    std::string name = "NonCached";
    int32_t width = 0, height = 0;
};
jpeg_header_cache header;

// The stream lives only for this call, which is enough because the decoder has read all it needs
// when it returns. A failure is logged here and still returned, so callers must test ok.
jpeg_decoded read_file(std::string_view name, bool header_only, int32_t bits, const image_target* target) {
    data_stream stream = Ffopen(name, "rb");
    image_source source = image_stream_source(stream);
    jpeg_decoded d = jpeg_decode(source, header_only, bits, target);
    if (!d.ok) report_error_log_only("jpeg_load : [%s] %s", std::string(name).c_str(), d.message.c_str());
    return d;
}

void read_header(std::string_view name) {
    // A name whose header could not be read also counts as a hit: its zeros are returned without
    // opening the file again until another name or jpeg_forget replaces the entry.
    if (sjis_iequal(header.name, name)) return;
    header = jpeg_header_cache{};
    header.name = name;
    jpeg_decoded d = read_file(name, true, 24, nullptr);
    if (d.ok) {
        header.width = d.width;
        header.height = d.height;
    }
}

}  // namespace

namespace {

// Decodes straight into a new page of the depth (keep 0) and keeps the header.
page* load(std::string_view name, int32_t bits) {
    // Frees the half-written page when the decode fails, since only a claimed page leaves the
    // sink.
    image_page_sink sink(0);
    image_target target = sink.target();
    jpeg_decoded d = read_file(name, false, bits, &target);
    // The entry is replaced even after a failed decode. If the header was readable its size is
    // kept, so jpeg_width can give a real width for a file that yields no page.
    header = jpeg_header_cache{};
    header.name = name;
    header.width = d.width;
    header.height = d.height;
    return d.ok ? sink.claim(d.colour) : nullptr;
}

}  // namespace

page* jpeg_load(std::string_view name) { return load(name, 24); }

// The decoder gives blue, green, red, 0 itself: the same pixels as converting a 24-bit page.
page* jpeg_load_rgb32(std::string_view name) { return load(name, 32); }

int jpeg_width(std::string_view name) {
    read_header(name);
    return header.width;
}

int jpeg_height(std::string_view name) {
    read_header(name);
    return header.height;
}

int jpeg_exists(std::string_view name) { return vfs_exists(name) ? 1 : 0; }

void jpeg_forget(std::string_view base) {
    // Only base names are compared, so "face" also forgets "pics\face.jpg".
    if (base.empty() || sjis_iequal(image_base_name(header.name), base)) header = jpeg_header_cache{};
}
