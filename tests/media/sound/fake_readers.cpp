/*
 * Serves registered ".wav" names with chunks of one repeated byte value, while the Ogg and ADPCM
 * functions answer only with failure or nothing. A test registers a sound, the open copies its
 * format and size into the stream, and each read moves read_pos and applies the loop count where a
 * pass ends. The registration has to outlast the reads, since they look the name up again.
 */
#include "tests/media/sound/fake_readers.h"

#include <cstring>
#include <map>
#include <vector>

#include "media/sound/sound_readers.h"

namespace {

struct fake_sound {
    pcm_format format;
    uint32_t bytes;
    uint8_t value;
};
std::map<std::string, fake_sound> sounds;
std::map<const sound_stream*, std::vector<uint8_t>> chunks;

}  // namespace

void fake_sound_add(const std::string& name, const pcm_format& format, uint32_t bytes, uint8_t value) {
    sounds[name] = {format, bytes, value};
}
void fake_sounds_clear() { sounds.clear(); }

int sound_stream_open_wav(sound_stream* stream, const char*, char*) {
    if (!std::strstr(stream->name, ".wav")) return -1;
    auto it = sounds.find(stream->name);
    if (it == sounds.end()) return 1;
    const fake_sound& s = it->second;
    delete stream->source_format;
    delete stream->output_format;
    stream->source_format = new pcm_format(s.format);
    stream->output_format = new pcm_format(s.format);
    stream->source_chunk = stream->output_chunk = 70560 - 70560 % s.format.block_align;
    stream->data_size = static_cast<int32_t>(s.bytes - s.bytes % s.format.block_align);
    stream->read_pos = 0;
    return 0;
}

bool sound_stream_read_wav(sound_stream* stream, int n, sound_chunk* out) {
    if (stream->reader || !stream->source_format || stream->stop_time != 0) return false;
    const fake_sound& s = sounds.at(stream->name);
    int64_t want = int64_t{stream->source_chunk} * n;
    int64_t left = stream->data_size - stream->read_pos;
    // A chunk never spans two passes: 100000 bytes with a chunk of 70560 come as 70560 and then
    // 29440.
    int64_t got = want < left ? want : left;
    std::vector<uint8_t>& data = chunks[stream];
    // A sound of no bytes gives a full request of zeros instead. The bytes stay valid until the
    // stream's next read or its close.
    data.assign(static_cast<std::size_t>(got ? got : want), got ? s.value : 0);
    stream->read_pos += static_cast<int32_t>(got);
    if (stream->read_pos >= stream->data_size) {
        if (stream->loops & 0x40000000) {
            // A counted loop loses one per pass: 0x40000002 becomes 0x40000001, then 0, which ends
            // the stream below. A value of 1 lacks the flag and loops without end.
            int32_t count = (stream->loops & ~0x40000000) - 1;
            stream->loops = count > 0 ? (0x40000000 | count) : 0;
        }
        stream->read_pos = 0;
        // Reported for the first pass only; -1 asks the streaming code to fill in the time.
        if (!stream->passed_end && stream->passed_end_time == 0) stream->passed_end_time = -1;
        if (stream->loops == 0 && stream->stop_time == 0) stream->stop_time = -1;
    }
    *out = {data.data(), static_cast<uint32_t>(data.size())};
    return true;
}

uint32_t adpcm_decode(const pcm_format&, const uint8_t*, uint32_t, const pcm_format&, uint8_t*) { return 0; }
int sound_stream_open_ogg(sound_stream* stream) { return std::strstr(stream->name, ".ogg") ? 1 : -1; }
bool sound_stream_read_ogg(sound_stream*, int, sound_chunk*) { return false; }
ogg_reader* ogg_reader_open(const char*, const char*, int32_t) { return nullptr; }
void ogg_reader_close(ogg_reader*) {}
void ogg_reader_queue_next(ogg_reader*, const char*, const char*, int32_t) {}
void ogg_reader_format(const ogg_reader*, pcm_format*) {}
int32_t ogg_reader_reached_loop(const ogg_reader*) { return -1; }
int32_t ogg_reader_loop_count(const ogg_reader*) { return -1; }
void sound_stream_close_reader(sound_stream* stream) { chunks.erase(stream); }
