// The movie opener and decoder over a whole file: whatever opens keeps to the limits (a picture of
// at most 4096 x 4096, a stated duration under 24 hours), decodes into a small picture of the
// target's own without touching memory around it, ends within a bounded number of steps, and leaves
// no file open (the one given is the only one it may read).
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os_video.h"

namespace {

int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

const std::string& movie_path() {
    static const std::string path = "/tmp/movie_fuzz_" + std::to_string(getpid()) + ".bin";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = movie_path();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    const int before = open_descriptors();
    if (os_video* v = os_video_open(path)) {
        os_video_info info = os_video_info_of(v);
        if (info.width < 1 || info.height < 1 || info.width > os_video_max_side || info.height > os_video_max_side ||
            info.duration_ms >= os_video_max_duration_ms)
            __builtin_trap();
        // A picture with guard rows around it: the conversion writes exactly its rows.
        constexpr int w = 24, h = 16, guard = 64;
        std::vector<uint8_t> pixels(std::size_t(w) * 4 * (h + 2 * guard), 0xA5);
        uint8_t* first = pixels.data() + std::size_t(w) * 4 * guard;
        std::vector<int16_t> audio;
        for (int64_t t = 0, steps = 0; steps < 200; t += 40, ++steps) {
            if (os_video_frame(v, t, first, w * 4, w, h) == os_video_result::ended) break;
            os_video_take_audio(v, audio);
            if (audio.size() % 2) __builtin_trap();
            audio.clear();
            if (steps == 20) os_video_seek(v, 0);
        }
        for (std::size_t i = 0; i < std::size_t(w) * 4 * guard; ++i)
            if (pixels[i] != 0xA5 || pixels[pixels.size() - 1 - i] != 0xA5) __builtin_trap();
        os_video_close(v);
    }
    if (open_descriptors() != before) __builtin_trap();
    return 0;
}
