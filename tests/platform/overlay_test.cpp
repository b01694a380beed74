#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_control.h"
#include "platform/os_present.h"

namespace {

intptr_t plain_proc(os_window w, uint32_t msg, uintptr_t wp, intptr_t lp) { return os_default_window_proc(w, msg, wp, lp); }

// A picture of one colour, blue, green, red and a fourth byte.
std::vector<uint8_t> solid(int w, int h, uint32_t rgb) {
    std::vector<uint8_t> px(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = uint8_t(rgb), px[i + 1] = uint8_t(rgb >> 8), px[i + 2] = uint8_t(rgb >> 16), px[i + 3] = 255;
    }
    return px;
}

// A paint that fills the region (or the whole client area) with one colour.
void paint_fill(os_window w, const os_rect* invalid, uint32_t rgb) {
    os_present_invalidate(w, invalid);
    os_rect r = os_present_begin(w);
    os_present_fill(w, r, rgb);
    os_present_end(w);
}

}  // namespace

TEST(overlay, lies_over_every_paint_stretched_to_its_place_and_goes_with_a_repaint) {
    os_window w = os_window_create("overlay", {0, 0, 64, 48}, 0, plain_proc);
    paint_fill(w, nullptr, 0x101010);
    std::vector<uint8_t> red = solid(4, 2, 0xFF0000);
    os_overlay_place(w, {10, 10, 30, 20});
    os_overlay_picture({red.data(), 16, 4, 2});
    headless_image img = headless_window_pixels(w);
    EXPECT_EQ(img.at(10, 10), 0xFF0000u);
    EXPECT_EQ(img.at(29, 19), 0xFF0000u);
    EXPECT_EQ(img.at(30, 19), 0x101010u);
    EXPECT_EQ(img.at(9, 10), 0x101010u);

    // A paint of the whole area, and one of a part under the overlay, leave it on top.
    paint_fill(w, nullptr, 0x202020);
    EXPECT_EQ(headless_window_pixels(w).at(20, 15), 0xFF0000u);
    os_rect part{12, 12, 16, 16};
    paint_fill(w, &part, 0x303030);
    EXPECT_EQ(headless_window_pixels(w).at(14, 14), 0xFF0000u);

    // Taken out of the update region, a part under the overlay is not painted at all.
    const int paints = headless_present_log().paints;
    os_present_invalidate(w, &part);
    os_present_validate(w, {10, 10, 30, 20});
    os_rect r = os_present_begin(w);
    EXPECT_EQ(r.right - r.left, 0);
    os_present_end(w);
    EXPECT_EQ(headless_present_log().paints, paints);

    // Parked far off the area: nothing of it shows; removed: the next paint covers its place.
    os_overlay_place(w, {-8000, -8000, -7950, -7950});
    paint_fill(w, nullptr, 0x404040);
    EXPECT_EQ(headless_window_pixels(w).at(20, 15), 0x404040u);
    EXPECT_TRUE(headless_movie_overlay().parked);
    os_overlay_remove();
    EXPECT_FALSE(headless_movie_overlay().exists);
    os_window_destroy(w);
}
