// Sprites and the frame compositor.
//
// A sprite shows a rectangle of a source page at a position on a destination page (by default the
// screen page). For every page that sprites draw on, a dirty_tile_grid records which cells must be
// redrawn. Any change to a page flags the touched rectangle through page_invalidate, which also
// flags, through every sprite showing that page, the matching rectangle of the sprite's destination,
// and so on down the chain. Once per due frame sprite_render_frame advances every sprite's animations
// and redraws only the flagged cells, bottom sprite first, off-screen pages before the screen page,
// and hands every redrawn cell to the presentation.
//
// The sprite list runs from the head (on top, drawn last) to the tail; a new sprite goes to the head.
// Sprites and pages share one id space (object_id.h); a handle is checked by sprite_find before every
// use, and a sprite* is never kept across a call that may create or free sprites. A sprite refers to
// its pages by id, so a page that is gone is simply not drawn.
//
// A nesting update lock freezes invalidation and drawing while a script rebuilds a scene; what
// changed meanwhile is not remembered, and the script invalidates it after unlocking.
//
// Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/page/page.h"

// Where a new sprite waits until it is first moved: outside every page.
constexpr int32_t sprite_parked = 100000;

// Key frames. A negative ms ends the animation on that entry's value.
struct cel_entry {
    int32_t frame;  // cel number, row by row across the source page; -2: the rectangle at creation
    int32_t ms;     // how long the cel shows
};
struct alfa_entry {
    int32_t level;  // transparency 0 ... 255
    int32_t ms;     // time to reach it from the previous level
};
struct scale_entry {
    float scale;
    int32_t ms;  // time to reach it from the previous scale, with the easing bits
};

// The walk state of a key-frame list: state 0 stopped, 1 first pass, 2 repeating (wrapped at least
// once). A new list starts at index -1 with a segment duration of 0, so the first step enters entry 0.
struct cel_animation {
    int32_t state, seg_start, seg_duration, index, count;
    std::array<cel_entry, 65> entries;
};
constexpr int32_t cel_capacity = 64;

struct alfa_animation {
    int32_t state, seg_start, seg_duration, index, from, count;
    std::array<alfa_entry, 32> entries;
};
constexpr int32_t alfa_capacity = 31;

struct scale_animation {
    int32_t state;
    float scale;  // the current scale (1.0 at creation)
    int32_t seg_start, seg_duration, index;
    float from;
    int32_t count;
    uint32_t seg_flags;  // easing bits of the current segment
    std::array<scale_entry, 32> entries;
};
constexpr int32_t scale_capacity = 31;

struct sprite {
    uint32_t id;
    uint32_t src_page;                   // the page shown
    int32_t src_x, src_y, src_w, src_h;  // the source rectangle (the current cel); w, h >= 1
    uint32_t dest_page;                  // the page drawn on; never owned
    // Position on dest_page: the source rectangle's top-left; for a transformed sprite its centre.
    int32_t x, y;
    int32_t auto_release;  // 1: releasing the sprite also frees src_page and its alfapage
    int32_t cel_origin_x, cel_origin_y;
    int32_t transparency;  // 0 opaque ... 254; 255 not drawn at all
    uint32_t group;        // group identity for the priority built-ins; a new sprite is its own group
    int32_t push_count;    // 0 shown; each push -1, each pop +1 up to 0
    int32_t touched;       // this frame's update has already invalidated the sprite

    // Timed move: state 0 none, 1 moving, 2 finished.
    int32_t move_state;
    uint32_t move_flags;  // easing bits
    int32_t move_start, move_duration, move_from_x, move_from_y, move_dx, move_dy;

    cel_animation cel;
    int32_t catch_up;  // set by every built-in that defines or sets a cel, transparency or scale list
    alfa_animation alfa;

    // Cross-fading cels: smooth_page holds the current cel blended with the next one.
    int32_t smooth;
    int32_t smooth_last;  // frame time of the last refresh
    int32_t smooth_cel_changed;
    int32_t next_cel_x, next_cel_y;
    uint32_t smooth_page;  // owned; 32-bit, src_w x src_h, with an 8-bit alfapage when src_page has one

    // Rotated and scaled drawing through render_page (owned).
    int32_t transform;
    uint32_t render_page;
    int32_t render_stamp;  // frame time of the last rendering; 0: render again
    int32_t render_w, render_h;
    int32_t render_x, render_y;  // where render_page's top-left lies on dest_page
    int32_t rot_state;           // 0 none, 1 timed turn, 2 continuous turn
    float angle, rot_from, rot_to;
    int32_t rot_start, rot_duration;
    scale_animation xs, ys;

    int32_t keep;  // 1: survives script resets
    sprite* prev;  // towards the head (above)
    sprite* next;  // towards the tail (below)
};

struct dirty_tile_grid {
    uint32_t page;  // the page whose cells these are
    int32_t users;  // sprites drawing on the page, plus the run cycle's hold on the screen grid
    int32_t any_dirty;
    int32_t cols, rows;
    std::vector<uint8_t> cells;  // rows x cols, row-major; 1 = redraw
    int32_t keep;
};

// --- Cell geometry: cells are cw x ch pixels, the client size over 16 and over 9 rounded up (at
// least 1 x 1), read at each use. A page of the client size has 16 x 9 cells.
int32_t dirty_tile_cell_width();
int32_t dirty_tile_cell_height();

// --- The sprite list.

// A new sprite at the head, parked at 100000, 100000, scales 1.0, its own group; its destination's
// grid gains a user (or a grid is made for it with 1 user). w and h are taken as at least 1.
sprite* sprite_new(uint32_t src_page, int32_t src_x, int32_t src_y, int32_t src_w, int32_t src_h, uint32_t dest_page);
// A kept sprite stays. Otherwise it leaves the list, its grid loses a user, and its render and smooth
// pages (with their alfapages) are freed.
void sprite_free(sprite* s);
// The live sprite with this id, or nullptr.
sprite* sprite_find(uint32_t handle);
// 0 when the value is a live sprite, else 1.
int sprite_handle_invalid(uint32_t handle);
// 1 when some sprite shows the page.
int page_used_by_sprite(uint32_t page);
// 1 when a sprite shows the page, draws on it or owns it (directly or as an alfapage of one of
// those): page_free without force keeps such a page.
int page_in_sprite_use(const page& p);
sprite* sprite_list_head();
sprite* sprite_list_tail();
int sprite_count();

// Moves a sprite within the list: just above ref (towards the head; nullptr: at the head), or just
// below ref (nullptr: at the tail). ref must not be s.
void sprite_place_above(sprite* s, sprite* ref);
void sprite_place_below(sprite* s, sprite* ref);

// Invalidates what the sprite covers: a plain sprite its source rect on src_page (which reaches the
// destination at its position), a transformed one its render_page whole.
void sprite_invalidate_area(const sprite& s);

// --- Grids.
dirty_tile_grid* dirty_tile_grid_create(uint32_t page, int32_t users);
// The grid of the current screen page, appended at the tail of the grid list; nullptr without a
// screen page.
dirty_tile_grid* dirty_tile_grid_create_screen(int32_t users);
dirty_tile_grid* dirty_tile_grid_find(uint32_t page);
// Sets any_dirty and every cell the rect touches.
void dirty_tile_grid_flag_rect(dirty_tile_grid& grid, const page_rect& rect);
// Redraws the flagged cells and hands each one to the presentation.
void dirty_tile_grid_repaint(dirty_tile_grid& grid);
int dirty_tile_grid_count();
// The run cycle's hold on the screen grid: after each run of the main loop, the screen page's grid
// loses a user unless it is kept.
void dirty_tile_grid_release_screen_hold();

// --- The compositor.

// Flags a changed rect of a page and, through the sprites showing it, of the pages further down
// the chain. Nothing while the update lock is held or for nullptr. A chain that leads back to a page
// already on it stops there.
void page_invalidate(const page* p, const page_rect& rect);
// The same by page id (0: nothing).
void page_invalidate_id(uint32_t page, const page_rect& rect);

// Advances the sprite's animations on the frame time and renders a transformed sprite again when it
// changed.
void sprite_update(sprite& s);
// One frame: updates and repaints the off-screen pages, then the screen page's sprites and grids;
// frees grids without users or keep.
void sprite_render_frame();
// Whether a frame is due now (multimedia timer, capped at MAX_FPS, read once); 0 while locked.
int frame_rate_gate(int force);
// With USEDIRECT3D set the gate's last frame becomes now; otherwise nothing.
void frame_rate_reset();

// Draws src_rect of src at dest_rect's position by src's draw mode at a transparency level, keeping
// dest's alfapage in step.
void sprite_blit(const page& src, page_rect src_rect, page& dest, page_rect dest_rect, int32_t level);

// The script reset: stops every animation, parks and frees every sprite that is not kept, frees grids
// without users or keep, makes the screen grid (with the run cycle's hold) when there is none, frees
// the pages that are not kept and clears the lock.
void sprite_reset_all();
// Keeps every sprite, its cross-fade buffer and every grid (after "$init@GLOBAL").
void sprite_keep_all();
// A new screen page replaced the old one: the old page's sprites and grid move to the new page, and
// the grid is flagged whole.
void sprite_front_page_change(uint32_t old_page, uint32_t new_page);

// The update lock's nesting count.
int sprite_update_lock_get();
void sprite_update_lock_add(int delta);


// Frees every sprite and grid regardless of keep, clears the lock and the frame gate (tests).
void sprite_state_clear();
