// Movies: decoding one movie file into 32-bit pictures and 16-bit stereo sound, the same code under
// both backends (FFmpeg).
//
// Only the one file given is ever read: FFmpeg reads it through our own reader, no protocol runs and
// any attempt to open a further file or URL is refused. Only these demuxers take part: mpeg,
// mpegvideo, avi, asf, mov, matroska and ogg; only the decoders in os_video_decoders. A file is
// refused (os_video_open gives null) when probing it does not find a known format within the probe
// limit, when it has more than 16 streams or no video stream, when its picture is larger than 4096 x
// 4096, when it states a duration of 24 hours or more, or when a decoder cannot be opened.
//
// Pictures are written converted to the size and layout the caller gives (blue, green, red, alpha
// 255, row 0 the top row) through libswscale; a decoded frame that is larger than the limit, or that
// cannot be converted, ends the movie. Sound is resampled to 44,100 Hz stereo 16-bit through
// libswresample and handed out as it is decoded, in step with the pictures.
//
// Time is movie time in milliseconds from the movie's first picture. Decoding is driven by the
// caller (os_video_frame), so a run that asks for the same times gets the same pictures and sound.
//
// One movie is used by one thread at a time; different movies may be used on different threads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr int32_t os_video_max_side = 4096;
inline constexpr unsigned os_video_max_streams = 16;
inline constexpr int64_t os_video_max_duration_ms = 24ll * 60 * 60 * 1000;
inline constexpr uint32_t os_video_audio_rate = 44100;
// Demuxers allowed to read a movie, as FFmpeg names them.
inline constexpr const char* os_video_demuxers = "mpeg,mpegvideo,avi,asf,mov,matroska,ogg";
// Decoders allowed, video and audio.
inline constexpr const char* os_video_decoders =
    "mpeg1video,mpeg2video,mpeg4,msmpeg4v1,msmpeg4v2,msmpeg4,wmv1,wmv2,wmv3,vc1,h264,mjpeg,theora,vp8,vp9,"
    "cinepak,msvideo1,rawvideo,mp1,mp1float,mp2,mp2float,mp3,mp3float,wmav1,wmav2,aac,ac3,vorbis,pcm_s16le,"
    "pcm_u8,adpcm_ms,adpcm_ima_wav";

struct os_video;

struct os_video_info {
    int32_t width, height;  // the picture's size as the file states it
    int64_t duration_ms;    // -1 when the file does not say
    bool has_audio;
};

// Opens a movie by engine path (os_files.h). Null when it cannot be opened or is refused.
os_video* os_video_open(std::string_view path);
void os_video_close(os_video* video);
os_video_info os_video_info_of(const os_video* video);

enum class os_video_result { unchanged, picture, ended };
// Decodes on until the picture shown at movie time ms is at hand (and the sound up to a little past
// ms) and, when that picture is new, writes it into pixels (width x height, pitch bytes from row to
// row). ended once no picture follows the last one shown and ms has passed its end, or the file can
// no longer be decoded.
os_video_result os_video_frame(os_video* video, int64_t ms, uint8_t* pixels, std::ptrdiff_t pitch, int32_t width,
                               int32_t height);
// Goes back (or on) to movie time ms: the next os_video_frame decodes from there. False when the
// file cannot seek.
bool os_video_seek(os_video* video, int64_t ms);
// Moves the sound decoded since the last call (stereo frames, left then right) to the end of out.
void os_video_take_audio(os_video* video, std::vector<int16_t>& out);
