// The searches of one hitarea_poll over 1,000 areas (a grid of 40 x 25 buttons): the hover test for a
// point in the last area, and the neighbour search from the grid's middle, against SDL_PointInRect
// scanning the same rectangles for the same point. Prints the time of ours over SDL's scan; the goal
// is at most 3.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "min_time_reporter.h"
#include "shell/input/hit_areas.h"

namespace {

constexpr int columns = 40, rows = 25, side = 20;

std::vector<hit_area> grid() {
    std::vector<hit_area> areas;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            hit_area a{};
            a.id = r * columns + c + 1;
            a.x = c * (side + 4);
            a.y = r * (side + 4);
            a.w = a.h = side;
            a.key = 1;
            areas.push_back(a);
        }
    return areas;
}

const std::vector<hit_area> areas = grid();
const hit_area& last = areas.back();

void bm_hover(benchmark::State& state) {
    for (auto _ : state) {
        auto found = hitarea_hover(areas, last.x + 1, last.y + 1);
        benchmark::DoNotOptimize(found);
    }
}

void bm_neighbour(benchmark::State& state) {
    const hit_area& middle = areas[std::size_t(rows / 2 * columns + columns / 2)];
    for (auto _ : state) {
        auto found = hitarea_neighbour(areas, middle, hit_direction::right);
        benchmark::DoNotOptimize(found);
    }
}

void bm_sdl_scan(benchmark::State& state) {
    std::vector<SDL_Rect> rects;
    for (const hit_area& a : areas) rects.push_back({a.x, a.y, a.w, a.h});
    SDL_Point p{last.x + 1, last.y + 1};
    for (auto _ : state) {
        int found = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (SDL_PointInRect(&p, &rects[i])) {
                found = int(i);
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(bm_hover);
BENCHMARK(bm_neighbour);
BENCHMARK(bm_sdl_scan);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    min_time_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.times();
    auto peer = t.find("bm_sdl_scan");
    if (peer != t.end() && peer->second > 0) {
        for (const char* ours : {"bm_hover", "bm_neighbour"})
            if (auto it = t.find(ours); it != t.end()) std::printf("%s / SDL scan: %.2f\n", ours, it->second / peer->second);
    }
    benchmark::Shutdown();
}
