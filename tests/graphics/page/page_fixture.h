// Helpers of the page tests: pages that free themselves, random contents, and pixel access by value.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "graphics/page/page.h"

// Holds a page by id and frees it (forced) at the end of the test, if it still exists.
struct held_page {
    uint32_t id = 0;
    held_page() = default;
    explicit held_page(page* p) : id(p ? p->id : 0) {}
    held_page(held_page&& other) noexcept : id(other.id) { other.id = 0; }
    held_page& operator=(held_page&& other) noexcept {
        std::swap(id, other.id);
        return *this;
    }
    ~held_page() { page_free(page_find(id), 1); }
    page& operator*() const { return *page_find(id); }
    page* operator->() const { return page_find(id); }
    page* get() const { return page_find(id); }
};

inline held_page new_page(int32_t w, int32_t h, int32_t bits) {
    return held_page(bits == 8    ? page_create8_clear(w, h, 0)
                     : bits == 32 ? page_create32_clear(w, h, 0)
                                  : page_create24_clear(w, h, 0));
}

// Every pixel byte (not the row padding) from the generator.
inline void fill_random(page& p, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    const int32_t row_bytes = p.width * page_pixel_bytes(p);
    for (int32_t y = 0; y < p.height; ++y) {
        uint8_t* row = page_row(p, y);
        for (int32_t x = 0; x < row_bytes; ++x) row[x] = uint8_t(byte(rng));
    }
}

// Transparency bytes drawn mostly from the edge values, where the blends change rule.
inline void fill_random_alfa(page& p, std::mt19937& rng) {
    static const uint8_t edges[] = {0, 1, 2, 3, 127, 128, 252, 253, 254, 255};
    std::uniform_int_distribution<int> pick(0, 19), byte(0, 255);
    for (int32_t y = 0; y < p.height; ++y) {
        uint8_t* row = page_row(p, y);
        for (int32_t x = 0; x < p.width; ++x) {
            int k = pick(rng);
            row[x] = k < 10 ? edges[k] : uint8_t(byte(rng));
        }
    }
}

inline void fill_random_palette(page& p, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (palette_entry& e : p.palette)
        e = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng))};
}

inline uint32_t pixel32(const page& p, int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, page_row(p, y) + 4 * x, 4);
    return v;
}
inline void set_pixel32(page& p, int32_t x, int32_t y, uint32_t v) { std::memcpy(page_row(p, y) + 4 * x, &v, 4); }
inline uint8_t pixel8(const page& p, int32_t x, int32_t y) { return page_row(p, y)[x]; }

// The pixel bytes of a page, row after row, without padding.
inline std::vector<uint8_t> pixels_of(const page& p) {
    std::vector<uint8_t> out;
    const int32_t row_bytes = p.width * page_pixel_bytes(p);
    for (int32_t y = 0; y < p.height; ++y) out.insert(out.end(), page_row(p, y), page_row(p, y) + row_bytes);
    return out;
}
