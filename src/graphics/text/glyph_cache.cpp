/*
 * Packs glyph bitmaps one after another into a growing byte pool and finds them again through two
 * tables indexed by character code, offset and advance. glyph_cache_reset prepares a cache for one
 * font, the store functions append to it and the copy functions read back in the same layout.
 * Drawing code learns from glyph_cache_matches whether the engine's cache suits a style. Row and
 * column storage share one routine and differ in which side counts as rows; the pool does not
 * record which was used, so a glyph must be copied the way it was stored.
 */
#include "graphics/text/glyph_cache.h"

#include <cstring>

#include "core/config/settings.h"
#include "graphics/text/text_render.h"
#include "platform/sjis.h"

namespace {

glyph_cache engine_cache;

// The pool grows in steps until the glyph fits with the room of one four times larger, so one test
// per glyph suffices. False when it would pass the limit.
bool reserve_for(glyph_cache& cache, int32_t advance) {
    // Computed in 64 bits so the limit test cannot be fooled by wrapping. For advance 20 and
    // height4 96 it asks for 1920 bytes plus used and 16, while the glyph takes 20 * 24 = 480.
    uint64_t need = uint64_t(advance) * uint64_t(cache.height4) + cache.used + 16;
    if (need > glyph_pool_limit) return false;
    uint64_t capacity = cache.pool.size();
    while (need >= capacity) capacity += glyph_pool_step;
    if (capacity != cache.pool.size()) cache.pool.resize(capacity);
    return true;
}

bool store(glyph_cache& cache, uint16_t code, int32_t advance, const uint8_t* source, std::ptrdiff_t stride,
           int32_t rows, int32_t cols) {
    // The advance must fit a byte, and 0 is taken to mean not cached. A height4 below 4 would give
    // a glyph of no rows. The pool grows only after these tests pass.
    if (advance <= 0 || advance > 255 || cache.height4 < 4 || !reserve_for(cache, advance)) return false;
    uint32_t at = cache.used;
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(cache.pool.data() + at + std::size_t(r) * std::size_t(cols), source + r * stride, std::size_t(cols));
    // Storing a code again points it at the new copy; the old bytes stay in the pool unused.
    cache.offset[code] = at;
    cache.advance[code] = uint8_t(advance);
    cache.used += uint32_t(rows) * uint32_t(cols);
    cache.dirty = true;
    return true;
}

// A code that is not cached has advance 0, so nothing is copied.
void copy(const glyph_cache& cache, uint16_t code, uint8_t* destination, std::ptrdiff_t stride, int32_t rows,
          int32_t cols) {
    const uint8_t* from = cache.pool.data() + cache.offset[code];
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(destination + r * stride, from + std::size_t(r) * std::size_t(cols), std::size_t(cols));
}

}  // namespace

glyph_cache& glyph_cache_engine() { return engine_cache; }

void glyph_cache_reset(glyph_cache& cache, std::string_view face, int32_t width4, int32_t height4) {
    cache.face = std::string(sjis_cut(face, glyph_face_bytes - 1));
    cache.width4 = width4;
    cache.height4 = height4;
    std::fill(cache.advance.begin(), cache.advance.end(), 0);
    std::fill(cache.offset.begin(), cache.offset.end(), 0);
    cache.pool.assign(glyph_pool_step, 0);
    // Offsets start at 4 because 0 marks a missing glyph.
    cache.used = 4;
    cache.dirty = false;
}

// The tables, sizes and used count stay as they were, so glyph_cache_holds can still say yes. It
// is the empty face that makes glyph_cache_matches return 0; reset the cache before storing again.
void glyph_cache_free(glyph_cache& cache) {
    cache.pool = {};
    cache.face.clear();
    cache.dirty = false;
}

bool glyph_cache_store_rows(glyph_cache& cache, uint16_t code, int32_t advance, const uint8_t* source,
                            std::ptrdiff_t stride) {
    return store(cache, code, advance, source, stride, cache.height4 / 4, advance);
}

bool glyph_cache_store_columns(glyph_cache& cache, uint16_t code, int32_t advance, const uint8_t* source,
                               std::ptrdiff_t stride) {
    return store(cache, code, advance, source, stride, advance, cache.height4 / 4);
}

void glyph_copy_rows(const glyph_cache& cache, uint16_t code, uint8_t* destination, std::ptrdiff_t stride) {
    copy(cache, code, destination, stride, cache.height4 / 4, cache.advance[code]);
}

void glyph_copy_columns(const glyph_cache& cache, uint16_t code, uint8_t* destination, std::ptrdiff_t stride) {
    copy(cache, code, destination, stride, cache.advance[code], cache.height4 / 4);
}

int32_t glyph_cache_matches(const text_style& style) {
    const glyph_cache& cache = engine_cache;
    if (cache.face.empty() || cache.pool.empty()) return 0;
    // The length is bounded by the array, in case the face fills it without a NUL.
    std::string_view face(style.face, strnlen(style.face, sizeof style.face));
    // A cache with height4 96 serves size 24 at scale 4 and size 48 at scale 2; 64 bits keep the
    // products from overflowing.
    int64_t s = text_scale();
    return face == cache.face && s * style.size == cache.height4 && s * style.width == cache.width4 ? 1 : 0;
}

std::string glyph_cache_file_name(std::string_view face, int32_t width4, int32_t height4) {
    std::string safe;
    face = face.substr(0, face.find('\0'));
    for (std::size_t i = 0; i < face.size();) {
        std::size_t n = sjis_char_len(face, i);
        char c = face[i];
        // Copied whole, because the second byte of a Shift-JIS character can equal "\" and must
        // not be replaced.
        if (n == 2) {
            safe.append(face.substr(i, 2));
        } else if (c == '.' && i + 1 < face.size() && face[i + 1] == '.') {
            safe += '_';
            // Both dots are used up by one "_": "a..b" becomes "a_b" and "..." becomes "_.".
            n = 2;
        } else if (c == '\\' || c == '/' || c == ':' || uint8_t(c) < 0x20 || c == 0x7F) {
            safe += '_';
        } else {
            safe += c;
        }
        i += n;
    }
    char sizes[32];
    // Sizes are padded to at least three digits: face "Abc" with 48 and 96 gives
    // "fc_Abc_048x096.fcd".
    std::snprintf(sizes, sizeof sizes, "_%03dx%03d.fcd", width4, height4);
    return (env_fontcachesmart() != 0 ? "fca_" : "fc_") + safe + sizes;
}
