// The image cache and image resolution.
#include "graphics/image/image_cache.h"

#include <cstring>
#include <list>
#include <vector>

#include "core/diag/message_box.h"
#include "core/diag/report_error.h"
#include "core/files/vfs.h"
#include "graphics/image/bmp_image.h"
#include "graphics/image/image_internal.h"
#include "graphics/image/image_name.h"
#include "graphics/image/jpeg_image.h"
#include "graphics/image/kwt_image.h"
#include "graphics/image/png_image.h"
#include "platform/sjis.h"

namespace {

// The bookkeeping cost of an entry beside its pixels, and the part of it that is the palette.
constexpr int32_t entry_overhead = 1656;
constexpr int32_t palette_overhead = 1024;

// Difference images whose bases are difference images themselves: at most this deep.
constexpr std::size_t max_diff_depth = 16;

// Newest entry first.
std::list<image_cache_entry> cache_list;
// Starts at 0, so the cache stays off until set_image_cache_size is called.
uint32_t budget = 0;
// The sum of the linked entries' costs: linking adds an entry's cost, taking or dropping it
// subtracts the same stored figure. It is 64 bits wide because single costs can reach INT32_MAX.
int64_t cost_in_use = 0;
int64_t hits = 0, requests = 0;

// The resolver's last probe: the base name probed and the file it resolved to.
struct probe_slot {
    bool valid = false;
    std::string base, file;
};
// Holds only the latest name, and counts only while valid is set, which happens after a probe that
// found a file.
probe_slot last_probe;

// The names of the difference images being completed, outermost first.
std::vector<std::string> completing;

// An 8-bit page pays the full 1656, any other page 632. A 32-bit page of 640 x 480 with a stride
// of 2560 costs 1228800 + 632 = 1229432. The sum is made in 64 bits and capped, so a huge page
// cannot turn the cost negative.
int32_t cost_of(const page& p) {
    int64_t cost = int64_t(p.stride) * p.height + entry_overhead - (p.bits == 8 ? 0 : palette_overhead);
    return int32_t(std::min<int64_t>(cost, INT32_MAX));
}

// Frees the page as well as the entry, and leaves the iterator invalid, so a caller walking the
// list must step past the entry first.
void drop(std::list<image_cache_entry>::iterator it) {
    cost_in_use -= it->cost;
    image_page_free(it->page);
    cache_list.erase(it);
}

// The entry for a base name. An entry whose page is gone (freed by the exit action) is dropped.
std::list<image_cache_entry>::iterator find_base(std::string_view base) {
    // The walk ends at the first match, so entries behind it whose pages are gone stay, with their
    // costs, until a later search reaches them.
    for (auto it = cache_list.begin(); it != cache_list.end();) {
        if (!page_find(it->page)) {
            auto gone = it++;
            drop(gone);
            continue;
        }
        if (sjis_iequal(it->base_name, base)) return it;
        ++it;
    }
    return cache_list.end();
}

}  // namespace

// Evicts nothing by itself: a smaller budget takes effect at the next image_cache_link.
void set_image_cache_size(uint32_t bytes) { budget = bytes; }
uint32_t image_cache_budget() { return budget; }

// The pointer is good only while the entry stays linked, and even this lookup can drop entries
// whose pages are gone.
const image_cache_entry* image_cache_find(std::string_view name) {
    auto it = find_base(image_base_name(name));
    return it == cache_list.end() ? nullptr : &*it;
}

// The page is not freed: whoever takes the entry must link it again or free the page, since the
// cache no longer knows of it.
std::optional<image_cache_entry> image_cache_take(std::string_view name) {
    auto it = find_base(image_base_name(name));
    if (it == cache_list.end()) return std::nullopt;
    image_cache_entry entry = std::move(*it);
    cost_in_use -= entry.cost;
    cache_list.erase(it);
    return entry;
}

void image_cache_link(image_cache_entry entry) {
    cost_in_use += entry.cost;
    cache_list.push_front(std::move(entry));
    while (cost_in_use > int64_t(budget) && !cache_list.empty()) drop(std::prev(cache_list.end()));
}

// Linking can evict the new entry at once and free the page with it, so p must not be used after
// this call.
void image_cache_insert(page& p, std::string_view name) {
    image_name_parts parts = split_image_name(name);
    p.keep = 1;
    image_cache_link({parts.base, parts.extension, cost_of(p), p.id});
}

void image_cache_put_copy(const page& p, std::string_view name) {
    if (budget == 0) return;
    if (page* copy = page_duplicate(p, 1)) image_cache_insert(*copy, name);
}

// Rounded down: 2 hits in 3 requests give 66.
int image_cache_hit_rate() { return requests ? int(hits * 100 / requests) : 0; }

int image_cache_count() { return int(cache_list.size()); }

int resolve_image_file(std::string_view name, std::string& out) {
    // The key has no extension, so asking for "bg01.bmp" while bg01.png is cached answers with the
    // PNG name and touches no file.
    if (const image_cache_entry* e = image_cache_find(name)) {
        out = e->base_name + e->extension;
        return 0;
    }
    std::string base = image_base_name(name);
    if (last_probe.valid && sjis_iequal(last_probe.base, base)) {
        out = last_probe.file;
        return 0;
    }
    // The slot is marked invalid before the search, so a failed search is not remembered and the
    // next request for the name probes the files again.
    last_probe = {false, base, {}};
    struct probe {
        const char* extension;
        int (*exists)(std::string_view);
    };
    static constexpr probe probes[] = {
        {".png", png_exists},
        {".bmp", bmp_exists},
        {".jpg", jpeg_exists},
        {".kwt", [](std::string_view n) { return vfs_exists(n) ? 1 : 0; }},
        {".kw8", [](std::string_view n) { return vfs_exists(n) ? 1 : 0; }},
    };
    for (const probe& p : probes) {
        std::string file = base + p.extension;
        if (p.exists(file)) {
            last_probe.valid = true;
            last_probe.file = file;
            out = file;
            return 0;
        }
    }
    out = base;
    return -1;
}

namespace {

// Decodes a file by its extension into a new page (keep 0); 24-bit results come as 32-bit.
page* decode_file(std::string_view file) {
    std::string extension = image_extension(file);
    if (sjis_iequal(extension, ".png")) return png_load_rgb32(file);
    if (sjis_iequal(extension, ".bmp")) return bmp_load_rgb32(file);
    if (sjis_iequal(extension, ".jpg")) return jpeg_load_rgb32(file);
    if (sjis_iequal(extension, ".kwt")) {
        page* p = kwt_load(file);
        if (!p) return nullptr;
        // Completing the image can load further images, so the page is found again by its id
        // afterwards instead of trusting the old pointer.
        uint32_t id = p->id;
        apply_diff_base(*p, file);
        return page_find(id);
    }
    return kw8_load(file);
}

// Both loaders: a hit moves the entry to the front and gives its page; a miss decodes and caches a
// copy.
page* load(std::string_view file, bool* from_cache) {
    // Base images loaded by apply_diff_base pass through here too, so a difference image that
    // misses counts as two requests or more.
    ++requests;
    *from_cache = false;
    if (std::optional<image_cache_entry> e = image_cache_take(file)) {
        ++hits;
        uint32_t id = e->page;
        image_cache_link(std::move(*e));
        // Linking again evicts the entry itself when the budget has shrunk below its cost.
        if (page* p = page_find(id)) {
            *from_cache = true;
            return p;
        }
    }
    page* p = decode_file(file);
    // The cache gets a copy of its own, so evicting that copy at once leaves the page returned
    // here intact.
    if (p) image_cache_put_copy(*p, file);
    return p;
}

}  // namespace

page* load_image_page(std::string_view file) {
    bool from_cache = false;
    page* p = load(file, &from_cache);
    // A hit is duplicated so that the caller can change or free its page without touching the
    // cached one.
    return from_cache && p ? page_duplicate(*p, 0) : p;
}

page* load_image_page_cached(std::string_view file) {
    bool from_cache = false;
    return load(file, &from_cache);
}

void apply_diff_base(page& p, std::string_view file) {
    // The name is asked for without saying which file, so this must run right after kwt_load,
    // before loading the base can bring in another KWT file.
    std::string base = kwt_base_name();
    if (base.empty()) return;
    if (!vfs_exists(base)) {
        fatal_error_box("差分元画像[%s]が存在しません", base.c_str());
        return;
    }
    // A base that is being completed already (a file naming itself, or a loop of files) cannot
    // complete this one.
    for (const std::string& name : completing) {
        if (sjis_iequal(name, base)) {
            report_error_log_only("apply_diff_base : [%s] is its own base through [%s]", std::string(file).c_str(),
                                  base.c_str());
            return;
        }
    }
    if (completing.size() >= max_diff_depth) {
        report_error_log_only("apply_diff_base : [%s] bases nested too deep", std::string(file).c_str());
        return;
    }

    uint32_t id = p.id;
    // The list holds one name per nested load: with A based on B and B on C, it is A, B while C
    // loads. A file naming itself passes the loop check once and is stopped in the nested call.
    completing.emplace_back(file);
    page* base_page = load_image_page_cached(base);
    completing.pop_back();
    page* target = page_find(id);
    if (base_page && target && base_page->bits == 32 && target->bits == 32) {
        // Only the overlap is filled: with an 800 x 600 image on a 640 x 480 base, red pixels from
        // column 640 or row 480 onwards stay red.
        int32_t width = std::min(target->width, base_page->width);
        int32_t height = std::min(target->height, base_page->height);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* to = page_row(*target, y);
            const uint8_t* from = page_row(*base_page, y);
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* q = to + 4 * x;
                // The match is exact, so red 254 is kept. The fourth byte is not tested but is
                // copied along with the colour.
                if (q[0] == 0 && q[1] == 0 && q[2] == 255) std::memcpy(q, from + 4 * x, 4);
            }
        }
    }
    page_free(base_page, 0);
}

namespace {

// Looking here neither counts as a request nor moves the entry to the front.
const page* cached_page(std::string_view file) {
    const image_cache_entry* e = image_cache_find(file);
    return e ? page_find(e->page) : nullptr;
}

}  // namespace

int image_width_by_name(std::string_view file) {
    if (const page* p = cached_page(file)) return p->width;
    std::string extension = image_extension(file);
    if (sjis_iequal(extension, ".png")) return png_width(file);
    if (sjis_iequal(extension, ".bmp")) return bmp_width(file);
    if (sjis_iequal(extension, ".jpg")) return jpeg_width(file);
    return image_header_width(file);
}

int image_height_by_name(std::string_view file) {
    if (const page* p = cached_page(file)) return p->height;
    std::string extension = image_extension(file);
    if (sjis_iequal(extension, ".png")) return png_height(file);
    if (sjis_iequal(extension, ".bmp")) return bmp_height(file);
    if (sjis_iequal(extension, ".jpg")) return jpeg_height(file);
    return image_header_height(file);
}

int image_is_truecolour(std::string_view file) {
    if (const page* p = cached_page(file)) return p->bits == 8 ? 0 : 1;
    std::string extension = image_extension(file);
    if (sjis_iequal(extension, ".png") || sjis_iequal(extension, ".bmp") || sjis_iequal(extension, ".jpg")) {
        // These formats can hold either depth, so the image has to be decoded. The copy put in the
        // cache spares the next load that work, while .kwt and .kw8 are answered from the
        // extension alone.
        page* p = decode_file(file);
        if (!p) return 0;
        int truecolour = p->bits == 8 ? 0 : 1;
        image_cache_put_copy(*p, file);
        page_free(p, 1);
        return truecolour;
    }
    return sjis_iequal(extension, ".kwt") ? 1 : 0;
}

// The base is compared as given, so it must come without its extension, or no entry matches.
void image_forget(std::string_view base) {
    for (auto it = cache_list.begin(); it != cache_list.end();) {
        // Taken before drop, which invalidates the current iterator.
        auto next = std::next(it);
        if (base.empty() || sjis_iequal(it->base_name, base)) drop(it);
        it = next;
    }
    // Without this the resolver would go on answering with the old file, even if one of an earlier
    // extension now exists.
    if (base.empty() || sjis_iequal(last_probe.base, base)) last_probe = probe_slot{};
    bmp_forget(base);
    png_forget(base);
    jpeg_forget(base);
    kwt_forget(base);
    if (base.empty()) hits = requests = 0;
}
