// The glyph cache: the reduced 8-bit glyphs of one face and size, by 16-bit character code, with
// their advances, so that text drawn with that font skips rendering and the 4 x 4 reduction.
//
// A character's code is its byte for a one-byte character, first byte + second byte * 256 for a
// two-byte Shift-JIS character. A horizontal glyph is kept as size rows of advance bytes, a vertical
// one as advance rows of size bytes (size = height4 / 4). A byte is coverage in the transparency sense:
// 0 full ink, 255 empty.
//
// The engine keeps one cache (glyph_cache_engine); the start-up builder fills a second of the same
// layout. A cache is kept on disk as a glyph cache file (glyph_cache_file.cpp).
//
// Main thread only.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/text/text_style.h"

inline constexpr uint32_t glyph_pool_step = 524288;
// No pool grows beyond this; a glyph that would need more is drawn and not kept.
inline constexpr uint64_t glyph_pool_limit = uint64_t(1) << 30;
inline constexpr std::size_t glyph_face_bytes = 260;
// The fixed part of a glyph cache file, before the pool bytes.
inline constexpr std::size_t glyph_cache_header_bytes = 327960;

// A table of one entry per character code that starts all zero. Its block comes zeroed from the
// allocator, so a cache that is never used touches none of its pages.
template <class T>
class glyph_code_table {
public:
    static constexpr std::size_t count = 65536;
    glyph_code_table() : cells(allocate()) {}
    glyph_code_table(const glyph_code_table& o) : cells(allocate()) { std::copy(o.begin(), o.end(), begin()); }
    glyph_code_table& operator=(const glyph_code_table& o) {
        std::copy(o.begin(), o.end(), begin());
        return *this;
    }
    // A moved-from table stays a whole table (zeros after construction, the other's after assignment).
    glyph_code_table(glyph_code_table&& o) : cells(allocate()) { cells.swap(o.cells); }
    glyph_code_table& operator=(glyph_code_table&& o) noexcept {
        cells.swap(o.cells);
        return *this;
    }

    T& operator[](std::size_t code) { return cells.get()[code]; }
    const T& operator[](std::size_t code) const { return cells.get()[code]; }
    T* begin() { return cells.get(); }
    T* end() { return cells.get() + count; }
    const T* begin() const { return cells.get(); }
    const T* end() const { return cells.get() + count; }
    const T* data() const { return cells.get(); }
    std::size_t size() const { return count; }
    bool operator==(const glyph_code_table& o) const { return std::equal(begin(), end(), o.begin()); }

private:
    struct release {
        void operator()(T* p) const { std::free(p); }
    };
    static T* allocate() {
        T* p = static_cast<T*>(std::calloc(count, sizeof(T)));
        if (!p) throw std::bad_alloc();
        return p;
    }
    std::unique_ptr<T[], release> cells;
};

struct glyph_cache {
    std::string face;  // at most 259 bytes; "@" in front for vertical writing; empty: no cache loaded
    int32_t width4 = 0;
    int32_t height4 = 0;
    glyph_code_table<uint8_t> advance;   // 0: not cached
    glyph_code_table<uint32_t> offset;  // into the pool; 0: not cached
    std::vector<uint8_t> pool;  // its size is the capacity
    uint32_t used = 4;          // no glyph has offset 0
    bool dirty = false;         // glyphs were added since the cache was loaded
};

glyph_cache& glyph_cache_engine();

// Empties the cache for a face and sizes: tables cleared, a pool of one step, used 4.
void glyph_cache_reset(glyph_cache& cache, std::string_view face, int32_t width4, int32_t height4);
// Frees the pool and empties the face.
void glyph_cache_free(glyph_cache& cache);

// Whether the code is cached.
inline bool glyph_cache_holds(const glyph_cache& cache, uint16_t code) { return cache.advance[code] != 0; }

// Stores a horizontal glyph (size rows of advance bytes, read row by row with the stride) or a
// vertical one (advance rows of size bytes). The pool grows in steps until the glyph fits with room to
// spare. An advance of 0 or over 255, or a glyph past the pool limit, is not stored (false).
bool glyph_cache_store_rows(glyph_cache& cache, uint16_t code, int32_t advance, const uint8_t* source,
                            std::ptrdiff_t stride);
bool glyph_cache_store_columns(glyph_cache& cache, uint16_t code, int32_t advance, const uint8_t* source,
                               std::ptrdiff_t stride);
// Copies a cached glyph into 8-bit pixels (its rows or columns as stored).
void glyph_copy_rows(const glyph_cache& cache, uint16_t code, uint8_t* destination, std::ptrdiff_t stride);
void glyph_copy_columns(const glyph_cache& cache, uint16_t code, uint8_t* destination, std::ptrdiff_t stride);

// 1 when the engine cache holds the style's face at its size and width times the current scale
// (text_scale), else 0.
int32_t glyph_cache_matches(const text_style& style);

// The file name of a cache: "fc_%s_%03dx%03d.fcd" ("fca_" with FONTCACHESMART) with the face, width4
// and height4. In the face, "\", "/" and ":" (whole characters), control bytes and ".." become "_", so
// the name never leaves its folder; every other face keeps its name.
std::string glyph_cache_file_name(std::string_view face, int32_t width4, int32_t height4);

// The cache file's bytes for a cache, and a cache read from a file's bytes: none unless the whole file
// is valid (see glyph_cache_file.cpp).
std::vector<uint8_t> glyph_cache_file_bytes(const glyph_cache& cache);
std::optional<glyph_cache> glyph_cache_file_read(std::span<const uint8_t> bytes);

// Makes the font the engine cache's font: "@" + face under TATEGAKI, width4 = 4 x width, height4 =
// 4 x height. The same face and sizes again do nothing. Otherwise the cache is flushed and the file
// of that name is read, from the data sources, else from "savedata\" in the save folder; without a
// valid file the cache starts empty for that font.
void font_cache_select(std::string_view face, int32_t height, int32_t width);
// Writes the cache to "savedata\" + its name in the save folder when glyphs were added, the file is
// not shipped in the data sources and LOADSAVEDISABLE is 0; then frees it.
void font_cache_flush();

// The start-up builders of the fonts of the settings FC_NAME ... and FC_NAME2 ...: each writes the
// file of its font from the built-in character list unless the file exists already.
void font_cache_build();
void font_cache_build2();
// The built-in character list: 2,222 two-byte characters in ascending code order.
std::span<const uint16_t> glyph_builtin_characters();
