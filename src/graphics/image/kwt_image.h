// KWT and KW8 images by data-file name: the loaders, the shared header cache that answers size
// questions, the key of the scrambled kinds, and the writer the page-saving built-in uses.
// Main thread only.
//
// A scrambled file is descrambled with the image key (scramble.h: key_table, set from a script's key
// text and the game's key file). A file whose descrambled data does not end in the check marker was
// made with another key, or the game has no key: it gives a page of its size with no pixels (all
// clear), and the reason goes to the debug log.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/image/kwt_codec.h"
#include "graphics/page/page.h"

// A new 32-bit page (keep 0) from a KWT file, or nullptr (another magic, or a file too short for its
// header, name or data). Stores the header in the header cache and the base name of a difference
// kind in the base-name slot ("" for the other kinds). Damaged coded data gives the page with the
// pixels after the damage clear.
page* kwt_load(std::string_view name);
// A new 8-bit page (keep 0) with the file's palette from a KW8 file, or nullptr. Base-name slot "".
page* kw8_load(std::string_view name);
// The base image name of the last KWT file read, "" after any other kind.
const std::string& kwt_base_name();

// Fills the header cache for the name (nothing when it is the cached name, compared exactly).
void image_header_load(std::string_view name);
// Width / height from the header cache: 0 when the file is not KWT or KW8.
int image_header_width(std::string_view name);
int image_header_height(std::string_view name);
// Stores the first bytes of a header just read as the cache entry for the name.
void image_header_store(std::string_view name, std::span<const uint8_t> header);

// Derives the image key table from the text when it is not empty; the game's key file is looked for
// again when it has not been loaded. Without it the table stays as it was and the debug log says why.
void image_key_set(std::string_view text);

// Writes a TC00 file of a 24-bit page to path (through a temporary file renamed into place); with a
// file time, the file's last-write time is then set to it. While the file cannot be written the
// fatal box "ファイルの書き込みに失敗しました" asks to retry; Cancel ends the program.
void kwt_write_file(std::string_view path, const page& page24, std::optional<uint64_t> file_time);
// The encoder: kwt_write_file without a file time.
void kwt_encode(std::string_view path, const page& page24);

// Writes a 32-bit (or 24-bit) page as a ".kwt" file (".kwt" appended when the name has no ".")
// into the picture cache folder (CACHEFOLDER; the current folder when that setting is empty),
// forgets every cached image of that base name, and registers the folder as a data source. The name
// must be a bare file name (no folder, drive or "..", not empty) and the page not 8-bit: false and
// nothing written otherwise.
bool kwt_save_to_cache_folder(std::string_view name, const page& page32);
