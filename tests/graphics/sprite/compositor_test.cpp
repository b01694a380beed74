// The frame compositor: cell geometry, flagging and invalidation through chains of pages, repainting
// only flagged cells, the draw modes, the update lock, the frame-rate gate, the grid lifecycle, the
// reset and keep rules, the front-page change and the transformed render area.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core/files/vfs.h"
#include "graphics/page/page_ops.h"
#include "graphics/sprite/sprite.h"
#include "platform/os_clock.h"
#include "tests/graphics/sprite/sprite_fixture.h"
#include "tests/support/temp_folder.h"

namespace sprite_test {
namespace {

using compositor = sprite_scene;

TEST_F(compositor, CellGeometryFollowsTheClientSize) {
    struct {
        int client_w, client_h, page_w, page_h;
        int cw, ch, cols, rows;
    } cases[] = {
        {640, 480, 640, 480, 40, 54, 16, 9},
        {800, 600, 800, 600, 50, 67, 16, 9},
        {1280, 720, 1280, 720, 80, 80, 16, 9},
        {641, 481, 641, 481, 41, 54, 16, 9},
        {640, 480, 100, 30, 40, 54, 3, 1},
        {640, 480, 0, 0, 40, 54, 0, 0},
        // A client size below 1 still gives cells of one pixel, never a division by 0.
        {-5, -5, 10, 10, 1, 1, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.client_w << "x" << c.client_h << " page " << c.page_w << "x" << c.page_h);
        client_size_set(c.client_w, c.client_h);
        EXPECT_EQ(dirty_tile_cell_width(), c.cw);
        EXPECT_EQ(dirty_tile_cell_height(), c.ch);
        page* p = page_create32(c.page_w, c.page_h, 0);
        dirty_tile_grid* g = dirty_tile_grid_create(p->id, 0);
        EXPECT_EQ(g->cols, c.cols);
        EXPECT_EQ(g->rows, c.rows);
        EXPECT_EQ(g->cells.size(), size_t(c.cols * c.rows));
    }
}

TEST_F(compositor, AFlaggedRectSetsTheCellsItTouches) {
    using cell = std::pair<int, int>;  // row, column
    struct {
        page_rect rect;
        std::set<cell> flagged;
    } cases[] = {
        // Ending exactly on a cell boundary does not reach the next cell.
        {{0, 0, 40, 54}, {{0, 0}}},   {{0, 0, 41, 55}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {{-5, -5, 10, 10}, {{0, 0}}}, {{600, 400, 100, 100}, {{7, 15}, {8, 15}}},
        {{700, 0, 10, 10}, {}},       {{-100, 0, 50, 10}, {}},
    };
    dirty_tile_grid& g = screen_grid();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h);
        std::fill(g.cells.begin(), g.cells.end(), 0);
        g.any_dirty = 0;
        dirty_tile_grid_flag_rect(g, c.rect);
        std::set<cell> got;
        for (int r = 0; r < g.rows; ++r)
            for (int j = 0; j < g.cols; ++j)
                if (g.cells[size_t(r * g.cols + j)]) got.insert({r, j});
        EXPECT_EQ(got, c.flagged);
        EXPECT_EQ(g.any_dirty, 1);  // even when nothing was flagged
    }
    dirty_tile_grid_flag_rect(g, {0, 0, 9999, 9999});
    EXPECT_EQ(flagged(g), 16 * 9);
}

// A page A shown on an off-screen page B through one sprite, and B shown on the screen through
// another: invalidating A flags B and then the screen, each moved by its sprite's offset.
TEST_F(compositor, InvalidationFollowsTheChainOfPagesShownThroughSprites) {
    page& a = solid(100, 100, 0);
    page& alfa = *page_create8_clear(100, 100, 0);
    a.alfapage = alfa.id;
    page& b = solid(640, 480, 0);
    sprite* on_b = sprite_new(a.id, 20, 10, 60, 60, b.id);
    on_b->x = 200;
    on_b->y = 100;
    sprite* on_screen = sprite_new(b.id, 0, 0, 640, 480, screen);
    on_screen->x = 40;
    on_screen->y = 0;
    dirty_tile_grid& gb = *dirty_tile_grid_find(b.id);
    dirty_tile_grid& gs = *dirty_tile_grid_find(screen);

    for (uint32_t changed : {a.id, alfa.id}) {
        SCOPED_TRACE(changed == a.id ? "the page" : "its alfapage");
        std::fill(gb.cells.begin(), gb.cells.end(), 0);
        std::fill(gs.cells.begin(), gs.cells.end(), 0);
        // (25, 15) on A lies at (205, 105) on B and at (245, 105) on the screen.
        page_invalidate_id(changed, {25, 15, 3, 3});
        EXPECT_EQ(flagged(gb), 1);
        EXPECT_EQ(gb.cells[size_t(1 * 16 + 5)], 1);  // row 105 / 54, column 205 / 40
        EXPECT_EQ(flagged(gs), 1);
        EXPECT_EQ(gs.cells[size_t(1 * 16 + 6)], 1);  // column 245 / 40
    }

    // A transformed sprite showing the page cannot map a rect: its whole destination is flagged and
    // its image is rendered again.
    on_screen->transform = 1;
    on_screen->render_stamp = 5;
    std::fill(gs.cells.begin(), gs.cells.end(), 0);
    page_invalidate_id(b.id, {0, 0, 1, 1});
    EXPECT_EQ(flagged(gs), 16 * 9);
    EXPECT_EQ(on_screen->render_stamp, 0);
}

TEST_F(compositor, AChainThatLoopsBackStopsAtThePageAlreadyOnIt) {
    page& a = solid(640, 480, 0);
    page& b = solid(640, 480, 0);
    sprite* a_on_b = sprite_new(a.id, 0, 0, 100, 100, b.id);
    a_on_b->x = a_on_b->y = 0;
    sprite* b_on_a = sprite_new(b.id, 0, 0, 100, 100, a.id);
    b_on_a->x = 40;
    b_on_a->y = 0;
    sprite* self = sprite_new(a.id, 0, 0, 100, 100, a.id);  // a page shown on itself is skipped
    self->x = self->y = 0;
    page_invalidate_id(a.id, {0, 0, 10, 10});
    EXPECT_EQ(flagged(*dirty_tile_grid_find(a.id)), 1);
    EXPECT_EQ(flagged(*dirty_tile_grid_find(b.id)), 1);
    // Frames draw the loop without end or fault.
    frame_at(2000);
    frame_at(2100);
}

// A red background and a blue 40 x 40 sprite that moves: each frame repaints only the cells the move
// flagged, so a pixel the test paints into another cell survives.
TEST_F(compositor, AFrameRepaintsOnlyTheFlaggedCells) {
    page& background = solid(640, 480, 0xFF0000);
    page& box = solid(40, 40, 0x0000FF);
    sprite* bg = sprite_new(background.id, 0, 0, 640, 480, screen);
    bg->x = bg->y = 0;
    sprite* s = sprite_new(box.id, 0, 0, 40, 40, screen);
    page_invalidate_id(screen, {0, 0, 640, 480});
    frame_at(2000);
    EXPECT_EQ(rgb(screen_page(), 5, 5), 0xFF0000u);  // the new sprite waits off-screen

    s->move_state = 1;
    s->move_from_x = s->move_from_y = 0;
    s->move_dx = 45;
    s->move_dy = 60;
    s->move_duration = 0;
    uint8_t* marker = page_row(screen_page(), 400) + 4 * 600;
    marker[0] = 0x77;
    frame_at(2010);
    EXPECT_EQ(rgb(screen_page(), 45, 60), 0x0000FFu);
    EXPECT_EQ(rgb(screen_page(), 84, 99), 0x0000FFu);
    EXPECT_EQ(rgb(screen_page(), 85, 99), 0xFF0000u);
    EXPECT_EQ(marker[0], 0x77);
    EXPECT_EQ(flagged(*dirty_tile_grid_find(screen)), 0);

    // A pushed sprite is skipped, but its image stays until its cells are redrawn for another reason.
    s->push_count = -1;
    frame_at(2020);
    EXPECT_EQ(rgb(screen_page(), 50, 70), 0x0000FFu);
    page_invalidate_id(screen, {50, 70, 1, 1});
    frame_at(2030);
    EXPECT_EQ(rgb(screen_page(), 50, 70), 0xFF0000u);
}

TEST_F(compositor, RepaintedCellsGoToThePresentationTiles) {
    set_presentation_scale(1280, 960, 1280, 960, 2.0, 2.0);  // a scaled presentation keeps tile flags
    page& box = solid(10, 10, 0x00FF00);
    sprite* s = sprite_new(box.id, 0, 0, 10, 10, screen);
    s->x = s->y = 0;
    presentation.screen_tile_flags = {};
    page_invalidate_id(screen, {5, 5, 10, 10});
    frame_at(2000);
    EXPECT_EQ(presentation.screen_tile_flags[0][0], 1);
    EXPECT_EQ(presentation.screen_tile_flags[8][15], 0);
    EXPECT_EQ(rgb(screen_page(), 9, 9), 0x00FF00u);
}

TEST_F(compositor, TheBlitFollowsTheDrawModeAndTheAlfapages) {
    struct {
        const char* what;
        int32_t draw_mode;
        int src_alfa;   // -1: none
        int dest_alfa;  // -1: none
        int32_t level;
        uint32_t colour;
        int dest_alfa_after;
    } cases[] = {
        {"copy", 0, -1, -1, 0, 0x404040, -1},
        {"constant blend", 0, -1, -1, 128, 0x606060, -1},
        {"additive", 1, -1, -1, 0, 0xC0C0C0, -1},
        {"multiply", 3, -1, -1, 0, 0x202020, -1},
        {"lighten", 4, -1, -1, 0, 0x808080, -1},
        {"through a clear alfapage", 0, 255, -1, 0, 0x808080, -1},
        {"through an opaque alfapage", 0, 0, -1, 0, 0x404040, -1},
        {"onto an alfapage", 0, -1, 200, 0, 0x404040, 0},
        {"blended onto an alfapage", 0, -1, 200, 128, 0x606060, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page& src = solid(4, 4, 0x404040);
        page& dest = solid(4, 4, 0x808080);
        src.draw_mode = c.draw_mode;
        if (c.src_alfa >= 0) {
            page* a = page_create8(4, 4, 0);
            fill_bytes(*a, uint8_t(c.src_alfa));
            page_find(src.id)->alfapage = a->id;
        }
        page* dest_alfa = nullptr;
        if (c.dest_alfa >= 0) {
            dest_alfa = page_create8(4, 4, 0);
            fill_bytes(*dest_alfa, uint8_t(c.dest_alfa));
            page_find(dest.id)->alfapage = dest_alfa->id;
        }
        sprite_blit(*page_find(src.id), {0, 0, 2, 2}, *page_find(dest.id), {1, 1, 2, 2}, c.level);
        EXPECT_EQ(rgb(*page_find(dest.id), 1, 1), c.colour);
        EXPECT_EQ(rgb(*page_find(dest.id), 0, 0), 0x808080u);
        if (dest_alfa) {
            EXPECT_EQ(page_row(*dest_alfa, 2)[2], c.dest_alfa_after);
            EXPECT_EQ(page_row(*dest_alfa, 0)[0], c.dest_alfa);
        }
    }
}

TEST_F(compositor, TheUpdateLockFreezesInvalidationDrawingAndTheGate) {
    page& box = solid(10, 10, 0x00FF00);
    sprite* s = sprite_new(box.id, 0, 0, 10, 10, screen);
    s->x = s->y = 0;
    sprite_update_lock_add(1);
    sprite_update_lock_add(1);
    page_invalidate_id(screen, {0, 0, 640, 480});
    EXPECT_EQ(flagged(*dirty_tile_grid_find(screen)), 0);
    EXPECT_EQ(frame_rate_gate(1), 0);
    EXPECT_TRUE(main_loop_hooks.sprite_update_locked());
    sprite_update_lock_add(-1);
    EXPECT_EQ(sprite_update_lock_get(), 1);
    // Animations still run while locked; nothing is drawn or remembered.
    s->move_state = 1;
    s->move_from_x = s->move_from_y = 0;
    s->move_dx = 20;
    frame_at(2000);
    EXPECT_EQ(s->x, 20);
    EXPECT_EQ(rgb(screen_page(), 20, 0), 0u);
    sprite_update_lock_add(-1);
    sprite_update_lock_add(-1);  // an unlock too many does not lock
    EXPECT_EQ(sprite_update_lock_get(), 0);
    frame_at(2010);
    EXPECT_EQ(rgb(screen_page(), 20, 0), 0u);
    page_invalidate_id(screen, {0, 0, 640, 480});
    frame_at(2020);
    EXPECT_EQ(rgb(screen_page(), 20, 0), 0x00FF00u);
}

class frame_gate : public compositor {
protected:
    void settings(std::string_view text) {
        vfs_set_base_folder(game.path());
        game.write("brivel.env", text);
        env_clear();
        env_load("brivel.env");
        sprite_state_clear();  // the gate reads MAX_FPS once
    }
    void TearDown() override {
        compositor::TearDown();
        vfs_clear();
    }
    temp_folder game;
};

TEST_F(frame_gate, AFrameIsDueOncePerIntervalOfTheCappedRate) {
    struct {
        const char* env;
        uint32_t interval;
    } cases[] = {
        {"", 12},  // the default of 1000 is capped at 80
        {"MAX_FPS\t60\n", 16},
        {"MAX_FPS\t200\n", 12},
        {"MAX_FPS\t0\n", 1000},
        {"MAX_FPS\t-3\n", 1000},
        {"MAX_FPS\t1\n", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        settings(c.env);
        EXPECT_EQ(frame_rate_gate(0), 1);
        headless_advance(c.interval - 1);
        EXPECT_EQ(frame_rate_gate(0), 0);
        EXPECT_EQ(frame_rate_gate(1), 1);  // forced
        headless_advance(c.interval - 1);
        EXPECT_EQ(frame_rate_gate(0), 0);
        headless_advance(1);
        EXPECT_EQ(frame_rate_gate(0), 1);
    }
}

TEST_F(frame_gate, TheResetRestampsTheGateOnlyOnTheAcceleratedPath) {
    for (int d3d : {0, 1}) {
        SCOPED_TRACE(d3d);
        settings(d3d ? "USEDIRECT3D\t1\n" : "");
        EXPECT_EQ(frame_rate_gate(0), 1);
        headless_advance(10);
        frame_rate_reset();
        headless_advance(2);
        EXPECT_EQ(frame_rate_gate(0), d3d ? 0 : 1);
    }
}

TEST_F(compositor, GridsLiveWhileTheyHaveUsersOrKeep) {
    page& a = solid(10, 10, 0);
    page& off = solid(100, 100, 0);
    sprite* s1 = sprite_new(a.id, 0, 0, 10, 10, off.id);
    sprite_new(a.id, 0, 0, 10, 10, off.id);
    ASSERT_NE(dirty_tile_grid_find(off.id), nullptr);
    EXPECT_EQ(dirty_tile_grid_find(off.id)->users, 2);
    sprite_free(s1);
    EXPECT_EQ(dirty_tile_grid_find(off.id)->users, 1);
    sprite_free(sprite_list_head());
    EXPECT_EQ(dirty_tile_grid_count(), 1);
    frame_at(2000);
    EXPECT_EQ(dirty_tile_grid_find(off.id), nullptr);  // freed at the end of the frame

    // The screen grid made by a reset carries the run cycle's hold until it is released.
    sprite_reset_all();
    dirty_tile_grid* g = dirty_tile_grid_find(screen);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->users, 1);
    frame_at(2010);
    ASSERT_NE(dirty_tile_grid_find(screen), nullptr);
    dirty_tile_grid_release_screen_hold();
    frame_at(2020);
    EXPECT_EQ(dirty_tile_grid_find(screen), nullptr);
}

TEST_F(compositor, AResetParksKeptSpritesAndFreesTheRest) {
    page& kept_page = solid(10, 10, 0x123456);
    kept_page.keep = 1;
    sprite* kept = sprite_new(kept_page.id, 0, 0, 10, 10, screen);
    kept->transform = 1;
    kept->x = kept->y = 50;
    frame_at(2000);  // renders its transformed image
    ASSERT_NE(page_find(kept->render_page), nullptr);
    const uint32_t old_render = kept->render_page;
    sprite_keep_all();
    const uint32_t kept_id = kept->id;

    page& loose = solid(10, 10, 0);
    const uint32_t loose_page = loose.id;
    sprite* gone = sprite_new(loose.id, 0, 0, 10, 10, screen);
    const uint32_t gone_id = gone->id;
    kept->move_state = kept->cel.state = kept->alfa.state = kept->rot_state = kept->xs.state = 1;
    kept->push_count = -2;
    sprite_update_lock_add(1);

    sprite_reset_all();
    sprite* k = sprite_find(kept_id);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(sprite_find(gone_id), nullptr);
    EXPECT_EQ(page_find(loose_page), nullptr);
    EXPECT_NE(page_find(kept_page.id), nullptr);
    EXPECT_EQ(k->x, sprite_parked);
    EXPECT_EQ(k->move_state + k->cel.state + k->alfa.state + k->rot_state + k->xs.state, 0);
    EXPECT_EQ(k->push_count, 0);
    EXPECT_EQ(k->render_page, 0u);
    EXPECT_EQ(page_find(old_render), nullptr);
    EXPECT_EQ(k->render_x, sprite_parked - k->render_w / 2);
    EXPECT_EQ(sprite_update_lock_get(), 0);
    EXPECT_EQ(sprite_count(), 1);
}

TEST_F(compositor, ANewFrontPageTakesTheScreenSpritesAndIsRedrawnWhole) {
    page& src = solid(10, 10, 0x00FF00);
    page& off = solid(100, 100, 0);
    sprite* on_screen = sprite_new(src.id, 0, 0, 10, 10, screen);
    sprite* on_off = sprite_new(src.id, 0, 0, 10, 10, off.id);
    page& next = *page_create32_clear(800, 600, 1);
    client_size_set(800, 600);
    page_free(page_find(screen), 1);
    sprite_front_page_change(screen, next.id);
    EXPECT_EQ(on_screen->dest_page, next.id);
    EXPECT_EQ(on_off->dest_page, off.id);
    dirty_tile_grid* g = dirty_tile_grid_find(next.id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->cols, 16);
    EXPECT_EQ(g->rows, 9);
    EXPECT_EQ(flagged(*g), 16 * 9);
    EXPECT_EQ(g->users, 1);
    EXPECT_NE(dirty_tile_grid_find(off.id), nullptr);
    EXPECT_EQ(dirty_tile_grid_find(screen), nullptr);
}

TEST_F(compositor, APageASpriteShowsOrDrawsOnIsNotFreed) {
    page& src = solid(10, 10, 0);
    page& alfa = *page_create8(10, 10, 0);
    src.alfapage = alfa.id;
    page& dest = solid(100, 100, 0);
    sprite* s = sprite_new(src.id, 0, 0, 10, 10, dest.id);
    EXPECT_EQ(page_used_by_sprite(src.id), 1);
    EXPECT_EQ(page_used_by_sprite(dest.id), 0);
    for (uint32_t id : {src.id, alfa.id, dest.id}) {
        EXPECT_EQ(page_free(page_find(id), 0), 1) << id;
        EXPECT_NE(page_find(id), nullptr) << id;
    }
    sprite_free(s);
    for (uint32_t id : {src.id, alfa.id, dest.id}) EXPECT_EQ(page_free(page_find(id), 0), 0) << id;
}

// The render area of a transformed 100 x 100 sprite: a square of n x 100 about its centre, confined
// to the client area of 640 x 480.
TEST_F(compositor, ATransformedSpriteRendersIntoItsAreaWithinTheClient) {
    struct {
        int32_t x, y;
        float scale;
        int32_t render_x, render_y, render_w, render_h;
    } cases[] = {
        {320, 240, 1.0f, 220, 140, 200, 200},  {50, 240, 1.0f, 0, 140, 200, 200},
        {600, 450, 1.0f, 500, 350, 140, 130},  {800, 240, 1.0f, 0, 0, 0, 0},  // beyond the right edge: nothing
        {320, 240, 2.0f, 170, 90, 300, 300},   {320, 240, 0.0f, 270, 190, 100, 100},
        {320, 240, -1.0f, 220, 140, 200, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " scale " << c.scale);
        sprite_state_clear();
        page& src = solid(100, 100, 0x00FF00);
        sprite* s = sprite_new(src.id, 0, 0, 100, 100, screen);
        s->transform = 1;
        s->x = c.x;
        s->y = c.y;
        s->xs.scale = s->ys.scale = c.scale;
        frame_at(2000);
        EXPECT_EQ(s->render_w, c.render_w);
        EXPECT_EQ(s->render_h, c.render_h);
        if (c.render_w > 0) {
            EXPECT_EQ(s->render_x, c.render_x);
            EXPECT_EQ(s->render_y, c.render_y);
            page* r = page_find(s->render_page);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->width, c.render_w);
            EXPECT_EQ(r->height, c.render_h);
        }
        EXPECT_EQ(s->render_stamp, 2000);
    }
}

TEST_F(compositor, ATransformedSpriteShowsItsTurnedImageAndKeepsNoOldOne) {
    // Left half red, right half blue, without an alfapage: its whole render area is drawn.
    page& src = solid(40, 20, 0xFF0000);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) page_row(src, y)[4 * x + 2] = 0, page_row(src, y)[4 * x] = 0xFF;
    page& background = solid(640, 480, 0x333333);
    sprite* bg = sprite_new(background.id, 0, 0, 640, 480, screen);
    bg->x = bg->y = 0;
    sprite* s = sprite_new(src.id, 0, 0, 40, 20, screen);
    s->transform = 1;
    s->x = 320;
    s->y = 240;
    page_invalidate_id(screen, {0, 0, 640, 480});
    frame_at(2000);
    EXPECT_EQ(s->render_x, 270);
    EXPECT_EQ(rgb(screen_page(), 305, 240), 0xFF0000u);
    EXPECT_EQ(rgb(screen_page(), 335, 240), 0x0000FFu);
    EXPECT_EQ(rgb(screen_page(), 290, 240), 0x000000u);
    EXPECT_EQ(rgb(screen_page(), 260, 240), 0x333333u);
    s->angle = 180.0f;
    s->render_stamp = 0;
    frame_at(2010);
    EXPECT_EQ(rgb(screen_page(), 305, 240), 0x0000FFu);
    EXPECT_EQ(rgb(screen_page(), 335, 240), 0xFF0000u);
    // Turned a quarter, the image covers x 310 ... 329 only; the reused render page was cleared, so
    // nothing of the earlier image stays beside it.
    s->angle = 90.0f;
    s->render_stamp = 0;
    frame_at(2020);
    EXPECT_EQ(rgb(screen_page(), 302, 240), 0x000000u);
    EXPECT_EQ(rgb(screen_page(), 338, 240), 0x000000u);
    EXPECT_NE(rgb(screen_page(), 320, 225), 0x000000u);
}

}  // namespace
}  // namespace sprite_test
