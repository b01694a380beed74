// The headless software path: blits land where the platform contract says, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/headless/headless_control.h"
#include "platform/os_present.h"

namespace {

// Leaves all messages to the default handling, so the tests do their own painting.
intptr_t plain_proc(os_window w, uint32_t msg, uintptr_t wp, intptr_t lp) { return os_default_window_proc(w, msg, wp, lp); }

// A picture whose every pixel differs: blue = x, green = y, red = 0x80, then a fourth byte.
std::vector<uint8_t> gradient(int w, int h) {
    // Coordinates are stored as bytes, so pixels differ only up to 256 a side; the pictures here
    // are at most 30 wide.
    std::vector<uint8_t> px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The fourth byte is filled in to show that it doesn't reach the window: the expected
            // colours have a zero top byte.
            uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0x80, p[3] = 0x5A;
        }
    return px;
}

}  // namespace

// Each destination pixel inside the update region takes the source pixel under its top-left corner;
// everything else keeps the background.
TEST(headless_present, blits_stretch_and_clip_as_the_contract_says) {
    struct blit_case {
        const char* what;
        int src_w, src_h;
        os_rect source, destination;
        os_rect region;  // the paint's update region
    };
    const blit_case cases[] = {
        {"scaled up, rows repeated", 5, 3, {0, 0, 5, 3}, {3, 4, 16, 15}, {0, 0, 64, 48}},
        {"scaled down from a part", 16, 12, {2, 1, 16, 12}, {10, 10, 17, 15}, {0, 0, 64, 48}},
        {"unscaled, partly off the window", 8, 6, {0, 0, 8, 6}, {-2, -1, 6, 5}, {0, 0, 64, 48}},
        {"scaled, clipped to a part of the window", 7, 5, {0, 0, 7, 5}, {0, 0, 40, 30}, {5, 7, 21, 12}},
    };
    constexpr uint32_t background = 0x123456;
    for (const blit_case& c : cases) {
        SCOPED_TRACE(c.what);
        os_window w = os_window_create("blit", {0, 0, 64, 48}, 0, plain_proc);
        os_present_begin(w);
        // Gives the whole window a known colour first, so pixels the blit must not touch can be
        // recognised. The oversized rectangle relies on clipping.
        os_present_fill(w, {0, 0, 9999, 9999}, background);
        os_present_end(w);
        std::vector<uint8_t> px = gradient(c.src_w, c.src_h);
        // The region has to be set before the paint begins, as it limits what the blit may reach.
        os_present_invalidate(w, &c.region);
        os_present_begin(w);
        os_present_blit(w, {px.data(), c.src_w * 4, c.src_w, c.src_h}, c.source, c.destination);
        os_present_end(w);
        headless_image img = headless_window_pixels(w);
        const os_rect& s = c.source;
        const os_rect& d = c.destination;
        int wrong = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                uint32_t expected = background;
                if (x >= d.left && x < d.right && y >= d.top && y < d.bottom && x >= c.region.left &&
                    x < c.region.right && y >= c.region.top && y < c.region.bottom) {
                    // Multiplies before dividing, so the fraction is cut off only once. In the
                    // first case x = 10 gives (10 - 3) * 5 / 13 = 2, and in the third, x = 0 gives
                    // 0 + 2 = 2, past the two columns off the window.
                    int sx = s.left + (x - d.left) * (s.right - s.left) / (d.right - d.left);
                    int sy = s.top + (y - d.top) * (s.bottom - s.top) / (d.bottom - d.top);
                    expected = 0x800000u | uint32_t(sy) << 8 | uint32_t(sx);
                }
                if (img.at(x, y) != expected && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << img.at(x, y) << ", not "
                                  << expected;
            }
        EXPECT_EQ(wrong, 0);
        os_window_destroy(w);
    }
}

// A window whose size changes keeps the pixels that still fit; what it gains is black until drawn.
TEST(headless_present, a_resized_window_keeps_what_still_fits) {
    const os_rect sizes[] = {{0, 0, 30, 20}, {0, 0, 30, 26}, {0, 0, 24, 26}, {0, 0, 34, 18},
                             {0, 0, 20, 10}, {0, 0, 36, 30}, {0, 0, 12, 9}};
    os_window w = os_window_create("resize", sizes[0], 0, plain_proc);
    std::vector<uint8_t> px = gradient(30, 20);
    os_present_begin(w);
    // The picture fills the window exactly, so black can only come from a later resize.
    os_present_blit(w, {px.data(), 30 * 4, 30, 20}, {0, 0, 30, 20}, {0, 0, 30, 20});
    os_present_end(w);
    int kept_w = 30, kept_h = 20;
    for (const os_rect& r : sizes) {
        os_window_move(w, r);
        // Clears the update region, so the empty paint after it draws nothing and the pixels read
        // back are those the resize kept.
        os_present_validate(w, {0, 0, 9999, 9999});
        os_present_begin(w);
        os_present_end(w);
        headless_image img = headless_window_pixels(w);
        int cw = 0, ch = 0;
        os_window_client_size(w, &cw, &ch);
        ASSERT_EQ(img.width, cw);
        ASSERT_EQ(img.height, ch);
        // The kept area only ever shrinks, as pixels cut off once don't come back. With client
        // sizes equal to the rectangles, 24 by 26 cuts it to 24 by 20, and at 34 by 18 columns 24
        // to 33 are black although the picture once reached column 29.
        kept_w = std::min(kept_w, cw);
        kept_h = std::min(kept_h, ch);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                const uint32_t expected = x < kept_w && y < kept_h ? 0x800000u | uint32_t(y) << 8 | uint32_t(x) : 0;
                ASSERT_EQ(img.at(x, y), expected) << x << "," << y << " at " << cw << "x" << ch;
            }
    }
    os_window_destroy(w);
}
