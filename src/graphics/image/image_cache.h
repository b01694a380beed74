// The image cache and image resolution.
//
// Scripts name images without folder or extension. resolve_image_file finds the file a name stands
// for, trying "%s.png", "%s.bmp", "%s.jpg", "%s.kwt" and "%s.kw8" in that order (the PNG and BMP
// tests follow the mask-name convention), and the loaders decode it with the decoder its extension
// picks. Decoded images are kept in a least-recently-used cache under a byte budget, keyed by base
// name without regard to case, so Bg01.png and bg01.kwt share one entry.
//
// The cache's pages carry the keep flag, so they survive script resets; entries leave only by
// eviction (or by saving an image of that base name). Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/page/page.h"

struct image_cache_entry {
    std::string base_name;  // the key
    std::string extension;  // of the file decoded, with its dot
    int32_t cost = 0;       // stride x height + 1656, less 1024 for pages that are not 8-bit
    uint32_t page = 0;      // the cache's own page (8-bit with palette, or 32-bit), keep set
};

// Sets the budget in bytes; 0 turns the cache off.
void set_image_cache_size(uint32_t bytes);
uint32_t image_cache_budget();
// The entry for the name's base name, newest first, or nullptr.
const image_cache_entry* image_cache_find(std::string_view name);
// That entry, unlinked, its cost taken off the total; none when there is none.
std::optional<image_cache_entry> image_cache_take(std::string_view name);
// Links the entry as newest, adds its cost, then evicts from the oldest end while the total is over
// the budget (an image larger than the whole budget leaves at once).
void image_cache_link(image_cache_entry entry);
// A new entry for a page (base name and extension from the name), linked. The cache takes the page.
void image_cache_insert(page& p, std::string_view name);
// With the cache on, inserts a kept copy of the page; the caller keeps its own.
void image_cache_put_copy(const page& p, std::string_view name);
// hits x 100 / requests, 0 before any request.
int image_cache_hit_rate();
int image_cache_count();

// 0 and the file name to load in out, or -1 with the base name in out when no image file exists.
int resolve_image_file(std::string_view name, std::string& out);

// A new page owned by the caller (keep 0), or nullptr when the file cannot be decoded.
page* load_image_page(std::string_view file);
// A page to read from: the cache's own page on a hit, a newly decoded page (keep 0) on a miss. The
// caller releases it with page_free without force, which frees a new page and leaves a cached one.
page* load_image_page_cached(std::string_view file);
// Completes a difference image just decoded from a KWT file from its base image: every pure red pixel
// (blue 0, green 0, red 255) takes the base image's pixel at the same place, where the base image is
// 32-bit and has that place.
void apply_diff_base(page& p, std::string_view file);

int image_width_by_name(std::string_view file);
int image_height_by_name(std::string_view file);
// 1 when the image decodes to a 32-bit page.
int image_is_truecolour(std::string_view file);

// Forgets every cached image of this base name: its cache entry, the last probe of the resolver and
// the loaders' one-entry caches. An empty base forgets everything (and the counters). The budget stays.
void image_forget(std::string_view base);
