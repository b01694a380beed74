// What the WAV and Ogg readers share: finding a part through the data sources, opening a part with
// the reader of its kind, and converting decoded PCM to the format of the stream's ring.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/files/data_stream.h"
#include "media/sound/sound_readers.h"

// The shape of PCM samples: 8-bit unsigned or 16-bit signed, 1 or 2 channels interleaved.
struct pcm_shape {
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
    bool operator==(const pcm_shape&) const = default;
};

// A part found through the data sources, without a prompt: the open stream, the container that
// holds it (archive or loose file, at most 259 bytes) and where its first byte lies there.
struct located_part {
    data_stream stream;
    std::string container;
    uint64_t offset;
    uint64_t size;
};
// None when the name is longer than 259 bytes, is not found, or its container's path does not fit.
std::optional<located_part> sound_part_find(const char* name);

bool sound_name_is_wav(const char* name);
bool sound_name_is_ogg(const char* name);
// Copies text into a field of sound_name_size bytes; false (field emptied) when it does not fit.
bool sound_name_copy(char* field, const char* text);

// The linear resampler's place between two reads: the fraction of the way from the previous input
// frame to the next, in 1/2^32 frames, and the previous frame.
struct resample_state {
    pcm_shape from{};
    uint64_t phase = 0;
    int32_t last[2] = {0, 0};
    bool started = false;
};

// The largest ratio of rates a conversion follows; past it nothing is made.
constexpr uint32_t pcm_convert_ratio_max = 64;
// Converts the whole frames of `in` (shape from) to shape to, appended to out. The same shape is
// copied as it is.
void pcm_convert(std::span<const uint8_t> in, pcm_shape from, pcm_shape to, resample_state& state,
                 std::vector<uint8_t>& out);

// The readers' per-stream buffers: the bytes handed out by the last read and the resampler.
struct stream_reader_state {
    std::vector<uint8_t> out;
    std::vector<uint8_t> work;
    resample_state resample;
};
stream_reader_state& stream_reader_state_of(const sound_stream* stream);
void stream_reader_state_drop(const sound_stream* stream);

pcm_shape pcm_shape_of(const pcm_format& format);
// A 16-bit PCM format record of that many channels and rate.
pcm_format pcm16_format(uint16_t channels, uint32_t rate);
// Hands `data` (of shape from) to the stream's caller in the ring's shape.
void sound_chunk_deliver(sound_stream* stream, std::span<const uint8_t> data, pcm_shape from, sound_chunk* out);

// Opens `file` as the stream's current part with the reader of its kind (a ".wav" name with the WAV
// reader, into located; an ".ogg" name as a new Ogg reader of file and loop_file), keeping the
// ring's format: 0 ready, else the part cannot be read.
int sound_stream_open_part(sound_stream* stream, const char* file, const char* loop_file, char* located);
// A `loop_value` after one pass: a counted value loses a pass (0 once none is left); others stay.
constexpr int32_t loop_value_after_pass(int32_t loops) {
    if (!(loops & 0x40000000)) return loops;
    uint32_t count = uint32_t(loops) & ~0x40000000u;
    return count <= 1 ? 0 : int32_t((count - 1) | 0x40000000u);
}
// Makes an Ogg reader of file and loop_file the stream's source (the first one sets the output
// format and the chunk sizes): 0, or 1 when the file's Vorbis headers cannot be read.
int sound_stream_attach_ogg(sound_stream* stream, const char* file, const char* loop_file);
// Ends the stream at the end of the data already read: its pass is heard, and nothing follows.
void sound_stream_end_data(sound_stream* stream);
