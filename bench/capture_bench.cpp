// The screen capture's file: capture_bmp_write of a 1280x720 screen page against SDL_SaveBMP of the
// same pixels, both written to a temporary in the same folder and renamed into place. Target: at
// most 1.5 times SDL's time.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/min_time_reporter.h"
#include "graphics/display/screen_present.h"
#include "graphics/page/page.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "shell/dialogs/screen_capture.h"

namespace {

// Times two ways of writing one 32-bit frame to a BMP file and prints their ratio. main creates
// the folder and a patterned page and makes that page the screen page before anything is timed.
// One benchmark passes only a path, while the other wraps the screen page's pixels in an SDL
// surface. Both results are then looked up by their registered name plus "/real_time".
constexpr int width = 1280, height = 720;
std::string folder;

void capture_write(benchmark::State& state) {
    std::string path = folder + "/capture.bmp";
    for (auto _ : state)
        if (capture_bmp_write(path) != 0) state.SkipWithError("capture_bmp_write failed");
}

void sdl_save(benchmark::State& state) {
    page* p = get_screen_page();
    // The surface borrows the page's pixels without copying them, so the page must outlive it;
    // SDL_FreeSurface leaves the pixels alone.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(p->pixels.get(), width, height, 32, p->stride, SDL_PIXELFORMAT_BGRA32);
    std::string tmp = folder + "/sdl.bmp.tmp", path = folder + "/sdl.bmp";
    for (auto _ : state) {
        // The rename runs only after a successful save, and from the second pass on it replaces
        // the previous file.
        if (SDL_SaveBMP(s, tmp.c_str()) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0)
            state.SkipWithError("SDL_SaveBMP failed");
    }
    SDL_FreeSurface(s);
}

}  // namespace

int main(int argc, char** argv) {
    headless_install();
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char name[] = "/tmp/capture_bench.XXXXXX";
    if (!mkdtemp(name)) return 1;
    folder = name;
    page* p = page_create32(width, height, 1);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = page_row(*p, y);
        // x counts bytes, not pixels: x = 40, y = 0 gives 280, stored as 24.
        for (int x = 0; x < width * 4; ++x) row[x] = uint8_t((x * 7 + y * 13) & 0xFF);
    }
    set_screen_page(p);
    benchmark::RegisterBenchmark("1280x720/capture_bmp_write", capture_write)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("1280x720/SDL_SaveBMP", sdl_save)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    min_time_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ours = reporter.times().find("1280x720/capture_bmp_write/real_time");
    auto peer = reporter.times().find("1280x720/SDL_SaveBMP/real_time");
    // A benchmark filter can leave either result out; then no table is printed.
    if (ours != reporter.times().end() && peer != reporter.times().end()) {
        std::printf("\n%-40s %10s %10s %7s\n", "capture / SDL_SaveBMP (us)", "capture", "sdl", "ratio");
        std::printf("%-40s %10.1f %10.1f %7.2f   (target: at most 1.5)\n", "1280x720", ours->second, peer->second,
                    ours->second / peer->second);
    }
    benchmark::Shutdown();
    std::remove((folder + "/capture.bmp").c_str());
    std::remove((folder + "/sdl.bmp").c_str());
    // A folder can be removed only once it is empty, so the files go first.
    std::remove(folder.c_str());
    return 0;
}
