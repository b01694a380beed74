#include "graphics/display/display_startup.h"

#include <gtest/gtest.h>

#include "tests/graphics/display/display_fixture.h"

TEST(initial_screen_mode, a_tall_client_forces_full_screen_or_places_a_free_window) {
    struct row {
        int32_t free, client_h, saved, ignore, save_pos;
        bool place;
        int32_t enter;
    };
    // Screen height 768 throughout.
    for (const row& r : {
             row{0, 480, 0, 0, 1, false, 0},  // the saved state: windowed
             row{0, 480, 1, 0, 1, false, 1},  // the saved state: full screen
             row{0, 800, 0, 0, 1, false, 1},  // taller than the screen: full screen whatever was saved
             row{1, 800, 0, 0, 1, true, 0},   // a free window is placed to fit instead
             row{1, 800, 1, 0, 1, true, 1},   // ... and then follows the saved state
             row{0, 800, 1, 1, 1, false, 0},  // IGNORESCREENMODE: always windowed
             row{0, 800, 1, 0, 0, false, 0},  // SaveScreenpos 0: always windowed
             row{0, 768, 0, 0, 1, false, 0},  // exactly the screen's height fits
         }) {
        SCOPED_TRACE(testing::Message() << r.free << " " << r.client_h << " " << r.saved << " " << r.ignore << " "
                                        << r.save_pos);
        initial_screen_mode m = initial_screen_mode_choose(r.free, r.client_h, 768, r.saved, r.ignore, r.save_pos);
        EXPECT_EQ(m.place_initial, r.place);
        EXPECT_EQ(m.enter, r.enter);
    }
}

namespace {

struct display_startup : display_fixture {
    void SetUp() override {
        display_fixture::SetUp();
        headless_set_display_modes({{800, 600, 32, 60}, {1024, 768, 32, 60}, {1280, 720, 32, 60}},
                                   {1280, 1024, 32, 60});
        headless_set_screen_size(1280, 1024);
    }
};

}  // namespace

TEST_F(display_startup, the_geometry_takes_every_value_of_the_record) {
    display_startup_config c;
    c.free_client_area = 2;
    c.scale_mode = 1;
    c.fallback_class = 2;
    c.aspect_pref = 1;
    c.fs_width = 1280;
    c.fs_height = 720;
    c.status_flag = 1;
    c.refresh = 75;
    c.bits = 16;
    c.fs_key = 0x71;
    display_startup_apply(c);
    const window_geometry_state& g = window_geometry;
    EXPECT_EQ(g.free_client_area, 2);
    EXPECT_EQ(g.shrink_mode, 2);
    EXPECT_EQ(g.scale_mode, 1);
    EXPECT_EQ(g.fallback_class, 2);
    EXPECT_EQ(g.aspect_pref, 1);
    // The overrides are set before the client size, which keeps them as the full-screen size.
    EXPECT_EQ(g.fs_w, 1280);
    EXPECT_EQ(g.fs_h, 720);
    EXPECT_EQ(g.logical_w, 640);
    EXPECT_EQ(g.status_h, 21);
    EXPECT_EQ(g.fs_refresh, 75);
    EXPECT_EQ(g.fs_bits, 16);
    EXPECT_EQ(g.fs_key, 0x71);
    EXPECT_EQ(presentation.menu_bar_height, 22);  // the caption: this window has no menu
}

TEST_F(display_startup, without_overrides_full_screen_picks_the_smallest_fitting_mode) {
    display_startup_config c;
    display_startup_apply(c);
    EXPECT_EQ(window_geometry.fs_w, 800);
    EXPECT_EQ(window_geometry.fs_h, 600);
    EXPECT_EQ(window_geometry.status_h, 0);
    EXPECT_EQ(window_geometry.fs_key, 115);
}
