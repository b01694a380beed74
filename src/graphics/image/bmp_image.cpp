// Windows bitmaps by name, with the one-entry cache of the last file decoded.
#include "graphics/image/bmp_image.h"

#include <string>

#include "core/files/vfs.h"
#include "graphics/image/bmp_decode.h"
#include "graphics/image/image_internal.h"
#include "graphics/image/image_name.h"
#include "platform/sjis.h"

namespace {

struct bmp_cache {
    bool filled = false;
    std::string name;
    uint32_t colour = 0;  // 24-bit page, keep 1
    uint32_t eight = 0;   // 8-bit page, keep 1
};
bmp_cache cache;

void empty_cache() {
    image_page_free(cache.colour);
    image_page_free(cache.eight);
    cache = bmp_cache{};
}

// Decodes the file unless it is the cached one.
void decode_cached(const std::string& file) {
    // The cached pages leave only with the cache, or when the exit action frees every page.
    bool gone = (cache.colour && !page_find(cache.colour)) || (cache.eight && !page_find(cache.eight));
    if (cache.filled && sjis_iequal(cache.name, file) && !gone) return;
    empty_cache();
    cache.filled = true;
    cache.name = file;
    bmp_decoded d = bmp_decode(image_read_file(file));
    if (page* p = image_page_from(d.colour, 1)) cache.colour = p->id;
    if (page* p = image_page_from(d.eight, 1)) cache.eight = p->id;
}

bool live(uint32_t id) { return id && page_find(id); }

// The cached page a request stands for: the 8-bit page for a mask request or a file without colour.
uint32_t page_for(const mask_request& request) {
    decode_cached(request.file);
    if (request.mask) return live(cache.eight) ? cache.eight : 0;
    if (live(cache.colour)) return cache.colour;
    return live(cache.eight) ? cache.eight : 0;
}

}  // namespace

page* bmp_load_copy(std::string_view name) { return image_page_copy(page_for(split_mask_name(name))); }

page* bmp_load_rgb32(std::string_view name) { return image_page_copy32(page_for(split_mask_name(name))); }

int bmp_width(std::string_view name) {
    const page* p = page_find(page_for(split_mask_name(name)));
    return p ? p->width : 0;
}

int bmp_height(std::string_view name) {
    const page* p = page_find(page_for(split_mask_name(name)));
    return p ? p->height : 0;
}

int bmp_exists(std::string_view name) {
    mask_request request = split_mask_name(name);
    if (!request.mask) return vfs_exists(name) ? 1 : 0;
    if (!vfs_exists(request.file)) return 0;
    decode_cached(request.file);
    return live(cache.colour) && live(cache.eight) ? 1 : 0;
}

void bmp_forget(std::string_view base) {
    if (base.empty() || sjis_iequal(image_base_name(cache.name), base)) empty_cache();
}
