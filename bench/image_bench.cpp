// Image loading against the libraries' own decoders on the same files: our PNG loading (data source,
// libpng row by row, the page, the 32-bit conversion) against libpng's simplified read to BGRA, and
// our JPEG loading against libjpeg-turbo decoding straight to BGRX. Both sides read the same file
// from disk each time. The tables at the end give each pair as a ratio.
//
//   image_bench [benchmark options]
//
// On a busy machine run it as `--benchmark_repetitions=10 --benchmark_enable_random_interleaving=true`:
// the two sides of a pair then take turns, and the ratio is that of their fastest repetitions. A
// second table, after the benchmarks, alternates the two sides load by load (--paired_rounds=N).
#include <benchmark/benchmark.h>
#include <png.h>

#include <malloc.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>

#include "library_ratios.h"
#include "core/files/vfs.h"
#include "graphics/image/image_cache.h"
#include "graphics/page/page.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "platform/os_system.h"
#include "tools/image_writer.h"

namespace {

constexpr int width = 1920, height = 1080;

// Game art: smooth gradients, flat shapes with hard edges, a little grain.
std::vector<uint8_t> artwork(int channels) {
    std::vector<uint8_t> s(std::size_t(width) * height * channels);
    uint32_t grain = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &s[(std::size_t(y) * width + x) * channels];
            grain = grain * 1103515245 + 12345;
            int noise = int(grain >> 28) - 8;
            int dx = x - 900, dy = y - 500;
            bool disc = dx * dx + dy * dy < 300 * 300;
            int r = disc ? 240 : x * 255 / width, g = disc ? 200 : y * 255 / height, b = disc ? 180 : 128;
            p[0] = uint8_t(std::clamp(r + noise, 0, 255));
            p[1] = uint8_t(std::clamp(g + noise, 0, 255));
            p[2] = uint8_t(std::clamp(b + noise, 0, 255));
            if (channels == 4) p[3] = disc ? 255 : uint8_t(x * 255 / width);
        }
    return s;
}

std::string folder;

std::string host_file(const std::string& name) { return folder + "/data/" + name; }

std::string twin_name(const std::string& name) { return "twin_" + name; }

void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    for (const std::string& file : {name, twin_name(name)})
        std::ofstream(host_file(file), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void make_files() {
    folder = (std::filesystem::temp_directory_path() / "brivel-image-bench").string();
    std::filesystem::create_directories(folder + "/data");
    png_picture rgb;
    rgb.width = width;
    rgb.height = height;
    rgb.samples = artwork(3);
    write_file("rgb.png", write_png(rgb));
    png_picture rgba = rgb;
    rgba.colour_type = 6;
    rgba.samples = artwork(4);
    write_file("rgba.png", write_png(rgba));
    write_file("photo.jpg", write_jpeg(width, height, 3, rgb.samples, 90));
    os_set_current_folder(folder);
    add_source_set("data", false);
}

// Loads alternate between the file and its twin (the same bytes under another name), so the
// loaders' one-entry caches never answer and each load replaces the previous image, as in a game.
// The turn outlives a run: a repetition starts with the other name than the last one loaded.
bool load_ours(const char* name) {
    static std::map<std::string, int> turns;
    int& turn = turns[name];
    page* p = load_image_page((turn ^= 1) ? twin_name(name) : std::string(name));
    benchmark::DoNotOptimize(p);
    page_free(p, 1);
    return p != nullptr;
}

bool load_libpng(const char* name) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, host_file(name).c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[PNG_IMAGE_SIZE(image)]);
    bool ok = png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr) != 0;
    benchmark::DoNotOptimize(pixels.get());
    return ok;
}

bool load_libjpeg(const char* name) {
    std::FILE* f = std::fopen(host_file(name).c_str(), "rb");
    if (!f) return false;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    std::size_t stride = std::size_t(cinfo.output_width) * 4;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * cinfo.output_height]);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.get() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels.get());
    return true;
}

struct image_pair {
    const char* name;
    bool (*library)(const char* name);
};
constexpr image_pair pairs[] = {{"rgb.png", load_libpng}, {"rgba.png", load_libpng}, {"photo.jpg", load_libjpeg}};

void run_side(benchmark::State& state, bool (*load)(const char*), const char* name) {
    for (auto _ : state)
        if (!load(name)) state.SkipWithError("no image");
}

double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Each round loads the image once on each side, in turn, so both meet the same load from the rest of
// the machine; the table gives the least time of each side over the rounds.
void print_paired_ratios(int rounds) {
    std::printf("\n%-16s %12s %12s %8s   (%d alternating rounds)\n", "paired (ms)", "ours", "library", "ratio", rounds);
    for (const image_pair& pair : pairs) {
        double best_ours = 1e30, best_library = 1e30;
        for (int round = 0; round < rounds; ++round) {
            const double t0 = now_ms();
            load_ours(pair.name);
            const double t1 = now_ms();
            pair.library(pair.name);
            const double t2 = now_ms();
            best_ours = std::min(best_ours, t1 - t0);
            best_library = std::min(best_library, t2 - t1);
        }
        std::printf("%-16s %12.2f %12.2f %8.2f\n", pair.name, best_ours, best_library, best_ours / best_library);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // As in the program: freed pictures stay with the process for the next load.
    os_keep_freed_memory();
    headless_install();
    make_files();
    // --paired_rounds=N (default 40, 0 for none): the alternating table after the benchmarks.
    int rounds = 40;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--paired_rounds=")) {
            rounds = std::atoi(argv[i] + 16);
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            --i;
        }
    for (const image_pair& pair : pairs)
        add_library_pair(
            pair.name, [&pair](benchmark::State& s) { run_side(s, load_ours, pair.name); },
            [&pair](benchmark::State& s) { run_side(s, pair.library, pair.name); });

    benchmark::Initialize(&argc, argv);
    library_ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    if (rounds > 0) print_paired_ratios(rounds);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
