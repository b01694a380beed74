// The movie functions forward to the FFmpeg decoder. The program holds it in a module of its own,
// loaded on the first open, so a run that plays no movie never loads FFmpeg and the many libraries
// it pulls in; test programs link the decoder in (platform_direct). Without the module no movie
// opens: each reads as missing.
#include "platform/os_video.h"

#include "platform/os_module.h"
#include "platform/os_video_internal.h"

namespace ffmpeg_video {
extern const os_video_ops ops __attribute__((weak));  // there only when linked in
}

namespace {

const os_video_ops* decoder() {
    static const os_video_ops* const ops = static_cast<const os_video_ops*>(
        os_module_table(&ffmpeg_video::ops, "brivel_movie.so", "brivel_movie_ops", "movie decoding"));
    return ops;
}

}  // namespace

os_video* os_video_open(std::string_view path) {
    const os_video_ops* ops = decoder();
    return ops ? ops->open(path) : nullptr;
}

// A movie exists only once the decoder is there, so the others need not load it.
void os_video_close(os_video* video) {
    if (video) decoder()->close(video);
}

os_video_info os_video_info_of(const os_video* video) { return video ? decoder()->info_of(video) : os_video_info{}; }

os_video_result os_video_frame(os_video* video, int64_t ms, uint8_t* pixels, std::ptrdiff_t pitch, int32_t width,
                               int32_t height) {
    return video ? decoder()->frame(video, ms, pixels, pitch, width, height) : os_video_result::ended;
}

bool os_video_seek(os_video* video, int64_t ms) { return video && decoder()->seek(video, ms); }

void os_video_take_audio(os_video* video, std::vector<int16_t>& out) {
    if (video) decoder()->take_audio(video, out);
}
