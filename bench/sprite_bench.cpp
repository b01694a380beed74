// The frame compositor per frame: sprite_render_frame over an opaque background and 10, 50 or 200
// alpha sprites of 128 x 128 at 640 x 480 and 1280 x 720, redrawn whole, against pixman compositing
// the same sprites onto the same page (the background copied, each sprite OVER through its mask);
// one small sprite moving over the 50-sprite scene, whose cost follows the cells it flags; and
// rotating and scaling sprites, rendered again every frame. Single-threaded on both sides.
//
// After the table: ours over pixman for every full redraw (below 1: ours is faster), and how many
// times cheaper the small moving sprite's frame is than the full redraw of its scene.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_pages.h"
#include "min_time_reporter.h"
#include "core/config/settings.h"
#include "core/vm/main_loop.h"
#include "graphics/display/screen_present.h"
#include "graphics/page/page.h"
#include "graphics/page/page_scale.h"
#include "graphics/sprite/sprite.h"
#include "platform/headless/headless_control.h"

namespace {

constexpr int32_t sprite_side = 128;

// Opaque disc, clear outside, a soft edge of 8 pixels: the transparency of a typical sprite.
void fill_disc(page& alfa) {
    const double c = alfa.width / 2.0, radius = c - 8;
    for (int32_t y = 0; y < alfa.height; ++y)
        for (int32_t x = 0; x < alfa.width; ++x) {
            const double edge = (std::hypot(x - c, y - c) - radius) / 8;
            page_row(alfa, y)[x] = uint8_t(edge <= 0 ? 0 : edge >= 1 ? 255 : edge * 255);
        }
}

// A screen page with a background sprite and n alpha sprites at fixed pseudo-random places; the
// sprite list, grids and pages are made afresh for each benchmark.
struct scene {
    int32_t w, h;
    uint32_t screen = 0, background = 0;
    std::vector<uint32_t> sources;  // 4 sprite pages, each with its disc alfapage
    std::vector<uint32_t> sprites;
    std::vector<std::pair<int32_t, int32_t>> places;

    scene(int32_t width, int32_t height, int n, bool transformed = false) : w(width), h(height) {
        sprite_state_clear();
        page_free_all();
        client_size_set(w, h);
        page* s = page_create32_clear(w, h, 1);
        screen = s->id;
        presentation.screen_page = screen;
        presentation.screen_w = presentation.present_w = w;
        presentation.screen_h = presentation.present_h = h;
        page* bg = page_create32(w, h, 1);
        fill_random(*bg, 1);
        background = bg->id;
        sprite* b = sprite_new(background, 0, 0, w, h, screen);
        b->x = b->y = 0;
        for (int i = 0; i < 4; ++i) {
            page* p = page_create32(sprite_side, sprite_side, 1);
            fill_random(*p, 10 + i);
            page* a = page_create8(sprite_side, sprite_side, 1);
            fill_disc(*a);
            page_find(p->id)->alfapage = a->id;
            sources.push_back(p->id);
        }
        std::mt19937 rng(7);
        for (int i = 0; i < n; ++i) {
            const int32_t x = int32_t(rng() % uint32_t(w - sprite_side)),
                          y = int32_t(rng() % uint32_t(h - sprite_side));
            sprite* sp = sprite_new(sources[size_t(i % 4)], 0, 0, sprite_side, sprite_side, screen);
            sp->transform = transformed ? 1 : 0;
            sp->x = transformed ? x + sprite_side / 2 : x;
            sp->y = transformed ? y + sprite_side / 2 : y;
            sprites.push_back(sp->id);
            places.push_back({x, y});
        }
        script_clock.frame_time = 1000;
        page_invalidate_id(screen, {0, 0, w, h});
        sprite_render_frame();
    }
    ~scene() {
        sprite_state_clear();
        page_free_all();
        presentation_reset();
    }
};

void set_pixels(benchmark::State& state, const scene& s) { state.counters["sprites"] = double(s.sprites.size()); }

void ours_full(benchmark::State& state, int32_t w, int32_t h, int n) {
    scene s(w, h, n);
    for (auto _ : state) {
        page_invalidate_id(s.screen, {0, 0, w, h});
        sprite_render_frame();
        benchmark::ClobberMemory();
    }
    set_pixels(state, s);
}

void pixman_full(benchmark::State& state, int32_t w, int32_t h, int n) {
    scene s(w, h, n);
    pixman_image_t* dest = wrap(*page_find(s.screen), PIXMAN_x8r8g8b8);
    pixman_image_t* bg = wrap(*page_find(s.background), PIXMAN_x8r8g8b8);
    std::vector<pixman_image_t*> images, masks;
    std::vector<std::vector<uint8_t>> mask_bytes;
    for (uint32_t id : s.sources) {
        page& p = *page_find(id);
        images.push_back(wrap(p, PIXMAN_x8r8g8b8));
        const page& alfa = *page_alfapage(p);
        std::vector<uint8_t>& bytes = mask_bytes.emplace_back(size_t(alfa.stride) * size_t(alfa.height));
        for (int32_t y = 0; y < alfa.height; ++y)
            for (int32_t x = 0; x < alfa.width; ++x)
                bytes[size_t(y * alfa.stride + x)] = uint8_t(255 - page_row(alfa, y)[x]);
        masks.push_back(pixman_image_create_bits(PIXMAN_a8, alfa.width, alfa.height,
                                                 reinterpret_cast<uint32_t*>(bytes.data()), alfa.stride));
    }
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, bg, nullptr, dest, 0, 0, 0, 0, 0, 0, w, h);
        for (size_t i = 0; i < s.places.size(); ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, images[i % 4], masks[i % 4], dest, 0, 0, 0, 0, s.places[i].first,
                                     s.places[i].second, sprite_side, sprite_side);
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* i : images) pixman_image_unref(i);
    for (pixman_image_t* m : masks) pixman_image_unref(m);
    pixman_image_unref(bg);
    pixman_image_unref(dest);
    set_pixels(state, s);
}

// A 32 x 32 sprite on top of the 50-sprite scene steps one pixel right and back each frame.
void ours_small_move(benchmark::State& state, int32_t w, int32_t h) {
    scene s(w, h, 50);
    page* p = page_create32(32, 32, 1);
    fill_random(*p, 99);
    sprite* mover = sprite_new(p->id, 0, 0, 32, 32, s.screen);
    mover->x = w / 2;
    mover->y = h / 2;
    const uint32_t id = mover->id;
    page_invalidate_id(s.screen, {0, 0, w, h});
    sprite_render_frame();
    int32_t step = 1;
    for (auto _ : state) {
        sprite* m = sprite_find(id);
        m->move_state = 1;
        m->move_duration = 0;
        m->move_from_x = m->x;
        m->move_from_y = m->y;
        m->move_dx = step;
        m->move_dy = 0;
        step = -step;
        sprite_render_frame();
        benchmark::ClobberMemory();
    }
    set_pixels(state, s);
}

// n transformed sprites turning continuously while their scales swing between 0.5 and 1.5: every
// frame renders each one again and redraws the cells of its old and new place.
void ours_transformed(benchmark::State& state, int32_t w, int32_t h, int n) {
    scene s(w, h, n, true);
    for (uint32_t id : s.sprites) {
        sprite& sp = *sprite_find(id);
        sp.rot_state = 2;
        sp.rot_from = 0;
        sp.rot_to = 360;
        sp.rot_duration = 2000;
        sp.rot_start = 1000;
        for (scale_animation* a : {&sp.xs, &sp.ys}) {
            a->entries[0] = {0.5f, 500};
            a->entries[1] = {1.5f, 500};
            a->count = 2;
            a->state = 1;
            a->index = -1;
            a->seg_duration = 0;
            a->seg_start = 1000;
            a->from = 1.0f;
        }
    }
    hq_force_workers(1);
    int32_t t = 1000;
    for (auto _ : state) {
        t += 16;
        script_clock.frame_time = t;
        sprite_render_frame();
        benchmark::ClobberMemory();
    }
    hq_force_workers(0);
    set_pixels(state, s);
}

// The full redraw against pixman, and the small sprite against the full redraw.
class ratio_reporter : public min_time_reporter {
public:
    double time(const std::string& name) const {
        auto it = times().find(name + "/real_time");
        return it == times().end() ? 0 : it->second;
    }
    void print_summary(const std::vector<std::string>& full) const {
        std::printf("\n%-24s %12s %12s %8s\n", "full redraw (us)", "ours", "pixman", "ratio");
        for (const std::string& f : full) {
            const double ours = time("full/ours/" + f), peer = time("full/pixman/" + f);
            if (ours > 0 && peer > 0) std::printf("%-24s %12.1f %12.1f %8.2f\n", f.c_str(), ours, peer, ours / peer);
        }
        std::printf("\n%-24s %12s %12s %8s\n", "small sprite (us)", "moving", "full", "cheaper");
        for (const char* size : {"640x480", "1280x720"}) {
            const double small = time(std::string("small_move/") + size),
                         whole = time(std::string("full/ours/") + size + "/50");
            if (small > 0 && whole > 0) std::printf("%-24s %12.1f %12.1f %7.1fx\n", size, small, whole, whole / small);
        }
    }
};

void add(const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    headless_install();
    using S = benchmark::State;
    struct size {
        int32_t w, h;
        const char* name;
    };
    std::vector<std::string> full;
    for (size sz : {size{640, 480, "640x480"}, size{1280, 720, "1280x720"}}) {
        for (int n : {10, 50, 200}) {
            const std::string variant = std::string(sz.name) + "/" + std::to_string(n);
            full.push_back(variant);
            add("full/ours/" + variant, [=](S& s) { ours_full(s, sz.w, sz.h, n); });
            add("full/pixman/" + variant, [=](S& s) { pixman_full(s, sz.w, sz.h, n); });
        }
        add(std::string("small_move/") + sz.name, [=](S& s) { ours_small_move(s, sz.w, sz.h); });
        add(std::string("transformed/") + sz.name + "/10", [=](S& s) { ours_transformed(s, sz.w, sz.h, 10); });
    }
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_summary(full);
    benchmark::Shutdown();
    return 0;
}
