// The blends and copies of every frame against pixman on the same pages, single-threaded on both
// sides, and HQGrpModifyCopy with its workers against pixman's single-threaded bilinear scale. Each
// group prints the time of ours over pixman's (below 1: ours is faster).
//
// Pages hold blue, green, red, fourth byte, which pixman reads as a8r8g8b8 (or x8r8g8b8 where the
// fourth byte means nothing); an alfapage byte is a transparency, so pixman's a8 mask gets 255 minus it.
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
#include "pixman_ratios.h"
#include "graphics/page/page.h"
#include "graphics/page/page_ops.h"
#include "graphics/page/page_scale.h"

namespace {

// Both sides of each blend pair cover this whole frame, 800 * 600 = 480,000 pixels per iteration.
constexpr int32_t frame_w = 800, frame_h = 600;

// A sprite-like transparency: opaque disc, clear outside, a soft edge of 8 pixels.
void fill_sprite_alfa(page& p) {
    // For the 800 x 600 frame the centre is (400, 300) and the radius min(400, 300) - 8 = 292, so
    // the soft edge ends at 300, just where the top and bottom borders lie.
    const double cx = p.width / 2.0, cy = p.height / 2.0, radius = std::min(cx, cy) - 8;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            // The distance past the radius in units of the 8-pixel edge. At 296 pixels from the
            // centre it is 4 / 8 = 0.5, which stores 127; at or below 0 the pixel is opaque (0),
            // from 1 on it is clear (255).
            const double edge = (std::hypot(x - cx, y - cy) - radius) / 8;
            page_row(p, y)[x] = uint8_t(edge <= 0 ? 0 : edge >= 1 ? 255 : edge * 255);
        }
}

// A pixman a8 mask holding 255 minus each transparency byte.
struct opacity_mask {
    // Words rather than bytes because pixman takes a uint32_t pointer. The image below points into
    // this storage without copying it, so the vector must not be resized or freed while the image
    // is in use.
    std::vector<uint32_t> bits;
    pixman_image_t* image;
    explicit opacity_mask(const page& alfa) : bits(size_t(alfa.stride / 4) * size_t(alfa.height)) {
        auto* bytes = reinterpret_cast<uint8_t*>(bits.data());
        for (int32_t y = 0; y < alfa.height; ++y)
            for (int32_t x = 0; x < alfa.width; ++x) bytes[y * alfa.stride + x] = uint8_t(255 - page_row(alfa, y)[x]);
        // The mask keeps the alfapage's own stride, in bytes, so row y starts at y * stride on
        // both sides; bytes past the width stay 0.
        image = pixman_image_create_bits(PIXMAN_a8, alfa.width, alfa.height, bits.data(), alfa.stride);
    }
    // The destructor body runs before the members go, so pixman lets go of the image while its
    // bits still exist.
    ~opacity_mask() { pixman_image_unref(image); }
};

// One set of pages for both sides of every pair, made once, so that both work on the same memory.
// Each benchmark starts from the same destination contents.
struct frame_pages {
    page* source = page_create32(frame_w, frame_h, 1);
    // Left unfilled here because start() fills it before each benchmark.
    page* destination = page_create32(frame_w, frame_h, 1);
    page* random_alfa = page_create8(frame_w, frame_h, 1);
    page* sprite_alfa = page_create8(frame_w, frame_h, 1);
    frame_pages() {
        fill_random(*source, 1);
        fill_random(*random_alfa, 3);
        fill_sprite_alfa(*sprite_alfa);
    }
    // The pages set up for one benchmark.
    frame_pages& start(bool sprite_mask) {
        // The blends write their result back into this page, so without the refill a benchmark
        // would begin with what the one before it left. Iterations within one benchmark do build
        // on each other.
        fill_random(*destination, 2);
        // The mask is chosen by linking its id to the source page; alfa() follows the same link,
        // so it is valid to call after start().
        source->alfapage = sprite_mask ? sprite_alfa->id : random_alfa->id;
        return *this;
    }
    const page& alfa() const { return *page_find(source->alfapage); }
};

frame_pages& frame(bool sprite_mask) {
    // Made on the first call rather than at program start, then kept for the rest of the run.
    static frame_pages pages;
    return pages.start(sprite_mask);
}

constexpr page_rect whole{0, 0, frame_w, frame_h};

// Counts destination pixels at 4 bytes: a full frame is 480,000 * 4 = 1,920,000 bytes per
// iteration.
void set_bytes(benchmark::State& state, int64_t pixels) { state.SetBytesProcessed(state.iterations() * pixels * 4); }

// ---- blends -------------------------------------------------------------------------------------

void ours_blend(benchmark::State& state, void (*op)(const page&, page_rect, page&, page_rect, int32_t), int level,
                bool sprite_mask) {
    frame_pages& p = frame(sprite_mask);
    for (auto _ : state) {
        op(*p.source, whole, *p.destination, whole, level);
        // Makes the compiler treat the page memory as read here, so the writes of the blend can't
        // be dropped.
        benchmark::ClobberMemory();
    }
    set_bytes(state, int64_t(frame_w) * frame_h);
}

enum class mask_kind { none, random_alfa, sprite_alfa, solid_half };

void pixman_blend(benchmark::State& state, pixman_op_t op, pixman_format_code_t source_format, mask_kind kind) {
    // The kinds none and solid_half also get the random alfapage linked, but the mask chosen below
    // doesn't use it.
    frame_pages& p = frame(kind == mask_kind::sprite_alfa);
    pixman_image_t* s = wrap(*p.source, source_format);
    pixman_image_t* d = wrap(*p.destination, PIXMAN_a8r8g8b8);
    // Must follow frame(), which links the alfapage read here. It is built for every kind, outside
    // the timed loop.
    opacity_mask alfa_mask(p.alfa());
    // Pixman colours have 16 bits per channel: 0x7F7F is 127 * 257, the 8-bit alpha 127, an
    // opacity of about 0.498. It is registered against level 128 on our side, and 255 - 128 = 127.
    pixman_color_t half{0, 0, 0, 0x7F7F};
    pixman_image_t* solid = pixman_image_create_solid_fill(&half);
    // Pixman multiplies the source by the mask's alpha; a null mask leaves the source as it is.
    pixman_image_t* mask = kind == mask_kind::none ? nullptr : kind == mask_kind::solid_half ? solid : alfa_mask.image;
    for (auto _ : state) {
        pixman_image_composite32(op, s, mask, d, 0, 0, 0, 0, 0, 0, frame_w, frame_h);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    // Releases the pixman images; the pages behind them stay for the next benchmark. alfa_mask
    // releases its own image.
    pixman_image_unref(s);
    pixman_image_unref(d);
    set_bytes(state, int64_t(frame_w) * frame_h);
}

// ---- scaled copies ------------------------------------------------------------------------------

struct scale_case {
    // Width and height of the source, then of the destination.
    int32_t sw, sh, dw, dh;
};

// The source and destination of a scale case, made once and shared by both sides.
struct scale_pages {
    page* source;
    page* destination;
};

scale_pages& pages_for(scale_case c) {
    // Keyed by the four sizes, as a vector because that already has an ordering. References into a
    // std::map stay valid when another case is added, so the returned one can be kept.
    static std::map<std::vector<int32_t>, scale_pages> made;
    auto [it, fresh] = made.try_emplace({c.sw, c.sh, c.dw, c.dh});
    // A new entry starts with null pages, so they are made here before anyone sees them.
    if (fresh) {
        it->second = {page_create32(c.sw, c.sh, 1), page_create32_clear(c.dw, c.dh, 1)};
        fill_random(*it->second.source, 4);
    }
    return it->second;
}

void ours_stretch(benchmark::State& state, scale_case c) {
    page* s = pages_for(c).source;
    page* d = pages_for(c).destination;
    for (auto _ : state) {
        page_stretch_copy(*s, {0, 0, c.sw, c.sh}, *d, {0, 0, c.dw, c.dh});
        benchmark::ClobberMemory();
    }
    set_bytes(state, int64_t(c.dw) * c.dh);
}

void ours_bilinear(benchmark::State& state, scale_case c, int workers, hq_kernel kernel = hq_kernel::automatic) {
    page* s = pages_for(c).source;
    page* d = pages_for(c).destination;
    // Both settings outlive this function. A count of 1 keeps the copy on one thread for a fair
    // match with pixman; 0 puts the setting back, as the reset below does.
    hq_force_workers(workers);
    hq_force_kernel(kernel);
    for (auto _ : state) {
        // The factors are destination over source: 800 x 600 to 1920 x 1080 gives 2.4 and 1.8.
        HQGrpModifyCopy(*s, {0, 0, c.sw, c.sh}, *d, {0, 0, c.dw, c.dh}, double(c.dw) / c.sw, double(c.dh) / c.sh);
        benchmark::ClobberMemory();
    }
    // Without this reset the benchmarks that follow would inherit the forced count and kernel.
    hq_force_workers(0);
    hq_force_kernel(hq_kernel::automatic);
    set_bytes(state, int64_t(c.dw) * c.dh);
}

void pixman_scale(benchmark::State& state, scale_case c, pixman_filter_t filter) {
    page* s = pages_for(c).source;
    page* d = pages_for(c).destination;
    pixman_image_t* si = wrap(*s, PIXMAN_a8r8g8b8);
    pixman_image_t* di = wrap(*d, PIXMAN_a8r8g8b8);
    pixman_transform_t t;
    // A pixman transform maps destination points back to the source, so the factors are the
    // inverse of ours: 800 / 1920 = 0.417 across for the enlargement, 1920 / 960 = 2 for the
    // half-size copy.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(c.sw) / c.dw),
                                pixman_double_to_fixed(double(c.sh) / c.dh));
    pixman_image_set_transform(si, &t);
    pixman_image_set_filter(si, filter, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, di, 0, 0, 0, 0, 0, 0, c.dw, c.dh);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(si);
    pixman_image_unref(di);
    set_bytes(state, int64_t(c.dw) * c.dh);
}

void add_pair(const std::string& group, const std::string& variant, auto fn) {
    // UseRealTime measures elapsed time, so work done on other threads counts too. It also ends
    // the name in "/real_time", the suffix under which the ratio table looks for the peer.
    benchmark::RegisterBenchmark((group + "/" + variant).c_str(), fn)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    using S = benchmark::State;
    // Level 0 is paired with a pixman call that has no mask.
    add_pair("add", "ours", [](S& s) { ours_blend(s, page_add_blend, 0, false); });
    add_pair("add", "pixman", [](S& s) { pixman_blend(s, PIXMAN_OP_ADD, PIXMAN_a8r8g8b8, mask_kind::none); });
    add_pair("add_level", "ours", [](S& s) { ours_blend(s, page_add_blend, 128, false); });
    add_pair("add_level", "pixman",
             [](S& s) { pixman_blend(s, PIXMAN_OP_ADD, PIXMAN_a8r8g8b8, mask_kind::solid_half); });
    add_pair("lighten", "ours", [](S& s) { ours_blend(s, page_lighten_blend, 0, false); });
    add_pair("lighten", "pixman", [](S& s) { pixman_blend(s, PIXMAN_OP_LIGHTEN, PIXMAN_a8r8g8b8, mask_kind::none); });
    add_pair("over_mask_random", "ours", [](S& s) { ours_blend(s, page_alpha_copy, 0, false); });
    // The x8r8g8b8 source reads as opaque whatever its fourth byte holds, so the mask alone
    // decides how much of it shows.
    add_pair("over_mask_random", "pixman",
             [](S& s) { pixman_blend(s, PIXMAN_OP_OVER, PIXMAN_x8r8g8b8, mask_kind::random_alfa); });
    add_pair("over_mask_sprite", "ours", [](S& s) { ours_blend(s, page_alpha_copy, 0, true); });
    add_pair("over_mask_sprite", "pixman",
             [](S& s) { pixman_blend(s, PIXMAN_OP_OVER, PIXMAN_x8r8g8b8, mask_kind::sprite_alfa); });
    add_pair("constant_level", "ours", [](S& s) { ours_blend(s, page_blend_copy, 128, false); });
    add_pair("constant_level", "pixman",
             [](S& s) { pixman_blend(s, PIXMAN_OP_OVER, PIXMAN_x8r8g8b8, mask_kind::solid_half); });

    // Enlarging uses a different factor on each axis; halving is exactly 0.5 on both. The lambdas
    // copy these cases, since they run later.
    const scale_case up{800, 600, 1920, 1080}, half{1920, 1080, 960, 540};
    add_pair("nearest_up", "ours", [=](S& s) { ours_stretch(s, up); });
    add_pair("nearest_up", "pixman", [=](S& s) { pixman_scale(s, up, PIXMAN_FILTER_NEAREST); });
    // The group has a single pixman entry, so the one-thread and the worker variant are both
    // divided by the same time.
    add_pair("bilinear_up", "ours_1_thread", [=](S& s) { ours_bilinear(s, up, 1); });
    add_pair("bilinear_up", "ours_workers", [=](S& s) { ours_bilinear(s, up, 0); });
    add_pair("bilinear_up", "pixman", [=](S& s) { pixman_scale(s, up, PIXMAN_FILTER_BILINEAR); });
    add_pair("bilinear_half", "ours_1_thread", [=](S& s) { ours_bilinear(s, half, 1); });
    // The table-driven loop every other step takes: the half-size copy before its own kernels.
    add_pair("bilinear_half", "ours_1_thread_table", [=](S& s) { ours_bilinear(s, half, 1, hq_kernel::table); });
    add_pair("bilinear_half", "ours_1_thread_sse2", [=](S& s) { ours_bilinear(s, half, 1, hq_kernel::sse2); });
    add_pair("bilinear_half", "ours_workers", [=](S& s) { ours_bilinear(s, half, 0); });
    add_pair("bilinear_half", "pixman", [=](S& s) { pixman_scale(s, half, PIXMAN_FILTER_BILINEAR); });

    // Registration comes before this point, as RunSpecifiedBenchmarks picks from what is
    // registered by then.
    benchmark::Initialize(&argc, argv);
    pixman_ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The times are gathered during the run, so the table can come only after it. If a filter
    // leaves pixman's half out, ours prints with a dash for the ratio.
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
