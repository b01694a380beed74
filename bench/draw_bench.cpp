// The drawing built-ins as a script calls them (the arguments on the value stack, through the
// dispatcher) on 1280 x 720 pages, each against pixman's nearest operation on the same pages where
// there is one: the copy against SRC, the level blend and the weighted fill against OVER through a
// solid mask, the alpha copy and the table transparency against OVER through an a8 mask, the fill
// against a solid SRC fill (over the whole page, and inset by a pixel so that its rows lie apart),
// the multiply fill against MULTIPLY with a solid, the reverse against DIFFERENCE with white. Sepia
// and the mosaics of 8 and 32 have no peer and print their time alone. Single-threaded on both
// sides; after the table, ours over pixman (below 1: ours is faster).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_pages.h"
#include "core/files/crc.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/thread.h"
#include "core/vm/value.h"
#include "core/vm/value_stack.h"
#include "graphics/page/draw_builtins.h"
#include "graphics/page/page.h"
#include "pixman_ratios.h"

namespace {

constexpr int32_t frame_w = 1280, frame_h = 720;

// The machine the built-ins run on and the pages they draw on, made once.
struct scene {
    thread* main = nullptr;
    page* source = page_create32(frame_w, frame_h, 1);
    page* masked = page_create32(frame_w, frame_h, 1);  // the source's pixels with an alfapage
    page* alfa = page_create8(frame_w, frame_h, 1);
    page* destination = page_create32(frame_w, frame_h, 1);
    value_slot table{};
    scene() {
        main = thread_alloc(0);
        set_current_thread(main);
        builtin_register_table(draw_builtins());
        fill_random(*source, 1);
        fill_random(*masked, 1);
        fill_random(*alfa, 3);
        masked->alfapage = alfa->id;
        slot_set_object(table, type_int_array, array_create(type_int_array, 1, 1, 256));
        for (uint32_t i = 0; i < 256; ++i) array_elements(slot_array(table))[i] = 255 - i;
    }
};

scene& the_scene() {
    static scene s;
    return s;
}
// The scene with the destination's contents every benchmark starts from.
scene& start() {
    scene& s = the_scene();
    fill_random(*s.destination, 2);
    return s;
}

// An argument: an int, or the table (a new reference for each call).
struct arg {
    int32_t value;
    bool is_table = false;
};
constexpr arg table_arg{0, true};

// Runs a built-in with its arguments in script order, as the interpreter does.
void run(uint32_t id, const std::vector<arg>& args) {
    scene& s = the_scene();
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        if (it->is_table) {
            value_slot copy{};
            value_copy_ref(&copy, &s.table);
            vm_push_value(copy);
        } else {
            vm_push_int(it->value);
        }
    }
    builtin_invoke(id, int32_t(args.size()), false);
    vm_pop();
}

void set_bytes(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * int64_t(frame_w) * frame_h * 4);
}

void ours(benchmark::State& state, const std::string& name, const std::vector<arg>& args) {
    start();
    const uint32_t id = crc32_str("$" + name + "@BRIVEL_INTER");
    for (auto _ : state) {
        run(id, args);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

enum class mask_kind { none, solid_half, alfa };

// pixman composites source onto the destination; source nullptr: a solid of the given colour.
void peer(benchmark::State& state, pixman_op_t op, bool masked_source, const pixman_color_t* solid, mask_kind kind) {
    scene& s = start();
    pixman_image_t* src =
        solid ? pixman_image_create_solid_fill(solid) : wrap(masked_source ? *s.masked : *s.source, PIXMAN_x8r8g8b8);
    pixman_image_t* dst = wrap(*s.destination, PIXMAN_a8r8g8b8);
    std::vector<uint8_t> opacity(size_t(s.alfa->stride) * size_t(frame_h));
    for (int32_t y = 0; y < frame_h; ++y)
        for (int32_t x = 0; x < frame_w; ++x)
            opacity[size_t(y * s.alfa->stride + x)] = uint8_t(255 - page_row(*s.alfa, y)[x]);
    pixman_image_t* alfa_mask = pixman_image_create_bits(PIXMAN_a8, frame_w, frame_h,
                                                         reinterpret_cast<uint32_t*>(opacity.data()), s.alfa->stride);
    const pixman_color_t half{0, 0, 0, 0x7F7F};
    pixman_image_t* half_mask = pixman_image_create_solid_fill(&half);
    pixman_image_t* mask = kind == mask_kind::none ? nullptr : kind == mask_kind::alfa ? alfa_mask : half_mask;
    for (auto _ : state) {
        pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, frame_w, frame_h);
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* i : {src, dst, alfa_mask, half_mask}) pixman_image_unref(i);
    set_bytes(state);
}

void peer_fill(benchmark::State& state, pixman_box32_t box) {
    scene& s = start();
    pixman_image_t* dst = wrap(*s.destination, PIXMAN_a8r8g8b8);
    const pixman_color_t colour{0x5656, 0x3434, 0x1212, 0xFFFF};
    for (auto _ : state) {
        pixman_image_fill_boxes(PIXMAN_OP_SRC, dst, &colour, 1, &box);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
    set_bytes(state);
}

void add(const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    using S = benchmark::State;
    scene& s = the_scene();
    const int32_t src = int32_t(s.source->id), masked = int32_t(s.masked->id), dst = int32_t(s.destination->id);
    const int32_t base = int32_t(s.alfa->id), w = frame_w, h = frame_h;
    const pixman_color_t white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, colour{0x5656, 0x3434, 0x1212, 0xFFFF};

    add("copy/ours", [=](S& st) { ours(st, "grp_copy", {{src}, {0}, {0}, {w}, {h}, {dst}}); });
    add("copy/pixman", [](S& st) { peer(st, PIXMAN_OP_SRC, false, nullptr, mask_kind::none); });
    add("level_blend/ours", [=](S& st) {
        ours(st, "grp_extcopy", {{src}, {0}, {0}, {w}, {h}, {dst}, {0}, {0}, {128}});
    });
    add("level_blend/pixman", [](S& st) { peer(st, PIXMAN_OP_OVER, false, nullptr, mask_kind::solid_half); });
    add("alpha_copy/ours", [=](S& st) { ours(st, "grp_extcopy", {{masked}, {0}, {0}, {w}, {h}, {dst}}); });
    add("alpha_copy/pixman", [](S& st) { peer(st, PIXMAN_OP_OVER, true, nullptr, mask_kind::alfa); });
    add("fill/ours", [=](S& st) { ours(st, "grp_boxfill", {{dst}, {0}, {0}, {w}, {h}, {0x123456}}); });
    add("fill/pixman", [](S& st) { peer_fill(st, {0, 0, frame_w, frame_h}); });
    add("fill_inset/ours", [=](S& st) { ours(st, "grp_boxfill", {{dst}, {1}, {1}, {w - 2}, {h - 2}, {0x123456}}); });
    add("fill_inset/pixman", [](S& st) { peer_fill(st, {1, 1, frame_w - 1, frame_h - 1}); });
    add("weighted_fill/ours", [=](S& st) {
        ours(st, "grp_extboxfill", {{dst}, {0}, {0}, {w}, {h}, {0x123456}, {127}});
    });
    add("weighted_fill/pixman", [=](S& st) { peer(st, PIXMAN_OP_OVER, false, &colour, mask_kind::solid_half); });
    add("multiply_fill/ours", [=](S& st) { ours(st, "grp_mulboxfill", {{dst}, {0}, {0}, {w}, {h}, {0x123456}}); });
    add("multiply_fill/pixman", [=](S& st) { peer(st, PIXMAN_OP_MULTIPLY, false, &colour, mask_kind::none); });
    add("reverse/ours", [=](S& st) { ours(st, "grp_reverse", {{dst}, {0}, {0}, {w}, {h}}); });
    add("reverse/pixman", [=](S& st) { peer(st, PIXMAN_OP_DIFFERENCE, false, &white, mask_kind::none); });
    add("table_alpha/ours", [=](S& st) {
        ours(st, "grp_alfa_tabled_copy", {{src}, {0}, {0}, {w}, {h}, {dst}, {0}, {0}, {base}, table_arg});
    });
    add("table_alpha/pixman", [](S& st) { peer(st, PIXMAN_OP_OVER, false, nullptr, mask_kind::alfa); });
    add("sepia/ours", [=](S& st) { ours(st, "grp_sepia", {{dst}, {0}, {0}, {w}, {h}, {0x102040}, {0xE0F0FF}}); });
    add("mosaic_8/ours", [=](S& st) { ours(st, "make_mosaic", {{src}, {0}, {0}, {w}, {h}, {dst}, {0}, {0}, {8}}); });
    add("mosaic_32/ours", [=](S& st) { ours(st, "make_mosaic", {{src}, {0}, {0}, {w}, {h}, {dst}, {0}, {0}, {32}}); });

    benchmark::Initialize(&argc, argv);
    pixman_ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
