// KWT and KW8 images by name: loaders, header cache, image key and the page writer.
#include "graphics/image/kwt_image.h"

#include <cstring>
#include <vector>

#include "core/config/settings.h"
#include "core/diag/machine.h"
#include "core/diag/message_box.h"
#include "core/diag/report_error.h"
#include "core/files/scramble.h"
#include "core/files/vfs.h"
#include "graphics/image/image_cache.h"
#include "graphics/image/image_internal.h"
#include "graphics/image/image_name.h"
#include "platform/os_files.h"
#include "platform/sjis.h"

namespace {

// Header cache: one entry shared by both formats (KWT headers use the first 20 bytes).
struct header_cache {
    // Compared byte for byte by image_header_load; an empty name stands for no entry.
    std::string name;
    // Bytes the file did not supply stay zero.
    std::array<uint8_t, kw8_header_size> bytes{};
    bool valid = false;
};
header_cache header;

std::string base_name_slot;

// Reads and checks a whole file of the format. The header goes to the header cache as soon as the
// magic is known.
std::optional<kwt_file_view> read_checked(std::string_view name, bool kw8, std::vector<uint8_t>& file) {
    // The caller owns the buffer because the returned view's spans point into it, so it has to
    // outlive every use of the view.
    file = image_read_file(name);
    kwt_file_view view;
    kwt_parse_status status = kwt_parse(file, kw8, view);
    // Another magic leaves the cached header of the previous image in place.
    if (status == kwt_parse_status::wrong_magic) return std::nullopt;
    // Stored before the damage test, so a damaged file with a readable header can still answer
    // size questions.
    image_header_store(name, file);
    if (status == kwt_parse_status::damaged) {
        report_error_log_only("kwt_load : [%s] damaged file", std::string(name).c_str());
        return std::nullopt;
    }
    return view;
}

}  // namespace

page* kwt_load(std::string_view name) {
    std::vector<uint8_t> file;
    std::optional<kwt_file_view> view = read_checked(name, false, file);
    if (!view) return nullptr;
    // Set before the page is made, so it names this file's base even when page creation fails.
    base_name_slot = view->base_name;

    // The page starts clear because both the wrong-key return and a decode that stops early hand
    // it out as it is.
    page* p = page_create32_clear(view->width, view->height, 0);
    if (!p) return nullptr;
    std::span<const uint8_t> data = view->data;
    std::vector<uint8_t> plain;
    if (kwt_is_scrambled(view->kind)) {
        // Descrambling rewrites the bytes in place, while the view gives only read access to the
        // file, so it works on a copy.
        plain.assign(data.begin(), data.end());
        xor_key_table(plain);
        std::optional<std::span<const uint8_t>> codes = kwt_scrambled_codes(plain);
        if (!codes) {
            if (object_key_present())
                report_error_log_only("kwt_load : [%s] the image key does not open this file", std::string(name).c_str());
            else
                report_error_log_only("kwt_load : [%s] is scrambled and the game has no key file [%s]",
                                      std::string(name).c_str(), object_key_file_name);
            return p;
        }
        // From here data points into plain, which is declared outside this block so that it lives
        // until decoding ends.
        data = *codes;
    }
    // A 32-bit page's rows follow each other without gaps, as the coded pixels do.
    if (!kwt_decode_pixels(data, view->width, view->height, p->pixels.get()))
        report_error_log_only("kwt_load : [%s] damaged pixel data", std::string(name).c_str());
    return p;
}

page* kw8_load(std::string_view name) {
    std::vector<uint8_t> file;
    std::optional<kwt_file_view> view = read_checked(name, true, file);
    if (!view) return nullptr;
    base_name_slot.clear();

    page* p = page_create8_clear(view->width, view->height, 0);
    if (!p) return nullptr;
    for (int i = 0; i < 256; ++i)
        p->palette[i] = {view->palette[3 * i], view->palette[3 * i + 1], view->palette[3 * i + 2], 0};
    // The decoder writes rows without gaps, so it gets its own buffer and the rows are then copied
    // to wherever page_row puts them. With width 5, row 2 starts at byte 10 of the buffer. The
    // zero fill defines the pixels that damaged data never reaches.
    std::vector<uint8_t> packed(std::size_t(view->width) * std::size_t(view->height), 0);
    if (!kw8_decode_pixels(view->data, view->width, view->height, packed.data()))
        report_error_log_only("kw8_load : [%s] damaged pixel data", std::string(name).c_str());
    for (int32_t y = 0; y < view->height; ++y)
        std::memcpy(page_row(*p, y), packed.data() + std::size_t(y) * std::size_t(view->width),
                    std::size_t(view->width));
    return p;
}

const std::string& kwt_base_name() { return base_name_slot; }

void image_header_store(std::string_view name, std::span<const uint8_t> bytes) {
    header.name = name;
    header.bytes.fill(0);
    std::size_t n = std::min(bytes.size(), header.bytes.size());
    std::memcpy(header.bytes.data(), bytes.data(), n);
    // Only the n bytes really supplied are examined: a 12-byte file with a good magic must fail,
    // though the zero padding would make it look long enough.
    header.valid = kwt_read_header(std::span<const uint8_t>(header.bytes).first(n)).has_value();
    if (!header.valid) header.bytes.fill(0);
}

void image_header_load(std::string_view name) {
    if (header.name == name) return;
    std::array<uint8_t, kw8_header_size> bytes{};
    data_stream stream = Ffopen(name, "rb");
    std::size_t n = data_stream_read(stream, bytes.data(), bytes.size());
    image_header_store(name, std::span<const uint8_t>(bytes).first(n));
    // Clearing the name makes the next question about this file read it again instead of matching
    // a failed entry.
    if (!header.valid) header.name.clear();
}

namespace {

std::optional<kwt_header_info> cached_header(std::string_view name) {
    image_header_load(name);
    if (!header.valid) return std::nullopt;
    return kwt_read_header(header.bytes);
}

}  // namespace

int image_header_width(std::string_view name) {
    std::optional<kwt_header_info> info = cached_header(name);
    return info ? info->width : 0;
}

int image_header_height(std::string_view name) {
    std::optional<kwt_header_info> info = cached_header(name);
    return info ? info->height : 0;
}

void image_key_set(std::string_view text) {
    if (text.empty()) return;
    // The key file test comes first, so the table is derived only once that file is available.
    if (!vfs_object_key_ready() || !set_key_table(text))
        report_error_log_only("set_image_key : the game has no key file [%s]", object_key_file_name);
}

void kwt_write_file(std::string_view path, const page& page24, std::optional<uint64_t> file_time) {
    // The encoder wants rows without gaps: at width 5 each row takes 15 bytes and row 2 starts at
    // byte 30.
    std::vector<uint8_t> packed(std::size_t(page24.width) * std::size_t(page24.height) * 3);
    for (int32_t y = 0; y < page24.height; ++y)
        std::memcpy(packed.data() + std::size_t(y) * std::size_t(page24.width) * 3, page_row(page24, y),
                    std::size_t(page24.width) * 3);
    // The whole file is built in memory first, so each retry below writes the same bytes without
    // encoding again.
    std::vector<uint8_t> file =
        kwt_plain_file(page24.width, page24.height, kwt_encode_data(packed, page24.width, page24.height));
    while (!os_replace_file(path, file, false)) fatal_error_box_text("ファイルの書き込みに失敗しました");
    // Comes after the write succeeds, since writing the file would give it a new time.
    if (file_time) os_set_file_time(path, *file_time);
}

void kwt_encode(std::string_view path, const page& page24) { kwt_write_file(path, page24, std::nullopt); }

namespace {

bool is_bare_file_name(std::string_view name) {
    // Separators are searched for with the Shift_JIS helper because the second byte of a
    // double-byte character can equal a backslash (0x5C).
    return !name.empty() && os_path_is_contained(name) && sjis_find_char(name, '\\') == std::string_view::npos &&
           sjis_find_char(name, '/') == std::string_view::npos && sjis_find_char(name, ':') == std::string_view::npos;
}

}  // namespace

bool kwt_save_to_cache_folder(std::string_view name, const page& page32) {
    // An 8-bit page holds palette indices, which the three-byte pixel copy below cannot use.
    if (!is_bare_file_name(name) || page32.bits == 8) return false;
    const std::string& folder = env_cachefolder();
    std::string path;
    if (!folder.empty()) {
        make_dirs(folder);
        path = folder + "\\";
    }
    path += name;
    // Any dot counts as an extension: "title" becomes "title.kwt", while "title.v2" stays as it
    // is.
    if (sjis_find_char(name, '.') == std::string_view::npos) path += ".kwt";

    page* copy = page_create24(page32.width, page32.height, 0);
    if (!copy) return false;
    const int32_t from_bytes = page_pixel_bytes(page32);
    for (int32_t y = 0; y < page32.height; ++y) {
        const uint8_t* from = page_row(page32, y);
        uint8_t* to = page_row(*copy, y);
        // Keeps the three colour bytes and drops a fourth: from a 32-bit page, pixel 2 moves from
        // byte 8 to byte 6.
        for (int32_t x = 0; x < page32.width; ++x) std::memcpy(to + 3 * x, from + from_bytes * x, 3);
    }
    kwt_write_file(path, *copy, std::nullopt);
    page_free(copy, 1);

    // Done after the write, so a later load finds the new file rather than an image cached before
    // it.
    image_forget(image_base_name(name));
    if (!folder.empty()) add_source_set(folder, false);
    return true;
}

// An empty base drops the header entry and the base-name slot; otherwise only a header entry whose
// base name matches, ignoring case, is dropped and the slot is kept.
void kwt_forget(std::string_view base) {
    if (base.empty() || sjis_iequal(image_base_name(header.name), base)) {
        header = header_cache{};
    }
    if (base.empty()) base_name_slot.clear();
}
