/*
 * Tests front_page_set, which turns a page into the one the window shows. Given a 32-bit page of
 * another size, it releases the old screen page, moves the sprite that drew on it to the new page,
 * and makes the client size, the presentation and the real window follow. A refused handle leaves
 * the screen page, the presentation and the sprite's target as they were.
 */
#include "graphics/display/script_pages.h"

#include <gtest/gtest.h>

#include "core/config/settings.h"
#include "graphics/sprite/sprite.h"
#include "tests/graphics/display/display_fixture.h"

namespace {

// A 640 x 480 screen page in a fixed window, with one sprite drawing on it.
struct front_page : display_fixture {
    uint32_t old_screen = 0, sprite_id = 0;

    void SetUp() override {
        display_fixture::SetUp();
        window_set_client_size(640, 480, 0);
        old_screen = show_pattern(640, 480).id;
        window_relayout();
        page* picture = page_create32_clear(32, 32, 0);
        sprite_id = sprite_new(picture->id, 0, 0, 32, 32, old_screen)->id;
    }

    void TearDown() override {
        sprite_state_clear();
        client_size_set(0, 0);
        display_fixture::TearDown();
    }
};

}  // namespace

TEST_F(front_page, a_page_of_another_size_becomes_the_screen_with_the_sprites_and_the_window) {
    page* next = page_create32_clear(800, 600, 0);
    const uint32_t id = next->id;
    ASSERT_TRUE(front_page_set(int32_t(id)));
    EXPECT_EQ(screen_page_handle(), int32_t(id));
    EXPECT_EQ(page_find(old_screen), nullptr);  // released, though a sprite drew on it
    EXPECT_EQ(page_find(id)->keep, 1);
    EXPECT_EQ(sprite_find(sprite_id)->dest_page, id);
    EXPECT_EQ(env_client_width(), 800);
    EXPECT_EQ(env_client_height(), 600);
    EXPECT_EQ(presentation.screen_w, 800);
    EXPECT_EQ(window_geometry.logical_w, 800);
    int w = 0, h = 0;
    // The checks above read the program's own records; this one asks the platform window, which
    // has to be resized as well.
    os_window_client_size(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    paint();
    EXPECT_EQ(shown().width, 800);
}

TEST_F(front_page, the_screen_page_itself_stays_and_no_page_or_an_8_bit_one_changes_nothing) {
    ASSERT_TRUE(front_page_set(int32_t(old_screen)));
    EXPECT_NE(page_find(old_screen), nullptr);
    EXPECT_EQ(screen_page_handle(), int32_t(old_screen));

    page* eight = page_create8_clear(320, 240, 0);
    // No handle, a sprite's id, a page of the wrong depth and a number that names no page: each is
    // refused without a partial change.
    for (int32_t handle : {0, int32_t(sprite_id), int32_t(eight->id), 99999}) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(front_page_set(handle));
        EXPECT_EQ(screen_page_handle(), int32_t(old_screen));
        EXPECT_EQ(presentation.screen_w, 640);
        EXPECT_EQ(sprite_find(sprite_id)->dest_page, old_screen);
    }
}
