// Image file names: splitting a name into its parts, and the mask-name convention.
//
// A name "d:\pics\face_.png" splits into drive "d:", folder "\pics\", base "face_" and extension
// ".png" (with its dot). "\" and "/" both separate folders; a trail byte of a double-byte character
// is never taken for a separator.
//
// Mask names: a base name that ends in "_" names the transparency of the image without the "_" when
// no data file of the whole name exists. "face_.png" is then a mask request for "face.png"; when
// "face_.png" itself exists it is a plain request for that file.
#pragma once
#include <string>
#include <string_view>

struct image_name_parts {
    std::string drive, folder, base, extension;
};

image_name_parts split_image_name(std::string_view name);
// The base name alone: folder and extension dropped.
std::string image_base_name(std::string_view name);
// The extension with its dot, "" when there is none.
std::string image_extension(std::string_view name);

// Whether the base name ends in a single-byte "_".
bool is_mask_name(std::string_view base);

struct mask_request {
    std::string file;   // the file to read
    bool mask = false;  // true: the request asks for that file's transparency
};
// Applies the convention (asks the data sources whether the whole name exists).
mask_request split_mask_name(std::string_view name);
