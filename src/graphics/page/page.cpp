// Pages: creation, the global list, conversion and the two rectangle clippers.
#include "graphics/page/page.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/diag/memory.h"
#include "graphics/display/screen_present.h"
#include "graphics/page/object_id.h"
#include "graphics/page/page_internal.h"
#include "graphics/sprite/sprite.h"
#include "platform/os_process.h"

namespace {

// The largest pixel block a page may have (its size is an i32 field of the bitmap header).
constexpr int64_t max_pixel_bytes = 0x7FFFFFFF;

// Every live page by id. Ids grow with each creation, so the newest page is the last entry.
std::map<uint32_t, std::unique_ptr<page>> page_list;

// A row of 5 pixels at 24 bits is 15 bytes and rounds to (15 + 3) & ~3 = 16; at 8 bits it is 5
// bytes and rounds to 8. Rows of 4-byte pixels are multiples of 4 already. The arithmetic is
// 64-bit because 4 * width can pass the i32 range before make_page checks it.
int64_t stride_for(int64_t width, int32_t bits) {
    if (bits == 32) return 4 * width;
    return ((width * (bits / 8)) + 3) & ~int64_t(3);
}

void set_grey(std::vector<palette_entry>& palette) {
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
}

}  // namespace

void page_pixels_free::operator()(uint8_t* block) const { mem_free(block); }

namespace {

// A page record with its pixel memory (all zero when asked), not yet in the list and without an id.
std::unique_ptr<page> make_page(int32_t width, int32_t height, int32_t bits, int32_t keep, bool zeroed = false) {
    if (width < 0 || (bits != 8 && bits != 24 && bits != 32)) return nullptr;
    // Widened before negating: the lowest i32 has no positive counterpart in 32 bits. Here it
    // becomes 2^31 rows, which the size test below refuses.
    int64_t rows = height < 0 ? -int64_t(height) : int64_t(height);
    int64_t stride = stride_for(width, bits);
    // The two single tests run first so that the product is taken of two values below 2^31 and
    // cannot overflow 64 bits. The rows test also matters for width 0, where the product is 0
    // whatever the height, yet rows must still fit the i32 field.
    if (stride > max_pixel_bytes || rows > max_pixel_bytes || stride * rows > max_pixel_bytes) return nullptr;
    const size_t bytes = size_t(stride * rows);
    auto* block = static_cast<uint8_t*>(zeroed ? mem_alloc_zeroed(bytes) : mem_alloc(bytes));
    if (!block) return nullptr;

    auto p = std::make_unique<page>();
    // From here the record owns the block, and page_pixels_free hands it back through mem_free
    // when the page is destroyed.
    p->pixels.reset(block);
    p->width = width;
    p->height = int32_t(rows);
    p->stride = int32_t(stride);
    p->keep = keep;
    p->is_8bit = bits == 8 ? 1 : 0;
    p->bits = bits;
    p->bottom_up = height < 0;
    p->header.width = width;
    p->header.height = -height;  // |height| < 2^31 was checked above
    p->header.bit_count = uint16_t(bits);
    if (bits == 8) {
        // A full 256 entries lets any 8-bit pixel value index the palette without a range check.
        p->header.colours_used = 256;
        p->palette.assign(256, palette_entry{0, 0, 0, 0});
    }
    return p;
}

// Gives the page its id and puts it in the list.
page* list_page(std::unique_ptr<page> p) {
    if (!p) return nullptr;
    // The id is drawn only once the page exists, so a failed creation uses none up.
    p->id = graphics_next_id();
    // Taken before the move empties p. The map owns the page through a unique_ptr, so this address
    // holds until the entry is erased.
    page* raw = p.get();
    page_list.emplace(raw->id, std::move(p));
    return raw;
}

}  // namespace

page* page_create_depth(int32_t width, int32_t height, int32_t bits, int32_t keep) {
    return list_page(make_page(width, height, bits, keep));
}

// The copy keeps id 0 and stays out of the list: page_find cannot reach it, the bulk frees pass it
// by, and the caller's unique_ptr decides its lifetime. Its rows are top-down because
// source.height is positive.
std::unique_ptr<page> page_detached_copy(const page& source) {
    std::unique_ptr<page> copy = make_page(source.width, source.height, source.bits, 0);
    if (!copy) return nullptr;
    copy->palette = source.palette;
    size_t row_bytes = size_t(source.width) * size_t(page_pixel_bytes(source));
    for (int32_t y = 0; y < source.height; ++y) std::memcpy(page_row(*copy, y), page_row(source, y), row_bytes);
    return copy;
}

namespace {

page* create_cleared(int32_t width, int32_t height, int32_t bits, int32_t keep) {
    return list_page(make_page(width, height, bits, keep, true));
}

page* create_grey(int32_t width, int32_t height, int32_t keep, bool clear) {
    page* p = clear ? create_cleared(width, height, 8, keep) : page_create_depth(width, height, 8, keep);
    // Must follow the creation, which fills the palette with zeros.
    if (p) set_grey(p->palette);
    return p;
}

}  // namespace

page* page_create24(int32_t width, int32_t height, int32_t keep) { return page_create_depth(width, height, 24, keep); }
page* page_create24_clear(int32_t width, int32_t height, int32_t keep) {
    return create_cleared(width, height, 24, keep);
}
page* page_create32(int32_t width, int32_t height, int32_t keep) { return page_create_depth(width, height, 32, keep); }
page* page_create32_clear(int32_t width, int32_t height, int32_t keep) {
    return create_cleared(width, height, 32, keep);
}
page* page_create8(int32_t width, int32_t height, int32_t keep) { return create_grey(width, height, keep, false); }
page* page_create8_clear(int32_t width, int32_t height, int32_t keep) { return create_grey(width, height, keep, true); }

page* page_duplicate(const page& source, int32_t keep) {
    page* copy = page_create_depth(source.width, source.height, source.bits, keep);
    if (!copy) return nullptr;
    copy->palette = source.palette;
    size_t row_bytes = size_t(source.width) * size_t(page_pixel_bytes(source));
    for (int32_t y = 0; y < source.height; ++y) {
        uint8_t* to = page_row(*copy, y);
        std::memcpy(to, page_row(source, y), row_bytes);
        // The new block is not zeroed, so the bytes past the last pixel would hold leftovers. For
        // 5 pixels at 24 bits this clears 16 - 15 = 1 byte; for 32-bit pages the count is 0.
        std::memset(to + row_bytes, 0, size_t(copy->stride) - row_bytes);  // row padding
    }
    return copy;
}

void page_set_grey_palette(page& p) {
    if (p.palette.size() == 256) set_grey(p.palette);
}

// Callers must go on with the returned pointer: after a conversion p24 is gone and the new page
// has a different id. Both pages exist during the loop, so memory for both is needed.
page* page_to_32bit(page* p24) {
    if (!p24 || p24->bits != 24) return p24;
    page* p32 = page_create_depth(p24->width, p24->height, 32, p24->keep);
    if (!p32) return nullptr;
    for (int32_t y = 0; y < p24->height; ++y) {
        const uint8_t* from = page_row(*p24, y);
        uint8_t* to = page_row(*p32, y);
        for (int32_t x = 0; x < p24->width; ++x) {
            to[4 * x] = from[3 * x];
            to[4 * x + 1] = from[3 * x + 1];
            to[4 * x + 2] = from[3 * x + 2];
            to[4 * x + 3] = 0;
        }
    }
    // Force is needed because a kept page, or one in sprite use, would otherwise stay in the list
    // beside its replacement.
    page_free(p24, 1);
    return p32;
}

int page_free(page* p, int force) {
    if (!p) return 0;
    if (!force && (p->keep || page_in_sprite_use(*p))) return 1;
    // Erasing the entry destroys the page and its pixels, so p dangles from here on.
    page_list.erase(p->id);
    return 0;
}

void page_release_unkept() {
    // Only the keep flag decides here; unlike page_free, sprite use is not asked about.
    std::erase_if(page_list, [](const auto& entry) { return !entry.second->keep; });
}

void page_keep_all() {
    for (auto& [id, p] : page_list) p->keep = 1;
}

void page_free_all() { page_list.clear(); }

namespace {

void cleanup_at_exit() {
    // Done while the pages still exist, before the list is emptied.
    clear_screen_page();
    page_free_all();
}

}  // namespace

void page_register_cleanup() { os_at_exit(cleanup_at_exit); }

int page_count() { return int(page_list.size()); }

page* page_find(uint32_t handle) {
    auto it = page_list.find(handle);
    return it == page_list.end() ? nullptr : it->second.get();
}

int page_is_invalid(uint32_t handle) { return page_find(handle) ? 0 : 1; }

page* page_alfapage(const page& p) {
    if (!p.alfapage) return nullptr;
    // The link is an id, not a pointer, so an alfapage freed elsewhere simply fails the lookup.
    page* a = page_find(p.alfapage);
    // The exact size match lets callers use rects clipped to p on the alfapage without clipping
    // again.
    if (!a || a->bits != 8 || a->width != p.width || a->height != p.height) return nullptr;
    return a;
}

// The clippers work in 64 bits so that rects near the i32 limits cannot overflow; every result lies
// inside the pages and so fits back into i32.
int clip_copy_rects(const page& source, page_rect& source_rect, const page& destination, page_rect& destination_rect) {
    int64_t sx = source_rect.x, sy = source_rect.y, sw = source_rect.w, sh = source_rect.h;
    int64_t dx = destination_rect.x, dy = destination_rect.y;
    // Cutting the source's left edge moves the destination by the same amount, so pixels stay
    // paired: sx = -10, sw = 50, dx = 5 becomes sx = 0, sw = 40, dx = 15.
    if (sx < 0) {
        dx -= sx;
        sw += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        sh += sy;
        sy = 0;
    }
    if (sx + sw > source.width) sw = source.width - sx;
    if (sy + sh > source.height) sh = source.height - sy;
    // Tested after the source step, which may have raised dx. sx grows by as much as sw shrinks,
    // so sx + sw is unchanged and the source limit still holds.
    if (dx < 0) {
        sx -= dx;
        sw += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        sh += dy;
        dy = 0;
    }
    if (dx + sw > destination.width) sw = destination.width - dx;
    if (dy + sh > destination.height) sh = destination.height - dy;
    // A rect wholly outside a page arrives here with a width or height of zero or less, as the
    // steps above do not stop early.
    if (sw > 0 && sh > 0) {
        source_rect = {int32_t(sx), int32_t(sy), int32_t(sw), int32_t(sh)};
        destination_rect = {int32_t(dx), int32_t(dy), int32_t(sw), int32_t(sh)};
        return 0;
    }
    source_rect = {0, 0, 0, 0};
    destination_rect = {0, 0, 0, 0};
    return 1;
}

int clip_rect(const page& p, page_rect& rect) {
    int64_t x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // A rect starting at x = 120 on a page 100 wide gets w = -20, which the next test treats as
    // empty.
    w = std::min<int64_t>(w, p.width - x);
    h = std::min<int64_t>(h, p.height - y);
    if (w <= 0 || h <= 0) {
        rect = {0, 0, 0, 0};
        return 1;
    }
    rect = {int32_t(x), int32_t(y), int32_t(w), int32_t(h)};
    return 0;
}

