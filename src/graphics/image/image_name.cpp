// Image file names and the mask-name convention.
#include "graphics/image/image_name.h"

#include "core/files/vfs.h"
#include "platform/sjis.h"

namespace {

// Base names of 256 characters or more are never mask names.
constexpr std::size_t max_mask_base = 255;

}  // namespace

// One forward pass that remembers where the folder part ends and where the last dot was. The four
// parts are adjacent slices of the name, so joining them in order gives the name back;
// split_mask_name relies on that.
image_name_parts split_image_name(std::string_view name) {
    image_name_parts parts;
    std::size_t start = 0;
    if (name.size() >= 2 && name[1] == ':' && uint8_t(name[0]) < 0x80) {
        parts.drive = name.substr(0, 2);
        start = 2;
    }
    // The end of the folder part: just after the last separator, stepping by characters.
    std::size_t folder_end = start;
    std::size_t last_dot = std::string_view::npos;
    for (std::size_t i = start; i < name.size();) {
        std::size_t len = sjis_char_len(name, i);
        if (len == 1 && (name[i] == '\\' || name[i] == '/')) {
            folder_end = i + 1;
            // A dot seen before a separator belongs to a folder: "a.b\face" has base "face" and no
            // extension.
            last_dot = std::string_view::npos;
        } else if (len == 1 && name[i] == '.') {
            // A later dot replaces an earlier one, so "face.old.png" gives base "face.old" and
            // extension ".png".
            last_dot = i;
        }
        i += len;
    }
    parts.folder = name.substr(start, folder_end - start);
    if (last_dot == std::string_view::npos) {
        parts.base = name.substr(folder_end);
    } else {
        parts.base = name.substr(folder_end, last_dot - folder_end);
        parts.extension = name.substr(last_dot);
    }
    return parts;
}

std::string image_base_name(std::string_view name) { return split_image_name(name).base; }

std::string image_extension(std::string_view name) { return split_image_name(name).extension; }

bool is_mask_name(std::string_view base) {
    if (base.empty() || base.size() > max_mask_base) return false;
    std::size_t last = sjis_find_last_char(base, '_');
    return last != std::string_view::npos && last + 1 == base.size();
}

mask_request split_mask_name(std::string_view name) {
    image_name_parts parts = split_image_name(name);
    // The name test comes first, so the data sources are asked only about names that end in "_".
    if (!is_mask_name(parts.base) || vfs_exists(name)) return {std::string(name), false};
    // is_mask_name has shown that the base is not empty and ends in a single-byte "_", so dropping
    // one byte cannot split a character.
    parts.base.pop_back();
    return {parts.drive + parts.folder + parts.base + parts.extension, true};
}
