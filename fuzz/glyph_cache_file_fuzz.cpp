// Feeds arbitrary bytes to the glyph cache file reader. A file it takes must keep its promises: the
// face fits its field, the sizes are positive, every cached glyph lies inside the used pool bytes past
// the first four, and the pool holds those bytes with room to grow. Writing the cache again and
// reading that gives the same cache.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "graphics/text/glyph_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::optional<glyph_cache> cache = glyph_cache_file_read(std::span<const uint8_t>(data, size));
    if (!cache) return 0;
    if (cache->face.size() >= glyph_face_bytes || cache->width4 <= 0 || cache->height4 < 4) __builtin_trap();
    if (cache->used < 4 || cache->used > size - glyph_cache_header_bytes) __builtin_trap();
    if (cache->pool.size() != std::size_t(cache->used) + glyph_pool_step) __builtin_trap();
    const uint64_t rows = uint64_t(cache->height4) / 4;
    for (std::size_t code = 0; code < 65536; ++code) {
        if (!cache->advance[code]) {
            if (cache->offset[code]) __builtin_trap();
            continue;
        }
        if (cache->offset[code] < 4 || cache->offset[code] + cache->advance[code] * rows > cache->used)
            __builtin_trap();
    }
    std::vector<uint8_t> again = glyph_cache_file_bytes(*cache);
    if (again.size() != glyph_cache_header_bytes + cache->used) __builtin_trap();
    std::optional<glyph_cache> back = glyph_cache_file_read(again);
    if (!back || back->face != cache->face || back->advance != cache->advance || back->offset != cache->offset ||
        back->used != cache->used || back->pool != cache->pool)
        __builtin_trap();
    return 0;
}
