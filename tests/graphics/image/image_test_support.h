// A game folder for the image tests: the current folder for the test, with one folder data set
// "data" that put() writes into, and every image cache emptied before and after.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/scramble.h"
#include "core/files/vfs.h"
#include "graphics/image/image_cache.h"
#include "graphics/page/page.h"
#include "tests/support/temp_folder.h"

// Kept apart from the page tests' helpers, which share names with these.
namespace image_test {

class image_files : public testing::Test {
protected:
    image_files() : here(root.path()) {
        vfs_clear();
        image_forget("");
        set_image_cache_size(0);
    }
    ~image_files() override {
        image_forget("");
        set_image_cache_size(0);
        vfs_clear();
        object_key_clear();
        page_free_all();
    }

    // Writes a file into the data set and registers the set again, so it sees the file.
    void put(std::string_view name, std::span<const uint8_t> bytes) {
        root.write("data/" + std::string(name), bytes);
        add_source_set("data", false);
    }

    temp_folder root;
    scoped_current_folder here;
};

// Pixel (x, y) of a page as blue, green, red (and the fourth byte on 32-bit pages) packed into one
// number 0xXXRRGGBB; an 8-bit page gives its index.
inline uint32_t pixel_at(const page& p, int x, int y) {
    const uint8_t* q = page_row(p, y) + x * page_pixel_bytes(p);
    switch (p.bits) {
        case 8: return q[0];
        case 24: return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
        default: return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
    }
}

// Every pixel of a page, rows top first.
inline std::vector<uint32_t> pixels_of(const page& p) {
    std::vector<uint32_t> out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) out.push_back(pixel_at(p, x, y));
    return out;
}

// A page that the test owns, freed (forced) at the end of its scope.
struct owned_page {
    explicit owned_page(page* page) : id(page ? page->id : 0) {}
    ~owned_page() { page_free(page_find(id), 1); }
    owned_page(const owned_page&) = delete;
    owned_page& operator=(const owned_page&) = delete;
    page* get() const { return page_find(id); }
    page* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    uint32_t id;
};

}  // namespace image_test
