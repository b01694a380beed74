// Sprites and the frame compositor: the sprite list, the dirty-tile grids, invalidation, the frame
// render, the frame-rate gate and the reset and keep rules.
#include "graphics/sprite/sprite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <memory>

#include "core/config/settings.h"
#include "core/vm/main_loop.h"
#include "graphics/page/object_id.h"
#include "graphics/page/page_ops.h"
#include "graphics/page/page_scale.h"
#include "graphics/sprite/sprite_animation.h"
#include "graphics/sprite/sprite_internal.h"
#include "platform/os_clock.h"

namespace {

// The most pages one chain of invalidation passes through (a page shown through a sprite showing a
// page shown through a sprite ...); beyond it, and at a page already on the chain, it stops.
constexpr int max_chain = 64;
// The rect that stands for a whole destination page.
constexpr page_rect whole_page{0, 0, 9999, 9999};

// Every live sprite by id, and the drawing order through the records' prev and next links.
std::map<uint32_t, std::unique_ptr<sprite>> sprite_table;
// Both ends are null when the list is empty. Repaints walk from the tail to the head, so the head
// is drawn last.
sprite* list_head = nullptr;  // on top
sprite* list_tail = nullptr;

// Grids of ordinary pages at the front, the screen page's grid at the back.
std::list<dirty_tile_grid> grid_list;

// A count, not a flag. While it is above zero, invalidations are dropped rather than queued, grids
// are not repainted and the frame gate stays shut, but sprite animation still advances.
int update_lock = 0;

// The frame-rate gate: multimedia-timer time of the last frame, and MAX_FPS once read (0: not yet).
uint32_t gate_last = 0;
int gate_fps = 0;

// The sprite must be on the list: one with two null links is taken for the only entry, and both
// list ends become null.
void unlink(sprite* s) {
    if (s->prev)
        s->prev->next = s->next;
    else
        list_head = s->next;
    if (s->next)
        s->next->prev = s->prev;
    else
        list_tail = s->prev;
    s->prev = s->next = nullptr;
}

// A null ref puts s on top of the whole list. Otherwise ref must be linked already; s must not be,
// since its old neighbours are not repaired here.
void link_above(sprite* s, sprite* ref) {
    if (!ref) {
        s->prev = nullptr;
        s->next = list_head;
        if (list_head)
            list_head->prev = s;
        else
            list_tail = s;
        list_head = s;
        return;
    }
    s->next = ref;
    s->prev = ref->prev;
    if (ref->prev)
        ref->prev->next = s;
    else
        list_head = s;
    ref->prev = s;
}

void link_below(sprite* s, sprite* ref) {
    if (!ref) {
        s->next = nullptr;
        s->prev = list_tail;
        if (list_tail)
            list_tail->next = s;
        else
            list_head = s;
        list_tail = s;
        return;
    }
    s->prev = ref;
    s->next = ref->next;
    if (ref->next)
        ref->next->prev = s;
    else
        list_tail = s;
    ref->next = s;
}

// Sizes a grid's cells for its page and the current cell geometry, all clear.
void size_cells(dirty_tile_grid& g) {
    const page* p = page_find(g.page);
    const int64_t cw = dirty_tile_cell_width(), ch = dirty_tile_cell_height();
    // Rounds up so that a partial last column gets a cell: a page 1000 wide with cells of 80 has
    // 13 columns, the last covering 40 pixels. A missing page gets an empty grid.
    g.cols = p ? int32_t((int64_t(p->width) + cw - 1) / cw) : 0;
    g.rows = p ? int32_t((int64_t(p->height) + ch - 1) / ch) : 0;
    g.cells.assign(size_t(g.cols) * size_t(g.rows), 0);
}

// Frees a page a sprite owned, with its alfapage. The sprite no longer refers to it.
void free_owned_page(uint32_t id, int force) {
    page* p = page_find(id);
    if (!p) return;
    // Read before page_free, after which p can no longer be used. The alfapage goes only when its
    // page was really freed.
    const uint32_t alfa = p->alfapage;
    if (page_free(p, force) == 0 && alfa) page_free(page_find(alfa), force);
}

// Every byte of a page's pixels := value.
void fill_page(page& p, uint8_t value) {
    const size_t row = size_t(p.width) * size_t(page_pixel_bytes(p));
    for (int32_t y = 0; y < p.height; ++y) std::memset(page_row(p, y), value, row);
}

page_rect offset(const page_rect& r, int32_t dx, int32_t dy) {
    return {wrap_add(r.x, dx), wrap_add(r.y, dy), r.w, r.h};
}

// Walks depth first from a changed page to the pages that show it, flagging each grid on the way.
// chain holds the path to the current page, not every page visited, so a page reached by two
// separate paths is handled for both.
void invalidate_chain(uint32_t id, const page_rect& rect, std::array<uint32_t, max_chain>& chain, int depth) {
    if (depth == max_chain) return;
    for (int i = 0; i < depth; ++i)
        if (chain[size_t(i)] == id) return;
    // Entries beyond depth may be left over from another branch; the test above reads only those
    // below it.
    chain[size_t(depth)] = id;

    if (dirty_tile_grid* g = dirty_tile_grid_find(id)) dirty_tile_grid_flag_rect(*g, rect);
    // Only an 8-bit page can be a sprite source's alfapage.
    const page* p = page_find(id);
    const bool may_be_alfapage = p && p->bits == 8;
    for (sprite* s = list_head; s; s = s->next) {
        if (s->dest_page == id) continue;
        bool shows = s->src_page == id;
        if (!shows && may_be_alfapage) {
            const page* src = page_find(s->src_page);
            shows = src && src->alfapage == id;
        }
        // An unrotated sprite only shifts the rect. A change at source x 10, with src_x 8 and the
        // sprite at x 100, lands at 102.
        if (!s->transform) {
            if (shows)
                invalidate_chain(s->dest_page, offset(rect, wrap_sub(s->x, s->src_x), wrap_sub(s->y, s->src_y)), chain,
                                 depth + 1);
        } else if (s->render_page == id) {
            invalidate_chain(s->dest_page, offset(rect, s->render_x, s->render_y), chain, depth + 1);
        } else if (shows) {
            // Where a source pixel lands after rotation and scaling is not worked out, so the
            // whole destination is flagged. Clearing render_stamp makes the next sprite_update
            // render the image again.
            invalidate_chain(s->dest_page, whole_page, chain, depth + 1);
            s->render_stamp = 0;
        }
    }
}

// What a sprite draws in a repaint: a source page and rect, and where the rect lands.
struct drawable {
    // Points into the page table for the length of one repaint; no page may be freed while
    // drawables are in use.
    const page* src;
    page_rect src_rect;
    int32_t x, y;
    int32_t level;
};

// Chooses in order: the rendered image, the bare source of a transformed sprite that has no render
// page, the cross-fade buffer, the plain source. Returns false when there is no page or nothing of
// the rect lies inside it.
bool drawable_of(const sprite& s, drawable& d) {
    d.level = s.transparency;
    const page* render = s.transform ? page_find(s.render_page) : nullptr;
    const page* smooth = !s.transform && s.smooth ? page_find(s.smooth_page) : nullptr;
    if (render) {
        d.src = render;
        d.src_rect = {0, 0, s.render_w, s.render_h};
        d.x = s.render_x;
        d.y = s.render_y;
    } else if (s.transform) {
        d.src = page_find(s.src_page);
        d.src_rect = {0, 0, s.src_w, s.src_h};
        d.x = wrap_sub(s.x, s.src_w / 2);
        // A transformed sprite's x and y are its centre, unlike the top-left corner of the others:
        // x 100 with a width of 50 starts at 75.
        d.y = wrap_sub(s.y, s.src_h / 2);
    } else if (smooth) {
        d.src = smooth;
        d.src_rect = {0, 0, s.src_w, s.src_h};
        d.x = s.x;
        d.y = s.y;
    } else {
        d.src = page_find(s.src_page);
        d.src_rect = {s.src_x, s.src_y, s.src_w, s.src_h};
        d.x = s.x;
        d.y = s.y;
    }
    // Clipping the source to its page; a source that starts at 0 keeps its place.
    return d.src && clip_rect(*d.src, d.src_rect) == 0;
}

// Draws the part of d that falls inside cell onto dest.
void draw_in_cell(const drawable& d, page& dest, const page_rect& cell) {
    // Intersects in 64 bits, since a position near the int limits plus a width would overflow. The
    // source start then moves by the amount cut off: an image at x 90 in a cell at 160 is read
    // from its column 70.
    const int64_t x0 = std::max<int64_t>(d.x, cell.x), y0 = std::max<int64_t>(d.y, cell.y);
    const int64_t x1 = std::min<int64_t>(int64_t(d.x) + d.src_rect.w, int64_t(cell.x) + cell.w);
    const int64_t y1 = std::min<int64_t>(int64_t(d.y) + d.src_rect.h, int64_t(cell.y) + cell.h);
    if (x1 <= x0 || y1 <= y0) return;
    const page_rect src{int32_t(d.src_rect.x + (x0 - d.x)), int32_t(d.src_rect.y + (y0 - d.y)), int32_t(x1 - x0),
                        int32_t(y1 - y0)};
    sprite_blit(*d.src, src, dest, {int32_t(x0), int32_t(y0), src.w, src.h}, d.level);
}

// Renders a transformed sprite's rotated and scaled image into its render_page.
void render_transformed(sprite& s, int32_t now) {
    // Must come before the render position and size change: the chain uses the old ones to flag
    // where the previous image was.
    if (page_find(s.render_page)) page_invalidate_id(s.render_page, {0, 0, s.render_w, s.render_h});
    s.render_stamp = now;

    // The render area: a square of side n x 100 centred on (x, y) that holds the image at any angle.
    const double d = std::sqrt(double(s.src_w / 2) * double(s.src_w / 2) + double(s.src_h / 2) * double(s.src_h / 2));
    // d is half the source diagonal, so the area does not depend on the angle. A 200 x 100 source
    // at scale 1 has d = 111.8, a = 112 and n = 162 / 50 = 3: a square of 300, reaching 150 from
    // the centre. Going in steps of 100 lets small scale changes reuse the render page.
    const int64_t a = int64_t(saturating_trunc(std::fabs(double(s.xs.scale)) * d)) + 1;
    const int64_t b = int64_t(saturating_trunc(std::fabs(double(s.ys.scale)) * d)) + 1;
    const int64_t n = (std::max(a, b) + 50) / 50;
    const int64_t side = n * 100, left = int64_t(s.x) - n * 50, top = int64_t(s.y) - n * 50;
    const int64_t client_w = env_client_width(), client_h = env_client_height();
    int64_t target_x = 0, target_y = 0, render_x = left, render_y = top;
    // An area starting left of the client is stored from column 0, and the image is drawn shifted
    // instead: left -40 gives render_x 0 and target_x -40. The top is treated alike.
    if (left < 0) {
        target_x = left;
        render_x = 0;
    }
    if (top < 0) {
        target_y = top;
        render_y = 0;
    }
    int64_t render_w = side, render_h = side;
    // Cuts the far side at the client edge: render_x 1200 and a side of 300 in a client 1280 wide
    // leave 80.
    if (render_x + render_w >= client_w) render_w = client_w - render_x;
    if (render_y + render_h >= client_h) render_h = client_h - render_y;
    // Transformed sprites are confined to the client-sized area of their destination; an image so
    // large that its area leaves the int range is not drawn either.
    const bool fits = target_x >= INT32_MIN && target_y >= INT32_MIN && side <= INT32_MAX;
    if (!fits || render_w <= 0 || render_h <= 0 || render_x > client_w || render_y > client_h) {
        s.render_w = s.render_h = 0;
        return;
    }
    s.render_x = int32_t(render_x);
    s.render_y = int32_t(render_y);
    s.render_w = int32_t(render_w);
    s.render_h = int32_t(render_h);

    const page* src = page_find(s.src_page);
    if (!src) {
        s.render_w = s.render_h = 0;
        return;
    }
    const bool eight = src->bits == 8, with_alfa = page_alfapage(*src) != nullptr;

    // A page of the same size and kind is reused, cleared; any other goes with its alfapage.
    page* render = page_find(s.render_page);
    if (render && (render->width != s.render_w || render->height != s.render_h || (render->bits == 8) != eight ||
                   (page_alfapage(*render) != nullptr) != with_alfa)) {
        const uint32_t old = s.render_page;
        // The record lets go of the page first, so page_in_sprite_use no longer reports it for
        // this sprite and no stale id stays behind if creating the new page fails.
        s.render_page = 0;
        free_owned_page(old, 1);
        render = nullptr;
    }
    if (render) {
        fill_page(*render, 0);
        // 255 is no effect, so the corners the rotated image does not reach stay invisible.
        if (page* alfa = page_alfapage(*render)) fill_page(*alfa, 255);
    } else {
        render = eight ? page_create8_clear(s.render_w, s.render_h, 0) : page_create32_clear(s.render_w, s.render_h, 0);
        // Without a render page, drawable_of falls back to showing the source unrotated.
        if (!render) return;
        s.render_page = render->id;
        if (eight) render->palette = page_find(s.src_page)->palette;
        if (with_alfa) {
            if (page* alfa = page_create8(s.render_w, s.render_h, 0)) {
                fill_page(*alfa, 255);
                render = page_find(s.render_page);
                render->alfapage = alfa->id;
                render->owns_alfapage = 1;
            }
        }
    }
    // Both pages are looked up again by id rather than trusting pointers obtained before other
    // pages were created.
    render = page_find(s.render_page);
    src = page_find(s.src_page);
    // sprite_blit goes by the mode of the page it is handed, which for this sprite is the render
    // page; it is copied at each render to follow changes of the source.
    render->draw_mode = src->draw_mode;

    // The full square, not the clipped part, so its centre stays on the sprite's (x, y) even when
    // the area is cut by the client edge.
    const page_rect target{int32_t(target_x), int32_t(target_y), int32_t(side), int32_t(side)};
    const page* smooth = s.smooth ? page_find(s.smooth_page) : nullptr;
    if (smooth)
        page_rotate_scale_copy(*smooth, {0, 0, s.src_w, s.src_h}, *render, target, s.angle, s.xs.scale, s.ys.scale);
    else
        page_rotate_scale_copy(*src, {s.src_x, s.src_y, s.src_w, s.src_h}, *render, target, s.angle, s.xs.scale,
                               s.ys.scale);
    page_invalidate_id(s.render_page, target);
}

void free_idle_grids() {
    grid_list.remove_if([](const dirty_tile_grid& g) { return g.users <= 0 && !g.keep; });
}

}  // namespace

// --- Cell geometry.

int32_t dirty_tile_cell_width() {
    // A sixteenth of the client width, rounded up: 1280 gives 80. The lower bound of 1 keeps the
    // divisions by it valid. Grids of all pages use this size, whatever the page's own.
    const int64_t cw = (int64_t(env_client_width()) + 15) / 16;
    return int32_t(std::clamp<int64_t>(cw, 1, INT32_MAX));
}

int32_t dirty_tile_cell_height() {
    const int64_t ch = (int64_t(env_client_height()) + 8) / 9;
    return int32_t(std::clamp<int64_t>(ch, 1, INT32_MAX));
}

// --- The sprite list.

sprite* sprite_new(uint32_t src_page, int32_t src_x, int32_t src_y, int32_t src_w, int32_t src_h, uint32_t dest_page) {
    // sprite_table owns the record; the list and callers hold plain pointers, which stay valid
    // until sprite_free erases it.
    auto record = std::make_unique<sprite>();
    sprite* s = record.get();
    s->id = graphics_next_id();
    s->src_page = src_page;
    s->src_x = s->cel_origin_x = src_x;
    s->src_y = s->cel_origin_y = src_y;
    s->src_w = std::max(src_w, 1);
    s->src_h = std::max(src_h, 1);
    s->dest_page = dest_page;
    s->x = s->y = s->move_from_x = s->move_from_y = sprite_parked;
    s->xs.scale = s->ys.scale = 1.0f;
    s->cel.seg_start = s->alfa.seg_start = get_frame_time();
    s->group = s->id;
    sprite_table.emplace(s->id, std::move(record));
    link_above(s, nullptr);
    // The grid counts the sprites drawn on its page: the first one creates it with a count of 1,
    // later ones add to it. Destination 0 gets no grid.
    if (dest_page) {
        if (dirty_tile_grid* g = dirty_tile_grid_find(dest_page))
            ++g->users;
        else
            dirty_tile_grid_create(dest_page, 1);
    }
    return s;
}

void sprite_free(sprite* s) {
    if (!s || s->keep) return;
    unlink(s);
    if (dirty_tile_grid* g = dirty_tile_grid_find(s->dest_page)) g->users = std::max(g->users - 1, 0);
    // The ids are saved because erasing destroys the record. The pages go last, when neither the
    // table nor the list refers to them through this sprite.
    const uint32_t render = s->render_page, smooth = s->smooth_page;
    sprite_table.erase(s->id);
    free_owned_page(render, 0);
    free_owned_page(smooth, 0);
}

sprite* sprite_find(uint32_t handle) {
    auto it = sprite_table.find(handle);
    return it == sprite_table.end() ? nullptr : it->second.get();
}

int sprite_handle_invalid(uint32_t handle) { return sprite_find(handle) ? 0 : 1; }

// Counts source pages only; page_in_sprite_use also looks at destinations, render pages,
// cross-fade buffers and their alfapages.
int page_used_by_sprite(uint32_t page) {
    if (!page) return 0;
    for (const sprite* s = list_head; s; s = s->next)
        if (s->src_page == page) return 1;
    return 0;
}

int page_in_sprite_use(const page& p) {
    const uint32_t id = p.id;
    for (const sprite* s = list_head; s; s = s->next)
        if (s->src_page == id || s->dest_page == id || s->render_page == id || s->smooth_page == id) return 1;
    if (p.bits != 8) return 0;
    for (const sprite* s = list_head; s; s = s->next)
        for (uint32_t owner : {s->src_page, s->dest_page, s->render_page, s->smooth_page}) {
            const page* q = page_find(owner);
            if (q && q->alfapage == id) return 1;
        }
    return 0;
}

sprite* sprite_list_head() { return list_head; }
sprite* sprite_list_tail() { return list_tail; }
int sprite_count() { return int(sprite_table.size()); }

// ref must not be s itself, which would end up linked to itself. A null ref moves s to the top.
void sprite_place_above(sprite* s, sprite* ref) {
    unlink(s);
    link_above(s, ref);
}

void sprite_place_below(sprite* s, sprite* ref) {
    unlink(s);
    link_below(s, ref);
}

// Goes through the page the sprite shows, not its destination, so other sprites showing the same
// page are flagged as well.
void sprite_invalidate_area(const sprite& s) {
    if (s.transform)
        page_invalidate_id(s.render_page, {0, 0, s.render_w, s.render_h});
    else
        page_invalidate_id(s.src_page, {s.src_x, s.src_y, s.src_w, s.src_h});
}

// --- Grids.

dirty_tile_grid* dirty_tile_grid_create(uint32_t page, int32_t users) {
    dirty_tile_grid& g = grid_list.emplace_front();
    g.page = page;
    g.users = users;
    size_cells(g);
    // The list never moves its elements, so the pointer holds until this grid is removed.
    return &g;
}

dirty_tile_grid* dirty_tile_grid_create_screen(int32_t users) {
    const uint32_t screen = screen_page_id();
    if (!page_find(screen)) return nullptr;
    dirty_tile_grid& g = grid_list.emplace_back();
    g.page = screen;
    g.users = users;
    size_cells(g);
    return &g;
}

dirty_tile_grid* dirty_tile_grid_find(uint32_t page) {
    if (!page) return nullptr;
    for (dirty_tile_grid& g : grid_list)
        if (g.page == page) return &g;
    return nullptr;
}

void dirty_tile_grid_flag_rect(dirty_tile_grid& g, const page_rect& rect) {
    g.any_dirty = 1;
    const int64_t cw = dirty_tile_cell_width(), ch = dirty_tile_cell_height();
    // With cells of 80, x 100 and w 200 flag columns 1 to 299 / 80 = 3. Division cuts toward zero,
    // so a rect ending just left of the page can still flag column 0, which costs only a needless
    // repaint.
    const int64_t first_col = std::max<int64_t>(rect.x / cw, 0), first_row = std::max<int64_t>(rect.y / ch, 0);
    const int64_t last_col = std::min<int64_t>((int64_t(rect.x) + rect.w - 1) / cw, g.cols - 1);
    const int64_t last_row = std::min<int64_t>((int64_t(rect.y) + rect.h - 1) / ch, g.rows - 1);
    for (int64_t r = first_row; r <= last_row; ++r)
        for (int64_t c = first_col; c <= last_col; ++c) g.cells[size_t(r * g.cols + c)] = 1;
}

void dirty_tile_grid_repaint(dirty_tile_grid& g) {
    if (!g.any_dirty) return;
    // Lowered before drawing, so that a flag raised while the sprites are drawn still brings on
    // another pass.
    g.any_dirty = 0;
    page* dest = page_find(g.page);
    if (!dest) {
        std::fill(g.cells.begin(), g.cells.end(), 0);
        return;
    }
    // The sprites of this page, bottom first, resolved once for all cells.
    std::vector<drawable> items;
    bool reads_itself = false;
    for (const sprite* s = list_tail; s; s = s->prev) {
        // Sprites that are pushed or wholly transparent leave the page as it is and are skipped.
        if (s->dest_page != g.page || s->push_count != 0 || s->transparency == 255) continue;
        drawable d;
        if (!drawable_of(*s, d)) continue;
        items.push_back(d);
        reads_itself |=
            d.src->id == dest->id || d.src->alfapage == dest->id || (dest->alfapage && d.src->id == dest->alfapage);
    }
    // Every blend is a per-pixel function of the source and destination pixels, so a run of flagged
    // cells of one row is drawn as one rect, in longer rows and fewer pieces, with the same result as
    // cell by cell; a sprite that reads the page it draws on is drawn cell by cell.
    const int64_t cw = dirty_tile_cell_width(), ch = dirty_tile_cell_height();
    for (int32_t r = 0; r < g.rows; ++r) {
        uint8_t* row = g.cells.data() + size_t(r) * size_t(g.cols);
        for (int32_t j = 0; j < g.cols;) {
            if (!row[j]) {
                ++j;
                continue;
            }
            int32_t end = j + 1;
            if (!reads_itself)
                while (end < g.cols && row[end]) ++end;
            const int64_t x = j * cw, y = r * ch;
            // The last column and row may reach past the page: a cell of 80 at x 960 on a page
            // 1000 wide is cut to 40.
            const int64_t w = std::min<int64_t>((end - j) * cw, dest->width - x),
                          h = std::min<int64_t>(ch, dest->height - y);
            if (w > 0 && h > 0) {
                const page_rect run{int32_t(x), int32_t(y), int32_t(w), int32_t(h)};
                // Nothing clears the run first, so where the lowest sprite is partly transparent
                // or absent, the page's earlier contents show through.
                for (const drawable& d : items) draw_in_cell(d, *dest, run);
            }
            for (int32_t c = j; c < end; ++c) {
                row[c] = 0;
                const int64_t cx = c * cw, cell_w = std::min<int64_t>(cw, dest->width - cx);
                if (cell_w <= 0 || h <= 0) continue;
                const page_rect cell{int32_t(cx), int32_t(y), int32_t(cell_w), int32_t(h)};
                invalidate_screen_rect(&cell);
            }
            j = end;
        }
    }
}

int dirty_tile_grid_count() { return int(grid_list.size()); }

void dirty_tile_grid_release_screen_hold() {
    dirty_tile_grid* g = dirty_tile_grid_find(screen_page_id());
    // Gives back the one user that sprite_reset_all adds to the screen grid; once no sprite draws
    // there either, free_idle_grids can drop it.
    if (g && !g->keep && g->users > 0) --g->users;
}

// --- The compositor.

void page_invalidate(const page* p, const page_rect& rect) {
    if (p) page_invalidate_id(p->id, rect);
}

void page_invalidate_id(uint32_t page, const page_rect& rect) {
    if (update_lock || !page) return;
    // Left uninitialised, since only entries below the current depth are read; the whole recursion
    // shares this one array.
    std::array<uint32_t, max_chain> chain;
    invalidate_chain(page, rect, chain, 0);
}

void sprite_update(sprite& s) {
    const int32_t now = get_frame_time();
    s.touched = 0;
    sprite_move_step(s, now);
    sprite_cel_step(s, now);
    sprite_smooth_step(s, now);
    sprite_alfa_step(s, now);
    if (!s.transform) return;
    // Rotation and scale advance before the render so that the image uses this frame's values. A
    // hidden or pushed sprite keeps a render_stamp of 0 and is rendered once it shows again.
    sprite_rotation_step(s, now);
    sprite_scale_step(s, s.xs, false, now);
    sprite_scale_step(s, s.ys, true, now);
    if (s.render_stamp == 0 && s.transparency != 255 && s.push_count == 0) render_transformed(s, now);
}

void sprite_render_frame() {
    // Sprites on other pages go first and those pages are repainted before the screen, because
    // screen sprites may show them; the other way round the screen would be a frame behind.
    const uint32_t screen = screen_page_id();
    for (sprite* s = list_head; s; s = s->next)
        if (s->dest_page != screen) sprite_update(*s);
    if (!update_lock)
        for (dirty_tile_grid& g : grid_list)
            if (g.page != screen) dirty_tile_grid_repaint(g);
    for (sprite* s = list_head; s; s = s->next)
        if (s->dest_page == screen) sprite_update(*s);
    if (!update_lock)
        for (dirty_tile_grid& g : grid_list)
            if (g.page == screen) dirty_tile_grid_repaint(g);
    // Idle grids go after the repaints, so a page whose last sprite was just freed still has its
    // flagged cells handled.
    free_idle_grids();
}

// Returns 1 when a frame may be drawn and records its time, so each such answer uses up a slot.
// force skips the interval but not the update lock. MAX_FPS 60 gives 1000 / 60 = 16 ms between
// frames; the range 1 to 80 rules out a division by zero.
int frame_rate_gate(int force) {
    if (update_lock) return 0;
    if (gate_fps == 0) gate_fps = std::clamp(env_max_fps(), 1, 80);
    const uint32_t now = os_time_ms();
    if (!force && elapsed_since(int32_t(now), int32_t(gate_last)) < 1000 / gate_fps) return 0;
    gate_last = now;
    return 1;
}

void frame_rate_reset() {
    if (env_usedirect3d()) gate_last = os_time_ms();
}

void sprite_blit(const page& src, page_rect src_rect, page& dest, page_rect dest_rect, int32_t level) {
    switch (src.draw_mode) {
        case 1: page_add_blend(src, src_rect, dest, dest_rect, level); return;
        case 3: page_multiply_blend(src, src_rect, dest, dest_rect, level); return;
        case 4: page_lighten_blend(src, src_rect, dest, dest_rect, level); return;
        default: break;
    }
    if (page_alfapage(src)) {
        page_alpha_copy(src, src_rect, dest, dest_rect, level);
        return;
    }
    if (page* dest_alfa = page_alfapage(dest)) {
        // Clipped here because the fill and the alfapage blend go by the rect's width and height,
        // which the colour copies ignore.
        if (clip_copy_rects(src, src_rect, dest, dest_rect)) return;
        if (level <= 0) {
            page_copy(src, src_rect, dest, dest_rect);
            page_fill_rect(*dest_alfa, dest_rect, 0);
        } else {
            page_blend_copy(src, src_rect, dest, dest_rect, level);
            // The source counts as opaque, so the destination's transparency moves toward 0 in
            // step with the colours: level 128 turns 200 into 128 * 200 >> 8 = 100.
            page_blend_rect(*dest_alfa, dest_rect, 0, level);
        }
        return;
    }
    if (level <= 0)
        page_copy(src, src_rect, dest, dest_rect);
    else
        page_blend_copy(src, src_rect, dest, dest_rect, level);
}

// Kept sprites survive, but stopped, parked and without their render page; the others are freed
// along with their pages.
void sprite_reset_all() {
    for (sprite* s = list_head; s; s = s->next) {
        s->move_state = s->cel.state = s->alfa.state = s->rot_state = s->xs.state = s->ys.state = 0;
        s->push_count = 0;
        const uint32_t render = s->render_page;
        s->render_page = 0;
        free_owned_page(render, 1);
        s->x = s->y = sprite_parked;
        if (s->transform) {
            s->render_x = sprite_parked - s->render_w / 2;
            s->render_y = sprite_parked - s->render_h / 2;
        }
    }
    // sprite_free erases from sprite_table, which would break a loop over the table itself, so the
    // ids are collected first.
    std::vector<uint32_t> ids;
    for (const auto& [id, s] : sprite_table) ids.push_back(id);
    for (uint32_t id : ids) sprite_free(sprite_find(id));
    free_idle_grids();
    if (!dirty_tile_grid_find(screen_page_id())) dirty_tile_grid_create_screen(1);
    page_release_unkept();
    update_lock = 0;
}

void sprite_keep_all() {
    for (sprite* s = list_head; s; s = s->next) {
        s->keep = 1;
        // The cross-fade buffer stays with its sprite through every reset.
        if (page* buffer = page_find(s->smooth_page)) {
            buffer->keep = 1;
            if (page* alfa = page_find(buffer->alfapage)) alfa->keep = 1;
        }
    }
    for (dirty_tile_grid& g : grid_list) g.keep = 1;
}

void sprite_front_page_change(uint32_t old_page, uint32_t new_page) {
    for (sprite* s = list_head; s; s = s->next)
        if (s->dest_page == old_page) s->dest_page = new_page;
    auto old_grid =
        std::find_if(grid_list.begin(), grid_list.end(), [&](const dirty_tile_grid& g) { return g.page == old_page; });
    if (old_grid == grid_list.end()) return;
    // Leaves out the old grid itself, so a call with two equal ids does not merge the grid with
    // itself and erase it.
    auto other = std::find_if(grid_list.begin(), grid_list.end(),
                              [&](const dirty_tile_grid& g) { return g.page == new_page && &g != &*old_grid; });
    dirty_tile_grid* g = &*old_grid;
    if (other != grid_list.end()) {
        // The new page had a grid of its own: one grid carries both.
        other->users += old_grid->users;
        other->keep |= old_grid->keep;
        grid_list.erase(old_grid);
        g = &*other;
    }
    g->page = new_page;
    // The new page may differ in size, and it does not yet hold what the sprites drew on the old
    // one, so the cells are rebuilt and all flagged.
    size_cells(*g);
    std::fill(g->cells.begin(), g->cells.end(), 1);
    g->any_dirty = 1;
}

int sprite_update_lock_get() { return update_lock; }

// Stops at 0, so a surplus release does not cancel a later lock.
void sprite_update_lock_add(int delta) { update_lock = std::max(update_lock + delta, 0); }

void sprite_state_clear() {
    // sprite_free ignores kept sprites; without this the loop below would never empty the list.
    for (auto& [id, s] : sprite_table) s->keep = 0;
    while (list_head) sprite_free(list_head);
    grid_list.clear();
    update_lock = 0;
    gate_last = 0;
    // Makes the next frame_rate_gate read MAX_FPS again.
    gate_fps = 0;
}
