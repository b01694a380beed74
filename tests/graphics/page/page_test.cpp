/*
 * Tests the life of a page: creation in each depth, lookup by id, the keep flag, conversion,
 * duplication, the two clipping helpers and the cleanup at exit. Pages sit in one list and refer
 * to an attached alfapage by id alone, so freeing either page leaves the other in place and a
 * stale id simply finds nothing. The tests hold pages in held_page, whose get() turns null once
 * the page is gone, which lets them ask about a page after it was freed.
 */
#include "graphics/page/page.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/display/screen_present.h"
#include "graphics/page/object_id.h"
#include "platform/headless/headless_control.h"
#include "platform/os_process.h"
#include "tests/graphics/page/page_fixture.h"

namespace {

TEST(page_create, strides_headers_and_palettes) {
    struct row {
        int32_t bits, width, stride;
    };
    // Strides are rounded up to a multiple of 4 bytes: 24 bits at width 5 needs 15 bytes and gets
    // 16.
    const row rows[] = {{8, 1, 4},   {8, 4, 4},   {8, 5, 8},   {24, 1, 4},
                        {24, 3, 12}, {24, 5, 16}, {32, 3, 12}, {32, 5, 20}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, width " << r.width);
        held_page p(page_create_depth(r.width, 2, r.bits, 1));
        ASSERT_TRUE(p.get());
        EXPECT_EQ(p->stride, r.stride);
        EXPECT_EQ(p->bits, r.bits);
        EXPECT_EQ(p->is_8bit, r.bits == 8 ? 1 : 0);
        EXPECT_EQ(p->keep, 1);
        EXPECT_EQ(p->draw_mode, 0);
        EXPECT_EQ(p->alfapage, 0u);
        EXPECT_EQ(p->header.size, 40);
        EXPECT_EQ(p->header.width, r.width);
        // A positive height of 2 is stored as -2, the bitmap header's sign for rows that run top
        // down.
        EXPECT_EQ(p->header.height, -2);
        EXPECT_EQ(p->header.planes, 1);
        EXPECT_EQ(p->header.bit_count, r.bits);
        EXPECT_EQ(p->header.colours_used, r.bits == 8 ? 256u : 0u);
        ASSERT_EQ(p->palette.size(), r.bits == 8 ? 256u : 0u);
        // page_create_depth leaves an all-zero palette; the grey ramp tested below comes from the
        // 8-bit creators. The OR is 0 only if all four bytes are.
        for (const palette_entry& e : p->palette) EXPECT_EQ(e.blue | e.green | e.red | e.reserved, 0);
    }
}

TEST(page_create, clearing_creators_zero_and_grey_ramps) {
    held_page p32(page_create32_clear(7, 3, 0)), p24(page_create24_clear(7, 3, 0)), p8(page_create8_clear(7, 3, 0));
    for (page* p : {p32.get(), p24.get(), p8.get()}) {
        // Runs to the stride, not the width, so the padding must be zero too: 7 pixels of 24 bits
        // take 21 bytes in a row of 24.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t i = 0; i < p->stride; ++i) ASSERT_EQ(page_row(*p, y)[i], 0);
    }
    // Made without clearing, so only its palette is checked and nothing is assumed about its
    // pixels.
    held_page plain8(page_create8(3, 3, 0));
    for (page* p : {p8.get(), plain8.get()}) {
        ASSERT_EQ(p->palette.size(), 256u);
        EXPECT_EQ(p->palette[0].blue, 0);
        const palette_entry e = p->palette[200];
        EXPECT_EQ(e.blue, 200);
        EXPECT_EQ(e.green, 200);
        EXPECT_EQ(e.red, 200);
        EXPECT_EQ(e.reserved, 0);
    }
    EXPECT_EQ(p24->bits, 24);
    EXPECT_EQ(p32->stride, 28);
}

TEST(page_create, refuses_impossible_sizes) {
    EXPECT_EQ(page_create_depth(-1, 4, 32, 0), nullptr);
    EXPECT_EQ(page_create_depth(4, 4, 16, 0), nullptr);
    // The size is 70000 x 70000 x 4 = 19.6e9 bytes, so it has to be worked out in more than 32
    // bits to be refused.
    EXPECT_EQ(page_create_depth(70000, 70000, 32, 0), nullptr);  // beyond 2^31 - 1 bytes
    // INT32_MIN has no positive counterpart in 32 bits, so it cannot be turned into a bottom-up
    // height.
    EXPECT_EQ(page_create_depth(4, INT32_MIN, 8, 0), nullptr);
    // Zero by zero is allowed and gives a real page, not null.
    held_page empty(page_create32(0, 0, 0));
    ASSERT_TRUE(empty.get());
    EXPECT_EQ(empty->stride, 0);
}

TEST(page_create, negative_height_lies_bottom_up) {
    held_page p(page_create8_clear(4, -100, 0));
    ASSERT_TRUE(p.get());
    EXPECT_EQ(p->height, 100);
    EXPECT_TRUE(p->bottom_up);
    EXPECT_EQ(p->header.height, 100);  // positive: a bottom-up bitmap
    // The top row lies last in memory, at byte 99 x 4 = 396. Adding the pitch of -4 still moves
    // one row down the picture, ending at byte 0 for row 99.
    EXPECT_EQ(page_row(*p, 0), p->pixels.get() + 99 * 4);
    EXPECT_EQ(page_row(*p, 99), p->pixels.get());
    EXPECT_EQ(page_pitch(*p), -4);
}

TEST(page_list, ids_are_fresh_members_of_one_space) {
    // Asking for an id uses it up, so the first page gets before + 1.
    const uint32_t before = graphics_next_id();
    held_page a(page_create32(1, 1, 0)), b(page_create32(1, 1, 0));
    EXPECT_EQ(a->id, before + 1);
    EXPECT_EQ(b->id, before + 2);
    EXPECT_EQ(graphics_next_id(), before + 3);  // sprites draw from the same counter
    EXPECT_EQ(page_find(a->id), a.get());
    EXPECT_EQ(page_is_invalid(a->id), 0);
    EXPECT_EQ(page_is_invalid(0), 1);
    // This id was handed out just above, but not to a page, so it must count as invalid.
    EXPECT_EQ(page_is_invalid(before + 3), 1);
    const uint32_t gone = a->id;
    const int count = page_count();
    EXPECT_EQ(page_free(a.get(), 0), 0);
    EXPECT_EQ(page_count(), count - 1);
    EXPECT_EQ(page_find(gone), nullptr);
    EXPECT_EQ(page_is_invalid(gone), 1);
    held_page c(page_create32(1, 1, 0));
    EXPECT_GT(c->id, b->id);  // never reused
}

TEST(page_list, free_respects_keep_and_leaves_the_alfapage) {
    held_page kept(page_create32(2, 2, 1)), alfa(page_create8_clear(2, 2, 0));
    kept->alfapage = alfa->id;
    kept->owns_alfapage = 1;
    // The result is 0 for a freed page and also for null; 1 means the keep flag held the page
    // back. A nonzero second argument overrides that flag.
    EXPECT_EQ(page_free(nullptr, 1), 0);
    EXPECT_EQ(page_free(kept.get(), 0), 1);
    EXPECT_TRUE(kept.get());
    EXPECT_EQ(page_free(kept.get(), 1), 0);
    EXPECT_FALSE(kept.get());
    EXPECT_TRUE(alfa.get());
}

TEST(page_list, release_unkept_and_keep_all) {
    held_page kept(page_create32(2, 2, 1)), unkept(page_create32(2, 2, 0));
    held_page kept_alfa(page_create8(2, 2, 1)), unkept_alfa(page_create8(2, 2, 0));
    // The flags are crossed on purpose: a kept page points to an unkept alfapage and the other way
    // round, so a release that followed the link would give the wrong survivors.
    kept->alfapage = unkept_alfa->id;
    unkept->alfapage = kept_alfa->id;
    page_release_unkept();
    EXPECT_TRUE(kept.get());
    EXPECT_FALSE(unkept.get());
    EXPECT_TRUE(kept_alfa.get());
    EXPECT_FALSE(unkept_alfa.get());
    EXPECT_EQ(page_alfapage(*kept), nullptr);  // the attached page went by its own keep flag

    held_page later(page_create8(2, 2, 0));
    // Without this call the release below would free later, which was created with keep 0.
    page_keep_all();
    EXPECT_EQ(later->keep, 1);
    page_release_unkept();
    EXPECT_TRUE(later.get());
}

TEST(page_list, alfapage_must_be_a_live_8bit_page_of_the_same_size) {
    held_page p(page_create32(4, 3, 0)), good(page_create8(4, 3, 0)), wide(page_create8(5, 3, 0)),
        deep(page_create32(4, 3, 0));
    EXPECT_EQ(page_alfapage(*p), nullptr);
    p->alfapage = good->id;
    EXPECT_EQ(page_alfapage(*p), good.get());
    p->alfapage = wide->id;
    EXPECT_EQ(page_alfapage(*p), nullptr);
    p->alfapage = deep->id;
    EXPECT_EQ(page_alfapage(*p), nullptr);
    p->alfapage = good->id;
    // p still stores the freed page's id, so the link has to be looked up afresh on each call.
    page_free(good.get(), 1);
    EXPECT_EQ(page_alfapage(*p), nullptr);
}

TEST(page_to_32bit, converts_pixels_and_frees_the_old_page) {
    // Bottom-up on purpose: the conversion must keep the picture upright.
    page* p24 = page_create24(3, -2, 1);
    held_page alfa(page_create8(3, 2, 0));
    p24->alfapage = alfa->id;
    p24->draw_mode = 3;
    // Nine bytes are the three pixels of a row without its padding. Pixel (2, 1) gets bytes 16,
    // 17, 18, which is 0x00121110 after conversion with a zero top byte.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t i = 0; i < 9; ++i) page_row(*p24, y)[i] = uint8_t(10 * y + i);
    // Saved now, since p24 must not be read once the conversion has freed it.
    const uint32_t old_id = p24->id;
    held_page p32(page_to_32bit(p24));
    ASSERT_TRUE(p32.get());
    EXPECT_EQ(page_is_invalid(old_id), 1);
    EXPECT_TRUE(alfa.get());
    EXPECT_EQ(p32->bits, 32);
    EXPECT_EQ(p32->keep, 1);
    EXPECT_EQ(p32->draw_mode, 0);
    EXPECT_EQ(p32->alfapage, 0u);
    EXPECT_FALSE(p32->bottom_up);
    EXPECT_EQ(pixel32(*p32, 0, 0), 0x00020100u);
    EXPECT_EQ(pixel32(*p32, 2, 1), 0x00121110u);
    held_page already(page_create32(1, 1, 0));
    EXPECT_EQ(page_to_32bit(already.get()), already.get());
}

TEST(page_duplicate, copies_pixels_and_palette) {
    std::mt19937 rng(7);
    held_page p(page_create8(5, -3, 1));
    fill_random(*p, rng);
    fill_random_palette(*p, rng);
    // The copy's keep flag comes from the second argument, not from the source, which was made
    // with keep 1.
    held_page copy(page_duplicate(*p, 0));
    ASSERT_TRUE(copy.get());
    EXPECT_EQ(copy->keep, 0);
    EXPECT_FALSE(copy->bottom_up);
    // The source is stored bottom up and the copy top down, so equality here means the same
    // picture, not the same memory order.
    EXPECT_EQ(pixels_of(*copy), pixels_of(*p));
    EXPECT_EQ(std::memcmp(copy->palette.data(), p->palette.data(), 1024), 0);
}

TEST(clip_copy_rects, cases) {
    struct row {
        page_rect source, destination, want_source, want_destination;
        int result;
    };
    // Source page 20 x 10, destination page 16 x 12.
    const row rows[] = {
        {{-5, -5, 10, 10}, {0, 0, 0, 0}, {0, 0, 5, 5}, {5, 5, 5, 5}, 0},
        {{2, 3, 6, 4}, {-3, 1, 99, 99}, {5, 3, 3, 4}, {0, 1, 3, 4}, 0},
        {{15, 8, 10, 10}, {1, 1, 0, 0}, {15, 8, 5, 2}, {1, 1, 5, 2}, 0},
        {{0, 0, 20, 10}, {10, 9, 0, 0}, {0, 0, 6, 3}, {10, 9, 6, 3}, 0},
        {{0, 0, 5, 5}, {16, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
        {{-10, 0, 10, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
        {{0, 0, 0, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MAX, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
    };
    held_page s(page_create32(20, 10, 0)), d(page_create32(16, 12, 0));
    for (const row& r : rows) {
        // Cutting one rect moves the other: in the second case destination x -3 loses three
        // columns, so source x goes from 2 to 5 and the width from 6 to 3. The 99 x 99 is
        // overwritten, as the size comes from the source rect. When nothing is left the result is
        // 1 and both rects are zeroed. The last case would overflow in 32-bit sums.
        page_rect sr = r.source, dr = r.destination;
        SCOPED_TRACE(testing::Message() << "source " << sr.x << "," << sr.y << " " << sr.w << "x" << sr.h);
        EXPECT_EQ(clip_copy_rects(*s, sr, *d, dr), r.result);
        EXPECT_EQ(std::memcmp(&sr, &r.want_source, sizeof sr), 0) << sr.x << "," << sr.y << " " << sr.w << "x" << sr.h;
        EXPECT_EQ(std::memcmp(&dr, &r.want_destination, sizeof dr), 0)
            << dr.x << "," << dr.y << " " << dr.w << "x" << dr.h;
    }
}

TEST(clip_rect, cases) {
    struct row {
        page_rect in, want;
        int result;
    };
    // An overhang on the left shortens the rect: x -2 with width 5 becomes x 0 with width 3. A
    // rect that only touches an edge, such as x 10 on this page 10 wide, counts as empty and gives
    // 1 with all fields zeroed.
    const row rows[] = {
        {{-2, -3, 5, 6}, {0, 0, 3, 3}, 0}, {{8, 4, 5, 5}, {8, 4, 2, 2}, 0},
        {{0, 0, 10, 6}, {0, 0, 10, 6}, 0}, {{10, 0, 1, 1}, {0, 0, 0, 0}, 1},
        {{-1, 0, 1, 1}, {0, 0, 0, 0}, 1},  {{2, 2, 0, 3}, {0, 0, 0, 0}, 1},
        {{2, 2, -4, 3}, {0, 0, 0, 0}, 1},  {{INT32_MIN, 0, INT32_MAX, 2}, {0, 0, 0, 0}, 1},
    };
    held_page p(page_create8(10, 6, 0));
    for (const row& r : rows) {
        page_rect rect = r.in;
        SCOPED_TRACE(testing::Message() << r.in.x << "," << r.in.y << " " << r.in.w << "x" << r.in.h);
        EXPECT_EQ(clip_rect(*p, rect), r.result);
        EXPECT_EQ(std::memcmp(&rect, &r.want, sizeof rect), 0);
    }
}

TEST(page_cleanup_DeathTest, exit_clears_the_screen_page_then_frees_every_page) {
    // This style runs the test program afresh for the child process, so the statement below works
    // on a page list of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            set_screen_page(page_create32(2, 2, 1));
            page_create8(2, 2, 0);
            page_register_cleanup();
            try {
                // In the headless build os_exit throws instead of ending the process, and the
                // cleanup has to have run by then. The catch lets the check go on, and its outcome
                // becomes the exit status: 0 only if the screen page is cleared and no page is
                // left.
                os_exit(0);
            } catch (const headless_exit&) {
            }
            std::_Exit(!get_screen_page() && presentation.screen_page == 0 && page_count() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
