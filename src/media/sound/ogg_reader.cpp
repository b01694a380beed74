// The Ogg Vorbis reader: a first file and an optional loop file decoded with libogg and libvorbis,
// read through the data sources in blocks of at most 4,096 bytes, with the pass rules of a stream.
//
// A part is located once (container and offset); each block is read by opening the container,
// seeking to the part's offset plus what was consumed, and closing it again. Decoding a part starts
// with its three Vorbis header packets; the samples become 16-bit PCM, trunc(f x 32767) limited to
// 16 bits, channels interleaved (eight frames at a time with SSE2, the same samples as the plain
// loop, which finishes each run).
//
// At the end of a part: a queued pair takes over when the loop part (or a single file) ended;
// otherwise the pass is counted and the loop file (or the same file) starts again while the loop
// value allows. A pass that yields no sample is the last, whatever the loop value. A next part that
// is not an Ogg file is left to the WAV reader (the reader stops and says so in `handoff`); a next
// part of another format ends the decode where the old format ends.
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/sound/sound_readers_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define OGG_USE_SSE2 1
#endif

namespace {

enum handoff_kind : int32_t { no_handoff = 0, handoff_loop = 1, handoff_replacement = 2 };

}  // namespace

struct ogg_reader {
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_info info;
    vorbis_comment comment;
    ogg_sync_state sync;
    ogg_page page;
    ogg_stream_state container;
    ogg_packet packet;
    char name[sound_name_size];
    char loop_name[sound_name_size];
    char located_path[sound_name_size];
    char located_loop_path[sound_name_size];
    char queued_name[sound_name_size];
    char queued_loop_name[sound_name_size];
    int32_t part;  // 0 first file, 1 loop file
    std::vector<uint8_t> leftover;
    uint16_t leftover_channels;
    uint32_t leftover_rate;
    int32_t entry_offset;
    int32_t consumed;
    int32_t entry_size;
    int32_t ready;
    int32_t reached_loop;  // a pass boundary was crossed since the loop file started
    int32_t loops;
    int32_t queued_loops;
    int32_t queued_unreadable;  // the queued pair could not be held (a name too long)
    int32_t finished;           // the last pass is over
    int32_t handoff;            // handoff_kind: the next part is the WAV reader's
    uint16_t channels;          // of the current part
    uint32_t rate;
    uint64_t pass_frames;  // frames decoded in the current pass
    bool sync_made, stream_made, info_made, dsp_made;
    std::vector<uint8_t> out;
    // The container of a part, held open only within one call (open, decode).
    bool holding;
    std::optional<data_stream> held;
    int32_t held_part;
};

namespace {

// Finds a part through the data sources into the reader's offset and size and the located field.
bool locate(ogg_reader* r, const char* name, char* located) {
    std::optional<located_part> part = sound_part_find(name);
    if (!part || part->offset > uint64_t(INT32_MAX) || part->size > uint64_t(INT32_MAX)) return false;
    std::memcpy(located, part->container.c_str(), part->container.size() + 1);
    r->held.reset();
    r->entry_offset = int32_t(part->offset);
    r->entry_size = int32_t(part->size);
    r->consumed = 0;
    return true;
}

int16_t sample_of(float f) {
    double v = double(f) * 32767.0;
    if (v != v) return 0;
    v = std::clamp(v, -32768.0, 32767.0);
    return int16_t(v);
}

#if OGG_USE_SSE2
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// sample_of on four samples, as 32-bit lanes. The product is made in double, as there: 24 bits of
// sample times 15 of scale are exact, so the truncation sees the true value, never a float product
// rounded up to the next integer. A sample beyond +-2 is first brought to +-2, which keeps the
// product within 32 bits; the 16-bit limit of the pack then gives what the clamp gives.
inline __m128i samples4(const float* p) {
    __m128 f = _mm_loadu_ps(p);
    f = _mm_and_ps(f, _mm_cmpord_ps(f, f));  // NaN becomes 0
    f = _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-2.0f)), _mm_set1_ps(2.0f));
    const __m128d scale = _mm_set1_pd(32767.0);
    const __m128i lo = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(f), scale));
    const __m128i hi = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(f, f)), scale));
    return _mm_unpacklo_epi64(lo, hi);
}
// Eight samples limited to 16 bits.
inline __m128i samples8(const float* p) { return _mm_packs_epi32(samples4(p), samples4(p + 4)); }

// The frames in whole groups of eight; the count done.
int pcm16_from_float_sse2(const float* const* pcm, int channels, int frames, uint8_t* out) {
    int i = 0;
    const float* left = pcm[0];
    if (channels == 1) {
        for (; i + 8 <= frames; i += 8) store16(out + 2 * i, samples8(left + i));
    } else if (channels == 2) {
        const float* right = pcm[1];
        for (; i + 8 <= frames; i += 8) {
            const __m128i l = samples8(left + i), r = samples8(right + i);
            store16(out + 4 * i, _mm_unpacklo_epi16(l, r));
            store16(out + 4 * i + 16, _mm_unpackhi_epi16(l, r));
        }
    }
    return i;
}
#endif

// Runs one packet through the decoder and appends its samples.
void take_packet(ogg_reader* r, std::vector<uint8_t>& made) {
    if (vorbis_synthesis(&r->block, &r->packet) == 0) vorbis_synthesis_blockin(&r->dsp, &r->block);
    const int channels = r->channels;
    const int run = ogg_read_bytes / channels;
    float** pcm;
    int frames;
    while ((frames = vorbis_synthesis_pcmout(&r->dsp, &pcm)) > 0) {
        const int take = std::min(frames, run);
        std::size_t at = made.size();
        made.resize(at + std::size_t(take) * channels * 2);
        pcm16_from_float(pcm, channels, take, made.data() + at);
        vorbis_synthesis_read(&r->dsp, take);
        r->pass_frames += uint64_t(take);
    }
}

// After a new part started: true when what was made so far is in another format, so the decode
// ends here; the format of the data is the new part's when nothing was made yet.
bool format_changes(ogg_reader* r, const std::vector<uint8_t>& made, uint16_t& channels, uint32_t& rate) {
    if (made.empty()) {
        channels = r->channels;
        rate = r->rate;
        return false;
    }
    return channels != r->channels || rate != r->rate;
}

// Starts the part of that name (the first file or the loop file, by r->part) from its first sample,
// or hands it to the WAV reader (handoff set) when it is not an Ogg file. False when it cannot be
// read: the last pass is then over.
bool start_part(ogg_reader* r, const char* name, handoff_kind other_kind) {
    if (!sound_name_is_ogg(name)) {
        r->handoff = other_kind;
        return true;
    }
    char* located = r->part == 1 ? r->located_loop_path : r->located_path;
    if (locate(r, name, located) && ogg_reader_init(r) == 0) return true;
    r->finished = 1;
    return false;
}

// The current part has ended: true when the decode ends here.
bool end_of_part(ogg_reader* r, const std::vector<uint8_t>& made, uint16_t& channels, uint32_t& rate) {
    const bool empty_pass = r->pass_frames == 0;
    ogg_reader_clear(r);
    r->pass_frames = 0;
    if ((r->queued_name[0] || r->queued_unreadable) && (r->part == 1 || !r->loop_name[0])) {
        r->part = 0;
        r->reached_loop = 1;
        r->loops = r->queued_loops;
        const bool unreadable = r->queued_unreadable;
        std::memcpy(r->name, r->queued_name, sizeof r->name);
        std::memcpy(r->loop_name, r->queued_loop_name, sizeof r->loop_name);
        r->queued_name[0] = r->queued_loop_name[0] = '\0';
        r->queued_unreadable = 0;
        if (unreadable) r->finished = 1;
        if (unreadable || !start_part(r, r->name, handoff_replacement) || r->handoff) return true;
        return format_changes(r, made, channels, rate);
    }
    r->reached_loop = 1;
    r->loops = loop_value_after_pass(r->loops);
    if (empty_pass) r->loops = 0;  // nothing to play again: the stream ends whatever its loop value
    if (r->loops == 0) {
        r->finished = 1;
        return true;
    }
    if (r->part == 0 && r->loop_name[0]) {
        r->part = 1;
        r->reached_loop = 0;
        if (!start_part(r, r->loop_name, handoff_loop) || r->handoff) return true;
    } else if (ogg_reader_init(r) != 0) {
        r->finished = 1;
        return true;
    }
    return format_changes(r, made, channels, rate);
}

ogg_decoded zeros(ogg_reader* r, uint32_t want) {
    r->out.assign(want, 0);
    return {r->out.data(), want, r->channels, r->rate};
}

}  // namespace

void pcm16_from_float(const float* const* pcm, int channels, int frames, uint8_t* out) {
    int i = 0;
#if OGG_USE_SSE2
    i = pcm16_from_float_sse2(pcm, channels, frames, out);
#endif
    uint8_t* p = out + std::size_t(i) * std::size_t(channels) * 2;
    for (; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const int16_t v = sample_of(pcm[c][i]);
            *p++ = uint8_t(v);
            *p++ = uint8_t(uint16_t(v) >> 8);
        }
}

// Holds the current part's container open until the call that asked for it returns, so that the
// blocks of one call need one open.
struct held_container {
    ogg_reader* r;
    explicit held_container(ogg_reader* reader) : r(reader) { r->holding = true; }
    ~held_container() {
        r->holding = false;
        r->held.reset();
    }
};

int32_t ogg_reader_read_file(ogg_reader* r, uint8_t* buffer) {
    const int32_t want = std::min(r->entry_size - r->consumed, ogg_read_bytes);
    auto open_part = [r]() -> std::optional<data_stream> {
        os_file f = os_file_open(r->part == 1 ? r->located_loop_path : r->located_path, "rb");
        if (!f) return std::nullopt;
        return data_stream_whole(std::move(f));
    };
    std::optional<data_stream> once;
    if (r->holding && (!r->held || r->held_part != r->part)) {
        r->held = open_part();
        r->held_part = r->part;
    } else if (!r->holding) {
        once = open_part();
    }
    std::optional<data_stream>& s = r->holding ? r->held : once;
    if (!s) return -1;
    const uint64_t at = uint64_t(int64_t(r->entry_offset) + r->consumed);
    if (data_stream_tell(*s) != at && !data_stream_seek(*s, int64_t(at), data_seek::set)) return -1;
    if (want <= 0) return 0;
    const int32_t got = int32_t(data_stream_read(*s, buffer, std::size_t(want)));
    r->consumed += got;
    return got == want ? got : -1;
}

void ogg_reader_clear(ogg_reader* r) {
    if (r->dsp_made) {
        vorbis_block_clear(&r->block);
        vorbis_dsp_clear(&r->dsp);
    }
    if (r->info_made) {
        vorbis_comment_clear(&r->comment);
        vorbis_info_clear(&r->info);
    }
    if (r->stream_made) ogg_stream_clear(&r->container);
    if (r->sync_made) ogg_sync_clear(&r->sync);
    r->dsp_made = r->info_made = r->stream_made = r->sync_made = false;
    r->ready = 0;
}

int ogg_reader_init(ogg_reader* r) {
    ogg_reader_clear(r);
    r->consumed = 0;
    ogg_sync_init(&r->sync);
    r->sync_made = true;
    auto read_block = [&] {
        char* buffer = ogg_sync_buffer(&r->sync, ogg_read_bytes);
        int32_t n = buffer ? ogg_reader_read_file(r, reinterpret_cast<uint8_t*>(buffer)) : -1;
        if (n > 0) ogg_sync_wrote(&r->sync, n);
        return n;
    };
    if (read_block() <= 0) return 1;
    if (ogg_sync_pageout(&r->sync, &r->page) != 1) return 1;
    ogg_stream_init(&r->container, ogg_page_serialno(&r->page));
    r->stream_made = true;
    vorbis_info_init(&r->info);
    vorbis_comment_init(&r->comment);
    r->info_made = true;
    if (ogg_stream_pagein(&r->container, &r->page) < 0) return 1;
    if (ogg_stream_packetout(&r->container, &r->packet) != 1) return 1;
    if (vorbis_synthesis_headerin(&r->info, &r->comment, &r->packet) < 0) return 1;
    int headers = 1;
    while (headers < 3) {
        int got = ogg_sync_pageout(&r->sync, &r->page);
        if (got < 0) continue;
        if (got == 0) {
            if (read_block() <= 0) return 1;
            continue;
        }
        ogg_stream_pagein(&r->container, &r->page);
        while (headers < 3) {
            int p = ogg_stream_packetout(&r->container, &r->packet);
            if (p == 0) break;
            if (p < 0 || vorbis_synthesis_headerin(&r->info, &r->comment, &r->packet) < 0) return 1;
            ++headers;
        }
    }
    // The ring holds one or two channels.
    if (r->info.channels < 1 || r->info.channels > 2 || r->info.rate < 1) return 1;
    if (vorbis_synthesis_init(&r->dsp, &r->info) != 0) return 1;
    vorbis_block_init(&r->dsp, &r->block);
    r->dsp_made = true;
    r->channels = uint16_t(r->info.channels);
    r->rate = uint32_t(r->info.rate);
    r->ready = 1;
    return 0;
}

ogg_reader* ogg_reader_open(const char* file, const char* loop_file, int32_t loops) {
    if (std::strlen(file) >= std::size_t(sound_name_size) || std::strlen(loop_file) >= std::size_t(sound_name_size))
        return nullptr;
    ogg_reader* r = new ogg_reader{};
    std::strcpy(r->name, file);
    std::strcpy(r->loop_name, loop_file);
    r->loops = loops;
    bool ready;
    {
        held_container hold(r);
        ready = locate(r, file, r->located_path) && ogg_reader_init(r) == 0;
    }
    if (!ready) {
        ogg_reader_close(r);
        return nullptr;
    }
    return r;
}

void ogg_reader_close(ogg_reader* r) {
    if (!r) return;
    ogg_reader_clear(r);
    delete r;
}

void ogg_reader_queue_next(ogg_reader* r, const char* file, const char* loop_file, int32_t loops) {
    if (!r) return;
    const bool held = sound_name_copy(r->queued_name, file) && sound_name_copy(r->queued_loop_name, loop_file);
    r->queued_unreadable = !held;
    if (!held) r->queued_name[0] = r->queued_loop_name[0] = '\0';
    r->queued_loops = loops;
    r->loops = 1;  // endless until the switch
    r->reached_loop = 0;
}

void ogg_reader_format(const ogg_reader* r, pcm_format* format) { *format = pcm16_format(r->channels, r->rate); }
int32_t ogg_reader_reached_loop(const ogg_reader* r) { return r ? r->reached_loop : -1; }
int32_t ogg_reader_loop_count(const ogg_reader* r) { return r ? r->loops : -1; }
int32_t ogg_reader_finished(const ogg_reader* r) { return r ? r->finished : 0; }

ogg_decoded ogg_reader_decode(ogg_reader* r, uint32_t want) {
    if (!r) {
        static thread_local std::vector<uint8_t> silence;
        silence.assign(want, 0);
        return {silence.data(), want, 2, 44100};
    }
    if (!r->leftover.empty()) {
        r->out.swap(r->leftover);
        r->leftover.clear();
        return {r->out.data(), uint32_t(r->out.size()), r->leftover_channels, r->leftover_rate};
    }
    if (r->finished || r->handoff || !r->ready) return zeros(r, want);

    held_container hold(r);
    std::vector<uint8_t>& made = r->out;
    made.clear();
    made.reserve(65536);
    uint16_t channels = r->channels;
    uint32_t rate = r->rate;
    bool stop = false;
    while (!stop && made.size() < want) {
        int got = ogg_sync_pageout(&r->sync, &r->page);
        if (got < 0) continue;
        if (got == 1) {
            const bool last = ogg_page_eos(&r->page);
            if (ogg_stream_pagein(&r->container, &r->page) == 0)
                for (int p; (p = ogg_stream_packetout(&r->container, &r->packet)) != 0;)
                    if (p == 1) take_packet(r, made);
            if (last) stop = end_of_part(r, made, channels, rate);
            continue;
        }
        char* buffer = ogg_sync_buffer(&r->sync, ogg_read_bytes);
        int32_t n = buffer ? ogg_reader_read_file(r, reinterpret_cast<uint8_t*>(buffer)) : -1;
        if (n < 0) return zeros(r, want);
        if (n == 0) {
            stop = end_of_part(r, made, channels, rate);
            continue;
        }
        ogg_sync_wrote(&r->sync, n);
    }
    const std::size_t most = std::size_t(want) * 4;
    if (made.size() > most) {
        r->leftover.assign(made.begin() + std::ptrdiff_t(most), made.end());
        r->leftover_channels = channels;
        r->leftover_rate = rate;
        made.resize(most);
    }
    return {made.data(), uint32_t(made.size()), channels, rate};
}

// ---- the stream's side ----

int sound_stream_attach_ogg(sound_stream* stream, const char* file, const char* loop_file) {
    ogg_reader* r = ogg_reader_open(file, loop_file ? loop_file : "", stream->loops);
    if (!r) return 1;
    // A replacement queued before the reader existed is the reader's now.
    if (stream->queued_name[0]) {
        ogg_reader_queue_next(r, stream->queued_name, stream->queued_loop_name, stream->queued_loops);
        stream->queued_name[0] = stream->queued_loop_name[0] = '\0';
    }
    ogg_reader_close(stream->reader);
    stream->reader = r;
    pcm_format f;
    ogg_reader_format(r, &f);
    if (!stream->source_format) stream->source_format = new pcm_format;
    *stream->source_format = f;
    stream->source_chunk = ogg_chunk_bytes;
    if (!stream->output_format) {
        stream->output_format = new pcm_format(f);
        stream->output_chunk = ogg_chunk_bytes;
    }
    return 0;
}

int sound_stream_open_ogg(sound_stream* stream) {
    if (!sound_name_is_ogg(stream->name)) return -1;
    return sound_stream_attach_ogg(stream, stream->name, stream->loop_name);
}

bool sound_stream_read_ogg(sound_stream* stream, int n, sound_chunk* out) {
    ogg_reader* r = stream->reader;
    if (!r || stream->stop_time != 0) return false;
    const ogg_decoded d = ogg_reader_decode(r, uint32_t(std::max(stream->output_chunk, 0)) * uint32_t(std::max(n, 0)));
    sound_chunk_deliver(stream, {d.data, d.size}, {d.rate, d.channels, 16}, out);
    if (r->reached_loop && stream->passed_end_time == 0) stream->passed_end_time = -1;
    // What the last decode kept back is still to come: the end and a change of reader wait for it.
    if (!r->leftover.empty()) return true;
    if (r->finished) sound_stream_end_data(stream);
    if (!r->handoff) return true;

    // The next part is a WAV file: the stream carries on with the WAV reader from here.
    const bool loop_part = r->handoff == handoff_loop;
    std::memcpy(stream->name, r->name, sizeof stream->name);
    std::memcpy(stream->loop_name, r->loop_name, sizeof stream->loop_name);
    std::memcpy(stream->queued_name, r->queued_name, sizeof stream->queued_name);
    std::memcpy(stream->queued_loop_name, r->queued_loop_name, sizeof stream->queued_loop_name);
    stream->queued_loops = r->queued_loops;
    stream->loops = r->loops;
    stream->in_loop_part = loop_part;
    ogg_reader_close(r);
    stream->reader = nullptr;
    int result = loop_part ? sound_stream_open_part(stream, stream->loop_name, nullptr, stream->located_loop_path)
                           : sound_stream_open_part(stream, stream->name, stream->loop_name, stream->located_path);
    if (result != 0) sound_stream_end_data(stream);
    return true;
}
