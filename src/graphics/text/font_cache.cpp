// The engine's cache font: selecting reads its file, flushing writes what was added.
#include <string>

#include "core/config/settings.h"
#include "core/diag/machine.h"
#include "core/files/save_path.h"
#include "core/files/vfs.h"
#include "graphics/text/glyph_cache.h"
#include "graphics/text/text_internal.h"
#include "platform/os_files.h"
#include "platform/sjis.h"

namespace {

// The file's bytes from the data sources when they hold the name, else from the save folder.
std::optional<std::vector<uint8_t>> read_cache_file(const std::string& name) {
    if (std::optional<data_stream> s = vfs_exists(name) ? vfs_open(name) : std::nullopt) {
        // The size is tested before reading, so an oversized file costs no allocation. It counts
        // as no cache, and the save folder is not tried instead.
        if (data_stream_size(*s) > glyph_cache_header_bytes + glyph_pool_limit) return std::nullopt;
        return data_stream_read_all(*s);
    }
    std::string path = glyph_cache_saved_path(name);
    std::optional<uint64_t> size = os_file_size(path);
    if (!size || *size > glyph_cache_header_bytes + glyph_pool_limit) return std::nullopt;
    os_file f = os_file_open(path, "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> bytes(*size);
    // A short read, as when the file shrank after its size was taken, also counts as no cache.
    if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return std::nullopt;
    return bytes;
}

}  // namespace

std::string glyph_cache_saved_path(const std::string& name) { return save_path("savedata\\" + name); }

void font_cache_select(std::string_view face, int32_t height, int32_t width) {
    std::string wanted = env_tategaki() != 0 ? "@" : "";
    wanted += face.substr(0, face.find('\0'));
    // Cut to 259 bytes just as glyph_cache_reset cuts it; otherwise a long face would never equal
    // cache.face and each call would reload.
    wanted = std::string(sjis_cut(wanted, glyph_face_bytes - 1));
    const int32_t width4 = int32_t(uint32_t(width) * 4u), height4 = int32_t(uint32_t(height) * 4u);
    glyph_cache& cache = glyph_cache_engine();
    if (!cache.face.empty() && cache.face == wanted && cache.width4 == width4 && cache.height4 == height4) return;
    // Must come before the reset, which clears the pool and the dirty flag and would lose added
    // glyphs.
    font_cache_flush();
    glyph_cache_reset(cache, wanted, width4, height4);
    std::optional<std::vector<uint8_t>> bytes = read_cache_file(glyph_cache_file_name(wanted, width4, height4));
    if (!bytes) return;
    std::optional<glyph_cache> loaded = glyph_cache_file_read(*bytes);
    // The file name alone does not prove the font: "a:b" and "a/b" both become "a_b". On a
    // mismatch the cache just reset stays, empty but ready for this font.
    if (!loaded || loaded->face != wanted || loaded->width4 != width4 || loaded->height4 != height4) return;
    cache = std::move(*loaded);
}

void font_cache_flush() {
    glyph_cache& cache = glyph_cache_engine();
    if (cache.face.empty()) return;
    std::string name = glyph_cache_file_name(cache.face, cache.width4, cache.height4);
    if (env_loadsavedisable() == 0 && cache.dirty && !vfs_exists(name)) {
        make_dirs(save_path("savedata"));
        os_replace_file(glyph_cache_saved_path(name), glyph_cache_file_bytes(cache), false);
    }
    // Runs even when nothing was written; the glyphs are then dropped.
    glyph_cache_free(cache);
}
