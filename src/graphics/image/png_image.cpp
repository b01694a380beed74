// PNG images by name, with the one-entry caches of the last file decoded and the last header read.
#include "graphics/image/png_image.h"

#include <string>

#include "core/diag/report_error.h"
#include "core/files/vfs.h"
#include "graphics/image/image_internal.h"
#include "graphics/image/image_name.h"
#include "platform/sjis.h"

namespace {

constexpr char png_error_text[] = "PNG エラー";

struct png_result_cache {
    bool filled = false;
    std::string name;
    TPngResult code = TPngResult::success;
    uint32_t colour = 0;        // 32-bit page (fourth byte 0), keep 1
    uint32_t transparency = 0;  // 8-bit grey-palette page, keep 1
};
png_result_cache result;

struct png_header_cache {
    bool filled = false;
    std::string name;
    TPngResult code = TPngResult::success;
    int32_t width = 0, height = 0;
    bool colour_record = false, transparency_record = false;
};
png_header_cache header;

void empty_result() {
    image_page_free(result.colour);
    image_page_free(result.transparency);
    result = png_result_cache{};
}

// Opens and reads the file; every outcome passes here, and a failure shows the box.
png_decoded read_file(const std::string& name, bool header_only, const image_target* target) {
    data_stream stream = Ffopen(name, "rb");
    image_source source = image_stream_source(stream);
    png_decoded d = png_decode(source, header_only, target);
    if (d.code != TPngResult::success) {
        report_error_log_only("png_load : [%s] code %d %s", name.c_str(), int(d.code), d.message.c_str());
        image_error_box(png_error_text);
    }
    return d;
}

bool live(uint32_t id) { return id && page_find(id); }

}  // namespace

TPngResult png_load(std::string_view name) {
    // The cached pages leave only with the cache, or when the exit action frees every page.
    if (result.filled && sjis_iequal(result.name, name) && (result.code != TPngResult::success || live(result.colour)))
        return result.code;
    empty_result();
    result.filled = true;
    result.name = name;
    // The decoder writes into the cache's pages.
    image_page_sink sink(1);
    image_target target = sink.target();
    png_decoded d = read_file(result.name, false, &target);
    result.code = d.code;
    if (d.code == TPngResult::success) {
        if (page* p = sink.claim(d.colour)) result.colour = p->id;
        if (page* p = sink.claim(d.transparency)) result.transparency = p->id;
    }
    return result.code;
}

page* png_copy_page(std::string_view name) {
    mask_request request = split_mask_name(name);
    png_load(request.file);
    if (request.mask) return live(result.transparency) ? image_page_copy(result.transparency) : nullptr;
    return live(result.colour) ? image_page_copy24(result.colour) : nullptr;
}

page* png_load_rgb32(std::string_view name) {
    // The cached colour page is already 32-bit: a plain copy.
    mask_request request = split_mask_name(name);
    png_load(request.file);
    uint32_t id = request.mask ? result.transparency : result.colour;
    return live(id) ? image_page_copy(id) : nullptr;
}

TPngResult png_load_header(std::string_view name) {
    if (header.filled && sjis_iequal(header.name, name)) return header.code;
    header = png_header_cache{};
    header.filled = true;
    header.name = name;
    png_decoded d = read_file(header.name, true, nullptr);
    header.code = d.code;
    if (d.code == TPngResult::success) {
        header.width = d.width;
        header.height = d.height;
        header.colour_record = d.colour_record;
        header.transparency_record = d.transparency_record;
    }
    return header.code;
}

namespace {

// The header's answer for a request: every image this reader takes decodes to a colour page, so a
// plain request has the image's size whichever records the header gives.
bool header_for(std::string_view name) {
    mask_request request = split_mask_name(name);
    if (png_load_header(request.file) != TPngResult::success) return false;
    return request.mask ? header.transparency_record : true;
}

}  // namespace

int png_width(std::string_view name) { return header_for(name) ? header.width : 0; }

int png_height(std::string_view name) { return header_for(name) ? header.height : 0; }

int png_exists(std::string_view name) {
    mask_request request = split_mask_name(name);
    if (!request.mask) return vfs_exists(name) ? 1 : 0;
    if (!vfs_exists(request.file)) return 0;
    return png_load_header(request.file) == TPngResult::success && header.transparency_record ? 1 : 0;
}

void png_forget(std::string_view base) {
    if (base.empty() || sjis_iequal(image_base_name(result.name), base)) empty_result();
    if (base.empty() || sjis_iequal(image_base_name(header.name), base)) header = png_header_cache{};
}
