// The movie operations as one table: the decoder (movie/ffmpeg_video.cpp) fills it, os_video.cpp
// forwards the functions of os_video.h through it.
#pragma once
#include "platform/os_video.h"

struct os_video_ops {
    os_video* (*open)(std::string_view path);
    void (*close)(os_video* video);
    os_video_info (*info_of)(const os_video* video);
    os_video_result (*frame)(os_video* video, int64_t ms, uint8_t* pixels, std::ptrdiff_t pitch, int32_t width,
                             int32_t height);
    bool (*seek)(os_video* video, int64_t ms);
    void (*take_audio)(os_video* video, std::vector<int16_t>& out);
};

namespace ffmpeg_video {
extern const os_video_ops ops;
}
