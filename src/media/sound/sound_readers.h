// The sound file readers the streaming thread asks for chunks of PCM: WAV (PCM and Microsoft
// ADPCM) and Ogg Vorbis, both read through the data sources, both carrying out a stream's pass
// rules (single file or intro then loop, once, counted or endless, a queued replacement pair taking
// over at the end of the current data). They report a heard pass and the last pass by setting the
// stream's passed_end_time and stop_time to -1 (pending); the streaming thread turns those into times.
//
// Streaming thread only, except ogg_reader_queue_next (called under the stream list lock).
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>

#include "media/sound/sound_stream.h"

// Decoded or copied PCM of one read: data stays valid until the stream's next read or its end.
struct sound_chunk {
    const uint8_t* data;
    uint32_t size;
};

// -1 not a ".wav" name, 1 failure, 0 ready.
int sound_stream_open_wav(sound_stream* stream, std::FILE* file, const char* located_path);
// n chunks of PCM in the output format; false when nothing more comes.
bool sound_stream_read_wav(sound_stream* stream, int n, sound_chunk* out);
// Microsoft ADPCM blocks to 16-bit PCM; the bytes produced.
uint32_t adpcm_decode(const pcm_format& source, const uint8_t* bytes, uint32_t length, const pcm_format& output,
                      uint8_t* out);

// -1 not an ".ogg" name, 1 failure, 0 ready.
int sound_stream_open_ogg(sound_stream* stream);
bool sound_stream_read_ogg(sound_stream* stream, int n, sound_chunk* out);

ogg_reader* ogg_reader_open(const char* file, const char* loop_file, int32_t loops);
void ogg_reader_close(ogg_reader* reader);
void ogg_reader_queue_next(ogg_reader* reader, const char* file, const char* loop_file, int32_t loops);
void ogg_reader_format(const ogg_reader* reader, pcm_format* format);
int32_t ogg_reader_reached_loop(const ogg_reader* reader);  // -1 for a null reader
int32_t ogg_reader_loop_count(const ogg_reader* reader);    // -1 for a null reader

// Releases what a stream's reader holds (a file left open, the Ogg reader).
void sound_stream_close_reader(sound_stream* stream);
