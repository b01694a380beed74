// Movies through FFmpeg: our own reader over the one file, the whitelists and limits, packet queues
// per stream, and conversion of pictures (libswscale) and sound (libswresample). The operations of
// os_video.h, reached through the table at the end.
#include "platform/os_video.h"
#include "platform/os_video_internal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/os_files.h"

namespace {

constexpr int io_buffer_size = 64 * 1024;
// Probing reads at most this much of the file, and looks at most this far into the streams.
constexpr int64_t probe_bytes = 4 * 1024 * 1024;
constexpr int64_t analyze_us = 5 * 1000 * 1000;
// Sound is decoded this far ahead of the picture asked for.
constexpr int64_t audio_lead_ms = 300;
// Compressed packets held for one stream while the other is read ahead; past this, the oldest go.
constexpr std::size_t queue_max_packets = 2048;

// ---- The reader over the one file ----

int read_file(void* opaque, uint8_t* buf, int size) {
    std::size_t n = std::fread(buf, 1, std::size_t(size), static_cast<std::FILE*>(opaque));
    if (n == 0) return AVERROR_EOF;
    return int(n);
}

int64_t seek_file(void* opaque, int64_t offset, int whence) {
    std::FILE* f = static_cast<std::FILE*>(opaque);
    if (whence == AVSEEK_SIZE) {
        long here = std::ftell(f);
        if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
        long size = std::ftell(f);
        std::fseek(f, here, SEEK_SET);
        return size;
    }
    whence &= ~AVSEEK_FORCE;
    if (std::fseek(f, long(offset), whence) != 0) return -1;
    return std::ftell(f);
}

// Nothing but the file given is ever opened (playlists, references, sidecar files).
int refuse_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

bool decoder_allowed(const AVCodec* codec) {
    return codec && av_match_list(codec->name, os_video_decoders, ',') > 0;
}

struct packet_queue {
    std::deque<AVPacket*> packets;
    void push(AVPacket* p) {
        if (packets.size() >= queue_max_packets) {
            av_packet_free(&packets.front());
            packets.pop_front();
        }
        packets.push_back(p);
    }
    AVPacket* pop() {
        if (packets.empty()) return nullptr;
        AVPacket* p = packets.front();
        packets.pop_front();
        return p;
    }
    void clear() {
        for (AVPacket*& p : packets) av_packet_free(&p);
        packets.clear();
    }
};

}  // namespace

struct os_video {
    os_file file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    int video_index = -1, audio_index = -1;
    AVCodecContext* video_codec = nullptr;
    AVCodecContext* audio_codec = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    // What the resampler takes in; a frame of another kind sets it up anew.
    int in_format = -1, in_rate = 0;
    AVChannelLayout in_layout{};
    AVFrame* frame = nullptr;    // the picture decoded last
    AVFrame* scratch = nullptr;  // sound frames
    packet_queue video_packets, audio_packets;
    os_video_info info{};
    int64_t start_us = 0;  // the movie's first time, in AV_TIME_BASE units
    bool demux_done = false, video_drained = false, audio_drained = false, broken = false;
    bool have_frame = false;     // frame holds a picture not yet shown
    bool shown_any = false;
    int64_t shown_end_ms = -1;   // the end of the picture shown last
    int64_t audio_ms = 0;        // the sound decoded so far reaches this far
    std::vector<int16_t> audio;  // decoded, not yet taken
};

namespace {

int64_t to_ms(const os_video* v, int64_t ts, AVRational tb) {
    if (ts == AV_NOPTS_VALUE) return -1;
    int64_t us = av_rescale_q(ts, tb, AV_TIME_BASE_Q) - v->start_us;
    return us / 1000;
}

AVCodecContext* open_decoder(AVStream* s) {
    const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
    if (!decoder_allowed(codec)) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    c->max_pixels = int64_t(os_video_max_side) * os_video_max_side;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "codec_whitelist", os_video_decoders, 0);
    bool ok = avcodec_parameters_to_context(c, s->codecpar) >= 0 && avcodec_open2(c, codec, &opts) >= 0;
    av_dict_free(&opts);
    if (!ok) avcodec_free_context(&c);
    return c;
}

// Reads one packet into the queue of its stream; false at the end of the file.
bool demux_one(os_video* v) {
    if (v->demux_done) return false;
    AVPacket* p = av_packet_alloc();
    if (!p) {
        v->broken = true;
        return false;
    }
    int r = av_read_frame(v->format, p);
    if (r < 0) {
        av_packet_free(&p);
        v->demux_done = true;
        return false;
    }
    if (p->stream_index == v->video_index)
        v->video_packets.push(p);
    else if (p->stream_index == v->audio_index)
        v->audio_packets.push(p);
    else
        av_packet_free(&p);
    return true;
}

// Sets the resampler up for sound of this kind; false (and no resampler) when it cannot be.
bool setup_resampler(os_video* v, const AVChannelLayout& layout, int format, int rate) {
    swr_free(&v->resampler);
    av_channel_layout_uninit(&v->in_layout);
    v->in_format = -1;
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in{};
    if (av_channel_layout_copy(&in, &layout) < 0 || in.nb_channels < 1 || !av_channel_layout_check(&in)) {
        av_channel_layout_uninit(&in);
        av_channel_layout_default(&in, std::clamp(layout.nb_channels, 1, 8));
    }
    bool ok = rate > 0 && format >= 0 &&
              swr_alloc_set_opts2(&v->resampler, &out, AV_SAMPLE_FMT_S16, int(os_video_audio_rate), &in,
                                  AVSampleFormat(format), rate, 0, nullptr) >= 0 &&
              swr_init(v->resampler) >= 0;
    if (!ok) {
        swr_free(&v->resampler);
        av_channel_layout_uninit(&in);
        return false;
    }
    v->in_layout = in;
    v->in_format = format;
    v->in_rate = rate;
    return true;
}

void resample_frame(os_video* v, AVFrame* f) {
    if (f->nb_samples <= 0 || f->ch_layout.nb_channels < 1) return;
    // Sound that changes its kind on the way (channels, sample format, rate) is taken as it comes.
    if (f->format != v->in_format || f->sample_rate != v->in_rate ||
        av_channel_layout_compare(&f->ch_layout, &v->in_layout) != 0) {
        if (!setup_resampler(v, f->ch_layout, f->format, f->sample_rate)) return;
    }
    if (!v->resampler) return;
    int out_max = swr_get_out_samples(v->resampler, f->nb_samples);
    if (out_max <= 0) return;
    std::size_t at = v->audio.size();
    v->audio.resize(at + std::size_t(out_max) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(v->audio.data() + at);
    int got = swr_convert(v->resampler, &out, out_max, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    v->audio.resize(at + std::size_t(std::max(got, 0)) * 2);
    int64_t end = to_ms(v, f->best_effort_timestamp, v->format->streams[v->audio_index]->time_base);
    if (end >= 0) v->audio_ms = std::max(v->audio_ms, end + int64_t(f->nb_samples) * 1000 / std::max(f->sample_rate, 1));
}

// Decodes what the audio queue holds (all of it once the file is read through).
void decode_audio(os_video* v) {
    if (!v->audio_codec || v->audio_drained) return;
    for (;;) {
        int r = avcodec_receive_frame(v->audio_codec, v->scratch);
        if (r == 0) {
            resample_frame(v, v->scratch);
            av_frame_unref(v->scratch);
            continue;
        }
        if (r == AVERROR_EOF) {
            v->audio_drained = true;
            return;
        }
        if (r != AVERROR(EAGAIN)) {
            v->audio_drained = true;  // a broken sound track ends the sound, not the movie
            return;
        }
        AVPacket* p = v->audio_packets.pop();
        if (!p) {
            if (!v->demux_done) return;
            avcodec_send_packet(v->audio_codec, nullptr);
            continue;
        }
        avcodec_send_packet(v->audio_codec, p);
        av_packet_free(&p);
    }
}

// The next picture into v->frame; false when none follows.
bool decode_picture(os_video* v) {
    for (;;) {
        if (v->video_drained) return false;
        int r = avcodec_receive_frame(v->video_codec, v->frame);
        if (r == 0) {
            if (v->frame->width > os_video_max_side || v->frame->height > os_video_max_side || v->frame->width < 1 ||
                v->frame->height < 1) {
                av_frame_unref(v->frame);
                v->broken = true;
                return false;
            }
            return true;
        }
        if (r == AVERROR_EOF) {
            v->video_drained = true;
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            v->broken = true;
            return false;
        }
        AVPacket* p = v->video_packets.pop();
        while (!p && demux_one(v)) p = v->video_packets.pop();
        if (v->broken) return false;
        if (!p) {
            avcodec_send_packet(v->video_codec, nullptr);
            continue;
        }
        int s = avcodec_send_packet(v->video_codec, p);
        av_packet_free(&p);
        if (s < 0 && s != AVERROR(EAGAIN) && s != AVERROR_INVALIDDATA) {
            v->broken = true;
            return false;
        }
    }
}

int64_t frame_ms(const os_video* v) {
    return to_ms(v, v->frame->best_effort_timestamp, v->format->streams[v->video_index]->time_base);
}

int64_t frame_duration_ms(const os_video* v) {
    AVStream* s = v->format->streams[v->video_index];
    int64_t d = v->frame->pkt_duration > 0 ? av_rescale_q(v->frame->pkt_duration, s->time_base, {1, 1000}) : 0;
    if (d <= 0 && s->avg_frame_rate.num > 0) d = av_rescale(1000, s->avg_frame_rate.den, s->avg_frame_rate.num);
    return std::max<int64_t>(d, 1);
}

bool convert(os_video* v, uint8_t* pixels, std::ptrdiff_t pitch, int32_t width, int32_t height) {
    AVFrame* f = v->frame;
    v->scaler = sws_getCachedContext(v->scaler, f->width, f->height, AVPixelFormat(f->format), width, height,
                                     AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!v->scaler) return false;
    uint8_t* dst[4] = {pixels, nullptr, nullptr, nullptr};
    int dst_pitch[4] = {int(pitch), 0, 0, 0};
    return sws_scale(v->scaler, f->data, f->linesize, 0, f->height, dst, dst_pitch) == height;
}

void close_parts(os_video* v) {
    v->video_packets.clear();
    v->audio_packets.clear();
    sws_freeContext(v->scaler);
    swr_free(&v->resampler);
    av_channel_layout_uninit(&v->in_layout);
    av_frame_free(&v->frame);
    av_frame_free(&v->scratch);
    avcodec_free_context(&v->video_codec);
    avcodec_free_context(&v->audio_codec);
    avformat_close_input(&v->format);
    if (v->io) {
        av_freep(&v->io->buffer);
        avio_context_free(&v->io);
    }
}

bool open_audio(os_video* v) {
    AVStream* s = v->format->streams[v->audio_index];
    v->audio_codec = open_decoder(s);
    if (!v->audio_codec) return false;
    if (!setup_resampler(v, v->audio_codec->ch_layout, v->audio_codec->sample_fmt, v->audio_codec->sample_rate)) {
        avcodec_free_context(&v->audio_codec);
        return false;
    }
    return true;
}

bool open_streams(os_video* v, std::string_view path) {
    v->file = os_file_open(path, "rb");
    if (!v->file) return false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
    if (!buffer) return false;
    v->io = avio_alloc_context(buffer, io_buffer_size, 0, v->file.get(), read_file, nullptr, seek_file);
    if (!v->io) {
        av_free(buffer);
        return false;
    }
    v->format = avformat_alloc_context();
    if (!v->format) return false;
    AVFormatContext* f = v->format;
    f->pb = v->io;
    f->flags |= AVFMT_FLAG_CUSTOM_IO;
    f->io_open = refuse_open;
    f->probesize = probe_bytes;
    f->format_probesize = int(probe_bytes);
    f->max_analyze_duration = analyze_us;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", os_video_demuxers, 0);
    av_dict_set(&opts, "codec_whitelist", os_video_decoders, 0);
    int r = avformat_open_input(&v->format, nullptr, nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        v->format = nullptr;  // freed by the failed open; the reader stays ours
        return false;
    }
    f = v->format;
    if (f->nb_streams > os_video_max_streams) return false;
    if (avformat_find_stream_info(f, nullptr) < 0) return false;
    if (f->nb_streams > os_video_max_streams) return false;
    if (f->duration != AV_NOPTS_VALUE && (f->duration < 0 || f->duration / 1000 >= os_video_max_duration_ms))
        return false;
    v->video_index = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v->video_index < 0) return false;
    AVStream* vs = f->streams[v->video_index];
    if (vs->codecpar->width < 1 || vs->codecpar->height < 1 || vs->codecpar->width > os_video_max_side ||
        vs->codecpar->height > os_video_max_side)
        return false;
    v->video_codec = open_decoder(vs);
    if (!v->video_codec) return false;
    v->audio_index = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, v->video_index, nullptr, 0);
    if (v->audio_index >= 0 && !open_audio(v)) v->audio_index = -1;
    v->frame = av_frame_alloc();
    v->scratch = av_frame_alloc();
    if (!v->frame || !v->scratch) return false;
    v->start_us = f->start_time != AV_NOPTS_VALUE ? f->start_time : 0;
    v->info = {vs->codecpar->width, vs->codecpar->height,
               f->duration != AV_NOPTS_VALUE ? f->duration / 1000 : -1, v->audio_index >= 0};
    return true;
}

void video_close(os_video* video) {
    if (!video) return;
    close_parts(video);
    delete video;
}

os_video* video_open(std::string_view path) {
    av_log_set_level(AV_LOG_QUIET);
    auto* v = new os_video;
    if (!open_streams(v, path)) {
        video_close(v);
        return nullptr;
    }
    return v;
}

os_video_info video_info(const os_video* video) { return video ? video->info : os_video_info{}; }

os_video_result video_frame(os_video* v, int64_t ms, uint8_t* pixels, std::ptrdiff_t pitch, int32_t width,
                            int32_t height) {
    if (!v || v->broken) return os_video_result::ended;
    bool fresh = false;
    for (;;) {
        if (!v->have_frame) {
            if (!decode_picture(v)) break;
            v->have_frame = true;
        }
        int64_t at = frame_ms(v);
        // The first picture shows from time 0 whatever its stamp; later ones from their stamps.
        if (v->shown_any && at > ms) break;
        fresh = true;
        v->shown_any = true;
        v->shown_end_ms = std::max(at, int64_t(0)) + frame_duration_ms(v);
        v->have_frame = false;
        if (!pixels || width < 1 || height < 1) {
            av_frame_unref(v->frame);
            continue;
        }
        // Look one picture ahead: only the last picture due at ms is converted.
        AVFrame* held = av_frame_clone(v->frame);
        av_frame_unref(v->frame);
        bool next = decode_picture(v);
        if (next && frame_ms(v) <= ms) {
            av_frame_free(&held);
            v->have_frame = true;
            continue;
        }
        v->have_frame = next;
        AVFrame* lookahead = nullptr;
        if (next) {
            lookahead = av_frame_clone(v->frame);
            av_frame_unref(v->frame);
        }
        av_frame_move_ref(v->frame, held);
        av_frame_free(&held);
        bool ok = convert(v, pixels, pitch, width, height);
        av_frame_unref(v->frame);
        if (lookahead) {
            av_frame_move_ref(v->frame, lookahead);
            av_frame_free(&lookahead);
        }
        if (!ok) {
            v->broken = true;
            return os_video_result::ended;
        }
        break;
    }
    if (v->broken) return os_video_result::ended;
    // The sound up to a little past the picture.
    if (v->audio_codec) {
        decode_audio(v);
        while (!v->audio_drained && v->audio_ms < ms + audio_lead_ms && demux_one(v)) decode_audio(v);
        if (v->demux_done) decode_audio(v);
    }
    if (fresh) return os_video_result::picture;
    if (!v->have_frame && (v->video_drained || v->broken) && ms >= v->shown_end_ms) return os_video_result::ended;
    return os_video_result::unchanged;
}

bool video_seek(os_video* v, int64_t ms) {
    if (!v || v->broken) return false;
    int64_t target = v->start_us + std::max<int64_t>(ms, 0) * 1000;
    if (av_seek_frame(v->format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    v->video_packets.clear();
    v->audio_packets.clear();
    avcodec_flush_buffers(v->video_codec);
    if (v->audio_codec) avcodec_flush_buffers(v->audio_codec);
    if (v->resampler) swr_init(v->resampler);
    av_frame_unref(v->frame);
    v->audio.clear();
    v->demux_done = v->video_drained = v->audio_drained = v->have_frame = v->shown_any = false;
    v->shown_end_ms = -1;
    v->audio_ms = ms;
    // Pictures before the target are decoded and dropped, so the next picture shown is the one due at ms.
    while (decode_picture(v)) {
        int64_t at = frame_ms(v);
        if (at + frame_duration_ms(v) > ms) {
            v->have_frame = true;
            v->shown_any = at < ms;  // a picture spanning ms shows at once
            break;
        }
        av_frame_unref(v->frame);
    }
    // Sound from before the target is dropped too: what was decoded and the packets read on the way.
    v->audio.clear();
    if (v->audio_index >= 0) {
        AVRational tb = v->format->streams[v->audio_index]->time_base;
        std::erase_if(v->audio_packets.packets, [&](AVPacket*& p) {
            int64_t at = to_ms(v, p->pts, tb);
            if (at < 0 || at + av_rescale_q(p->duration, tb, {1, 1000}) >= ms) return false;
            av_packet_free(&p);
            return true;
        });
    }
    return !v->broken;
}

void video_take_audio(os_video* video, std::vector<int16_t>& out) {
    if (!video) return;
    out.insert(out.end(), video->audio.begin(), video->audio.end());
    video->audio.clear();
}

}  // namespace

namespace ffmpeg_video {
const os_video_ops ops = {video_open, video_close, video_info, video_frame, video_seek, video_take_audio};
}
