// Glyph cache files: a cache kept on disk, shipped with a game or written under the save folder.
//
//   offset   size     field (little-endian)
//   0        260      face, NUL-terminated ("@" in front for vertical writing)
//   260      4        width4: four times the half-width character width
//   264      4        height4: four times the glyph height (size = height4 / 4)
//   268      65,536   advance by character code, 0 = not cached
//   65,804   262,144  offset into the pool by character code (u32), 0 = not cached
//   327,948  4        capacity of the pool when written (not used on reading)
//   327,952  4        used: bytes of the pool in use
//   327,956  4        a pool reference of the writer (not used on reading; written as 0)
//   327,960  used     the pool's first used bytes: 4 bytes of zero, then the glyphs
//
// A horizontal glyph is size rows of advance bytes, a vertical one advance rows of size bytes. A file
// is taken whole or not at all: the face ends inside its field, the sizes are positive, used lies
// between 4 and the bytes present, and every cached glyph lies inside the used bytes past the first 4.
#include <algorithm>
#include <string>

#include "core/files/byte_reader.h"
#include "core/files/byte_writer.h"
#include "graphics/text/glyph_cache.h"


std::vector<uint8_t> glyph_cache_file_bytes(const glyph_cache& cache) {
    std::vector<uint8_t> out;
    out.reserve(glyph_cache_header_bytes + cache.used);
    byte_writer w{out};
    w.text_field(cache.face, glyph_face_bytes);
    w.i32(cache.width4);
    w.i32(cache.height4);
    w.bytes(cache.advance);
    for (uint32_t offset : cache.offset) w.u32(offset);
    w.u32(uint32_t(cache.pool.size()));
    w.u32(cache.used);
    w.u32(0);
    w.bytes(std::span(cache.pool).first(std::min<std::size_t>(cache.used, cache.pool.size())));
    return out;
}

std::optional<glyph_cache> glyph_cache_file_read(std::span<const uint8_t> bytes) {
    byte_reader r(bytes);
    std::span<const uint8_t> face = r.bytes(glyph_face_bytes);
    int32_t width4 = r.i32();
    int32_t height4 = r.i32();
    std::span<const uint8_t> advances = r.bytes(65536);
    std::span<const uint8_t> offsets = r.bytes(65536 * 4);
    r.u32();  // capacity
    uint32_t used = r.u32();
    r.u32();  // pool reference
    if (!r.ok()) return std::nullopt;
    std::size_t face_length = 0;
    while (face_length < face.size() && face[face_length]) ++face_length;
    if (face_length == face.size() || width4 <= 0 || height4 < 4) return std::nullopt;
    if (used < 4 || used > r.remaining()) return std::nullopt;
    const uint64_t size = uint64_t(height4) / 4;
    glyph_cache cache;
    for (std::size_t code = 0; code < 65536; ++code) {
        uint8_t advance = advances[code];
        uint32_t offset = load_u32le(offsets.data() + code * 4);
        if (advance == 0) continue;
        if (offset < 4 || offset + uint64_t(advance) * size > used) return std::nullopt;
        cache.advance[code] = advance;
        cache.offset[code] = offset;
    }
    cache.face.assign(reinterpret_cast<const char*>(face.data()), face_length);
    cache.width4 = width4;
    cache.height4 = height4;
    cache.used = used;
    cache.pool.assign(used + std::size_t(glyph_pool_step), 0);
    std::span<const uint8_t> pool = r.bytes(used);
    std::copy(pool.begin(), pool.end(), cache.pool.begin());
    return cache;
}

