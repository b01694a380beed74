// The scaled presentation of a full frame on the software path (every tile flagged, rescaled into the
// scaled page: bilinear, or exact halving in half-size mode) against libswscale scaling the same frame
// in one call, single-threaded, with its bilinear filter. Also one HQGrpModifyCopy of the whole frame,
// which shows what the tiles cost over a single copy. Prints the time of ours over libswscale's.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "min_time_reporter.h"
#include "graphics/display/screen_present.h"
#include "graphics/page/page.h"
#include "graphics/page/page_scale.h"
#include "platform/headless/headless_control.h"

namespace {

struct frame_case {
    int32_t w, h, out_w, out_h;
    bool half;
};

void fill_random(page& p, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width * 4; ++x) page_row(p, y)[x] = uint8_t(rng());
}

// The presentation set up with a random screen page of the case's size and its scaled page.
void present_setup(const frame_case& c) {
    presentation_reset();
    page_free_all();
    page* screen = page_create32(c.w, c.h, 1);
    fill_random(*screen, 1);
    set_screen_page(screen);
    set_half_size_mode(c.half ? 1 : 0);
    set_presentation_scale(c.out_w, c.out_h, c.out_w, c.out_h, double(c.out_w) / c.w, double(c.out_h) / c.h);
}

void ours_tiles(benchmark::State& state, frame_case c) {
    present_setup(c);
    for (auto _ : state) {
        invalidate_screen_rect(nullptr);
        present_scaled_tiles();
        benchmark::ClobberMemory();
    }
}

void ours_one_copy(benchmark::State& state, frame_case c) {
    present_setup(c);
    page& screen = *get_screen_page();
    page& scaled = *page_find(presentation.scaled_page);
    for (auto _ : state) {
        HQGrpModifyCopy(screen, {0, 0, c.w, c.h}, scaled, {0, 0, c.out_w, c.out_h}, presentation.scale_x,
                        presentation.scale_y);
        benchmark::ClobberMemory();
    }
}

void swscale_frame(benchmark::State& state, frame_case c) {
    present_setup(c);
    page& screen = *get_screen_page();
    page& scaled = *page_find(presentation.scaled_page);
    SwsContext* ctx = sws_getContext(c.w, c.h, AV_PIX_FMT_BGRA, c.out_w, c.out_h, AV_PIX_FMT_BGRA,
                                     c.half ? SWS_AREA : SWS_BILINEAR, nullptr, nullptr, nullptr);
    const uint8_t* src[1] = {page_row(screen, 0)};
    const int src_stride[1] = {screen.stride};
    uint8_t* dst[1] = {page_row(scaled, 0)};
    const int dst_stride[1] = {scaled.stride};
    for (auto _ : state) {
        sws_scale(ctx, src, src_stride, 0, c.h, dst, dst_stride);
        benchmark::ClobberMemory();
    }
    sws_freeContext(ctx);
}

// Ours against libswscale, case by case.
class ratio_reporter : public min_time_reporter {
public:
    // "case/ours.../real_time" against "case/swscale/real_time".
    void print_ratios() const {
        std::printf("\n%-36s %10s %10s %7s\n", "ours / libswscale (us per frame)", "ours", "swscale", "ratio");
        for (const auto& [name, time] : times()) {
            const size_t slash = name.find('/');
            if (name.compare(slash + 1, 4, "ours") != 0) continue;
            auto peer = times().find(name.substr(0, slash) + "/swscale/real_time");
            if (peer == times().end()) continue;
            std::printf("%-36s %10.1f %10.1f %7.2f\n", name.substr(0, name.rfind('/')).c_str(), time, peer->second,
                        time / peer->second);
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
    const std::pair<const char*, frame_case> cases[] = {
        {"640x480_to_1280x960", {640, 480, 1280, 960, false}},
        {"1280x720_to_1920x1080", {1280, 720, 1920, 1080, false}},
        {"1280x720_to_960x540", {1280, 720, 960, 540, false}},
        {"1280x720_half", {1280, 720, 640, 360, true}},
    };
    for (const auto& [name, c] : cases) {
        add(std::string(name) + "/ours_tiles", [c = c](S& s) { ours_tiles(s, c); });
        if (!c.half) add(std::string(name) + "/ours_one_copy", [c = c](S& s) { ours_one_copy(s, c); });
        add(std::string(name) + "/swscale", [c = c](S& s) { swscale_frame(s, c); });
    }
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    presentation_reset();
    page_free_all();
    return 0;
}
