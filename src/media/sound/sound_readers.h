// The sound file readers the streaming thread asks for chunks of PCM: WAV (PCM and Microsoft
// ADPCM) and Ogg Vorbis, both read through the data sources, both carrying out a stream's pass
// rules (single file or intro then loop, once, counted or endless, a queued replacement pair taking
// over at the end of the current data). They report a heard pass and the last pass by setting the
// stream's passed_end_time and stop_time to -1 (pending); the streaming thread turns those into times.
//
// Files are found through the data sources without a prompt: a name that is not there is a failure
// of the open (the stream cannot start), never a Retry box, since the readers run on the streaming
// thread. Each read opens the located container again, so no file stays open between chunks.
//
// The ring keeps the format it was made with (the stream's output_format, set by the first open):
// a later part of another format or kind (a WAV loop after an Ogg intro, a replacement of another
// rate) is read by its own reader and converted to the ring's format.
//
// Streaming thread only, except ogg_reader_queue_next (called under the stream list lock).
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>

#include "media/sound/sound_stream.h"

// Source bytes a chunk reads: PCM WAV, then other WAV (ADPCM), then Ogg Vorbis (decoded bytes).
constexpr int32_t wav_pcm_chunk_bytes = 70560;
constexpr int32_t wav_adpcm_chunk_bytes = 17640;
constexpr int32_t ogg_chunk_bytes = 70560;
// Each read of an Ogg file takes at most this many bytes.
constexpr int32_t ogg_read_bytes = 4096;

// Decoded or copied PCM of one read: data stays valid until the stream's next read or its end.
struct sound_chunk {
    const uint8_t* data;
    uint32_t size;
};

// Opens the WAV file (a bare name, through the data sources) as the stream's current part and
// locates it into located_path (sound_name_size bytes): -1 not a ".wav" name, 1 failure (not
// found, no "data" chunk after a "fmt " chunk, a format outside the bounds), 0 ready. The first
// open sets the output format and the chunk sizes; a later one keeps them.
int sound_stream_open_wav(sound_stream* stream, const char* file, char* located_path);
// n chunks of PCM in the output format; false when the stream has no WAV source or has stopped.
bool sound_stream_read_wav(sound_stream* stream, int n, sound_chunk* out);
// Microsoft ADPCM blocks to 16-bit PCM of the same channels; out holds 4 x length bytes. The bytes
// produced; 0 when a block names a predictor the table lacks or the format is not usable.
uint32_t adpcm_decode(const pcm_format& source, const uint8_t* bytes, uint32_t length, const pcm_format& output,
                      uint8_t* out);

// -1 not an ".ogg" name, 1 failure, 0 ready. A replacement queued on the stream before its reader
// existed is handed to the new reader.
int sound_stream_open_ogg(sound_stream* stream);
bool sound_stream_read_ogg(sound_stream* stream, int n, sound_chunk* out);

// One Ogg Vorbis source: a first file and an optional loop file, with their pass rules.
struct ogg_reader;
ogg_reader* ogg_reader_open(const char* file, const char* loop_file, int32_t loops);
void ogg_reader_close(ogg_reader* reader);
void ogg_reader_queue_next(ogg_reader* reader, const char* file, const char* loop_file, int32_t loops);
// The 16-bit PCM format of the current part.
void ogg_reader_format(const ogg_reader* reader, pcm_format* format);
int32_t ogg_reader_reached_loop(const ogg_reader* reader);  // -1 for a null reader
int32_t ogg_reader_loop_count(const ogg_reader* reader);    // -1 for a null reader

// Decoded PCM of one decode: at least `want` bytes unless a pass ended the data or the next part
// has another format; all of it in one format.
struct ogg_decoded {
    const uint8_t* data;
    uint32_t size;
    uint16_t channels;
    uint32_t rate;
};
// 16-bit PCM carrying out the pass rules; the data stays valid until the next call. Null reader:
// want bytes of silence.
ogg_decoded ogg_reader_decode(ogg_reader* reader, uint32_t want);
// Decoded samples (one array of floats per channel) to 16-bit PCM, channels interleaved: each
// sample trunc(f x 32767) limited to 16 bits, NaN as 0. out holds frames x channels x 2 bytes.
void pcm16_from_float(const float* const* pcm, int channels, int frames, uint8_t* out);
// The next at most 4,096 bytes of the current part into buffer: the count, 0 at the part's end, -1
// when the container cannot be read.
int32_t ogg_reader_read_file(ogg_reader* reader, uint8_t* buffer);
// Starts decoding the current part from its first byte: 0, or 1 when its Vorbis headers cannot be
// read (or it is not 1-2 channels).
int ogg_reader_init(ogg_reader* reader);
// Releases the decoder and container state.
void ogg_reader_clear(ogg_reader* reader);
// 1 once the last pass is over (no further data follows).
int32_t ogg_reader_finished(const ogg_reader* reader);

// Releases what the readers made for a stream: a file left open, the Ogg reader, both formats
// (set to null) and the reader's buffers. Call it once when the stream is destroyed.
void sound_stream_close_reader(sound_stream* stream);
