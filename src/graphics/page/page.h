// Pages: the image surfaces every picture of the system lives in, and the one global list that owns
// them. A script holds a page by its 32-bit id; every use looks the id up again with page_find, and a
// page* is never kept across a call that may create or free pages.
//
// Pixel memory: rows of `stride` bytes. A 32-bit pixel is blue, green, red and a fourth byte that
// carries no transparency; a 24-bit pixel is blue, green, red; an 8-bit pixel is a palette index (or,
// on a transparency page, a plain value: 0 opaque, 255 clear). A page made with a negative height
// keeps its rows bottom-up in memory; page_row always counts rows from the top, so every operation
// sees the picture upright whatever the memory order.
//
// Pages are created, freed and looked up on the main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct page_rect {
    int32_t x, y, w, h;
};

struct palette_entry {
    uint8_t blue, green, red, reserved;
};

// The description of a page's pixel memory that the presentation reads: the fields of a
// device-independent bitmap header. height is the creator's height negated (negative: top-down).
struct dib_header {
    int32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bit_count = 0;
    uint32_t compression = 0;
    uint32_t colours_used = 0;  // 256 on 8-bit pages, else 0
};

struct page_pixels_free {
    void operator()(uint8_t* block) const;
};

struct page {
    uint32_t id = 0;
    int32_t width = 0;
    int32_t height = 0;  // always positive
    // Bytes per row. 8-bit: width up to a multiple of 4; 24-bit: 3 x width up to a multiple of 4;
    // 32-bit: 4 x width.
    int32_t stride = 0;
    int32_t keep = 0;  // 1: survives script resets
    int32_t is_8bit = 0;
    int32_t bits = 0;           // 8, 24 or 32
    int32_t owns_alfapage = 0;  // 1: the page-release built-in frees the alfapage with the page
    int32_t draw_mode = 0;      // sprite compositing: 1 additive, 3 multiply, 4 lighten, else normal
    uint32_t alfapage = 0;      // id of the attached transparency page, 0 none (see page_alfapage)
    dib_header header;
    std::vector<palette_entry> palette;                 // 256 entries on 8-bit pages, empty otherwise
    std::unique_ptr<uint8_t, page_pixels_free> pixels;  // stride x height bytes
    bool bottom_up = false;                             // rows lie bottom-up in memory
};

// Row y (0 = top) of the page. y must lie in 0 .. height - 1.
inline uint8_t* page_row(page& p, int32_t y) {
    std::ptrdiff_t row = p.bottom_up ? std::ptrdiff_t(p.height) - 1 - y : y;
    return p.pixels.get() + row * p.stride;
}
inline const uint8_t* page_row(const page& p, int32_t y) {
    std::ptrdiff_t row = p.bottom_up ? std::ptrdiff_t(p.height) - 1 - y : y;
    return p.pixels.get() + row * p.stride;
}
// Byte distance from row y to row y + 1 (negative for bottom-up pages).
inline std::ptrdiff_t page_pitch(const page& p) { return p.bottom_up ? -std::ptrdiff_t(p.stride) : p.stride; }
// Bytes per pixel: 1, 3 or 4.
inline int32_t page_pixel_bytes(const page& p) { return p.bits / 8; }

// Creators. The page is linked into the list with a new id; its pixels are left as they are unless the
// creator's name ends in _clear. A negative height makes a bottom-up page of that magnitude. nullptr
// when width < 0, bits is not 8, 24 or 32, the pixel memory would exceed 2^31 - 1 bytes, or memory
// cannot be obtained (mem_alloc has then told the user).
// page_create_depth gives 8-bit pages an all-zero palette; the 8-bit creators give a grey ramp.
page* page_create_depth(int32_t width, int32_t height, int32_t bits, int32_t keep);
page* page_create24(int32_t width, int32_t height, int32_t keep);
page* page_create24_clear(int32_t width, int32_t height, int32_t keep);
page* page_create32(int32_t width, int32_t height, int32_t keep);
page* page_create32_clear(int32_t width, int32_t height, int32_t keep);
page* page_create8(int32_t width, int32_t height, int32_t keep);
page* page_create8_clear(int32_t width, int32_t height, int32_t keep);

// A new top-down page of the same depth, size and palette holding the same pixels, with the given
// keep flag, draw mode 0 and no alfapage. nullptr when it cannot be created.
page* page_duplicate(const page& source, int32_t keep);

// Sets the palette of an 8-bit page to the grey ramp (entry i = i, i, i, 0).
void page_set_grey_palette(page& p);

// Converts a 24-bit page: a new 32-bit top-down page of the same size and keep flag (draw mode 0, no
// alfapage) with each pixel's three bytes and 0 in the fourth; the 24-bit page is then freed (not its
// alfapage). A page that is not 24-bit is returned as it is. nullptr when the new page cannot be
// created (the old one is then left alone).
page* page_to_32bit(page* p24);

// nullptr: 0. A kept page without force, or one a sprite still needs (page_in_sprite_use): 1, nothing
// freed. Otherwise the page leaves the list and is freed: 0. Its alfapage is never freed here.
int page_free(page* p, int force);
// Frees every page whose keep flag is clear (an alfapage goes by its own keep flag).
void page_release_unkept();
// Sets keep on every page.
void page_keep_all();
// Frees every page regardless of keep.
void page_free_all();
// Registers the exit action: the screen page is set to none, then every page is freed.
void page_register_cleanup();

int page_count();
// The live page with this id, or nullptr (0 and ids of freed pages or of other kinds are never pages).
page* page_find(uint32_t handle);
// 1 when no live page has this id, else 0.
int page_is_invalid(uint32_t handle);
// The attached transparency page when it is a live 8-bit page of exactly this page's size; else
// nullptr, and the operations treat the page as having none.
page* page_alfapage(const page& p);

// Clips a copy's rects together; only the source's w and h matter on entry, the destination's are
// overwritten with them. 1 (both rects {0,0,0,0}) when nothing is left, else 0.
int clip_copy_rects(const page& source, page_rect& source_rect, const page& destination, page_rect& destination_rect);
// Clips one rect against a page. 1 (rect {0,0,0,0}) when nothing is left, else 0.
int clip_rect(const page& p, page_rect& rect);

