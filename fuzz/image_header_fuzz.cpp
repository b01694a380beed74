// The size answers of the header caches, read from the first bytes of a file alone, against what
// reading the whole file gives. Arbitrary bytes go to every reader (each takes only its own magic):
//   - KWT and KW8: the cache keeps the first 788 bytes; its record exists exactly when the magic is
//     known and the width and height are there, and it agrees with the whole file wherever that is
//     taken;
//   - PNG: the header records agree in size with the whole decode, a colour record belongs to a
//     file with colour samples and both records to one with an alpha channel;
//   - JPEG: the header's size is the decoded picture's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "graphics/image/jpeg_decode.h"
#include "graphics/image/kwt_codec.h"
#include "graphics/image/png_decode.h"

namespace {

void check_kwt(std::span<const uint8_t> file) {
    std::optional<kwt_header_info> record = kwt_read_header(file.first(std::min(file.size(), kw8_header_size)));
    std::optional<kwt_kind> kind = kwt_kind_of(file);
    if (record.has_value() != (kind.has_value() && file.size() >= 16)) __builtin_trap();
    if (!record) return;
    if (record->kind != *kind) __builtin_trap();
    kwt_file_view view;
    if (kwt_parse(file, *kind == kwt_kind::eight, view) != kwt_parse_status::ok) return;
    if (view.kind != record->kind || view.width != record->width || view.height != record->height) __builtin_trap();
}

template <typename Decoded, typename Decode>
void header_and_whole(std::span<const uint8_t> file, Decode decode, Decoded& header, Decoded& whole) {
    image_memory_cursor header_cursor{file};
    header = decode(image_memory_source(header_cursor), true);
    image_memory_cursor whole_cursor{file};
    whole = decode(image_memory_source(whole_cursor), false);
}

void check_png(std::span<const uint8_t> file) {
    png_decoded header, whole;
    header_and_whole(
        file, [](const image_source& s, bool header_only) { return png_decode(s, header_only); }, header, whole);
    if (whole.code != TPngResult::success) return;
    if (header.code != TPngResult::success || header.width != whole.width || header.height != whole.height)
        __builtin_trap();
    if (!header.colour_record && !header.transparency_record) __builtin_trap();
    // Both records: an alpha channel, so the whole decode has its transparency.
    if (header.colour_record && header.transparency_record && !whole.transparency) __builtin_trap();
}

void check_jpeg(std::span<const uint8_t> file) {
    jpeg_decoded header, whole;
    header_and_whole(
        file, [](const image_source& s, bool header_only) { return jpeg_decode(s, header_only); }, header, whole);
    if (!whole.ok) return;
    if (!header.ok || header.width != whole.colour.width || header.height != whole.colour.height) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> file(data, size);
    check_kwt(file);
    check_png(file);
    check_jpeg(file);
    return 0;
}
