// The texture path of a movie per picture: decoding, conversion to 32 bits and the copy into a page
// of the movie's size, as a texture movie does it, for every picture of the file in order.
//
//   movie_bench FILE [RUNS]
//
// Prints the pictures and the fastest run's milliseconds per picture; bench/movie_bench.py compares
// it with the ffmpeg program decoding the same file to BGRA.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/page/page.h"
#include "platform/headless/headless_control.h"
#include "platform/os_video.h"

// <chrono> does not build under the CP932 execution character set.
double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: movie_bench FILE [RUNS]\n");
        return 2;
    }
    headless_install();
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    double best = 1e30;
    int pictures = 0;
    for (int run = 0; run < runs; ++run) {
        double start = now_ms();
        os_video* v = os_video_open(argv[1]);
        if (!v) {
            std::fprintf(stderr, "%s does not open\n", argv[1]);
            return 1;
        }
        os_video_info info = os_video_info_of(v);
        page* p = page_create32_clear(info.width, info.height, 0);
        int n = 0;
        // Every picture in order: one step of a millisecond past the last picture's time is enough
        // to ask for the next one.
        for (int64_t t = 0;; ++t) {
            os_video_result r = os_video_frame(v, t, page_row(*p, 0), page_pitch(*p), p->width, p->height);
            if (r == os_video_result::ended) break;
            if (r == os_video_result::picture) ++n;
        }
        os_video_close(v);
        page_free(p, 1);
        double ms = now_ms() - start;
        if (n > 0) best = std::min(best, ms / n);
        pictures = n;
    }
    std::printf("%d %.4f\n", pictures, best);
    return 0;
}
