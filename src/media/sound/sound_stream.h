// Sound streams: every sound the program plays (music, sound effects, voices) is one stream in one
// list, steered by the main thread through the operations below and opened, fed, ended and freed by
// the single streaming thread from WAV or Ogg Vorbis files. Each stream owns one mixer buffer used as
// a looping ring. Also the sound device: the mixer with its buffer list, and the locks the main
// thread and the streaming thread share.
//
// `volume_permille`: the volume scale of the whole sound subsystem, 0 silent ... 1000 full, linear.
// `loop_value`: 0 plays once; bit 30 set (0x40000000) plays the number of passes in the other bits
// (a first part and each pass of the loop part count one each); any other nonzero value loops
// without end.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/os_audio.h"

// A "fmt " chunk holds at most this many bytes; past its 18 bytes of fields come extra bytes.
constexpr int pcm_format_chunk_max = 1024;
constexpr int pcm_extra_max = pcm_format_chunk_max - 18;

// The format record of a WAV "fmt " chunk, as it stands in the file.
struct pcm_format {
    uint16_t tag;  // 1 PCM, 2 Microsoft ADPCM
    uint16_t channels;
    uint32_t rate;
    uint32_t bytes_per_second;
    uint16_t block_align;
    uint16_t bits;
    uint16_t extra_size;
    // The extra bytes that the chunk holds (ADPCM: samples per block, coefficient count, the
    // coefficient pairs), at most extra_size of them; the rest are 0.
    uint8_t extra[pcm_extra_max];
};

struct sound_buffer {
    os_audio_buffer buffer;
    int32_t last_volume;  // last attenuation sent, hundredths of a decibel
    sound_buffer* prev;
    sound_buffer* next;
};

struct ogg_reader;

constexpr int sound_name_size = 260;

struct sound_stream {
    char name[sound_name_size];       // first part, lower-cased, with extension
    char loop_name[sound_name_size];  // plays after the first part; empty for a single file
    char located_path[sound_name_size];
    char located_loop_path[sound_name_size];
    char queued_name[sound_name_size];  // replacement pair; empty when none
    char queued_loop_name[sound_name_size];
    pcm_format* source_format;
    pcm_format* output_format;  // the ring's format (16-bit PCM for ADPCM and Ogg sources)
    int32_t id;                 // > 0, unique during the run
    sound_buffer* buffer;       // null until the streaming thread has started the stream
    uint32_t write_pos;
    uint32_t play_pos;
    std::FILE* file;  // only while a WAV header is parsed
    int32_t data_start;
    int32_t read_pos;
    int32_t data_size;
    int32_t source_chunk;
    int32_t output_chunk;
    int32_t passed_end;  // 1 once the first full pass has been heard; status then reads -1
    int32_t in_loop_part;
    int32_t active;
    int32_t loops;
    int32_t queued_loops;
    int32_t volume;  // volume_permille
    uint32_t fade_start;  // multimedia-timer ms; 0 = no fade
    int32_t fade_duration;
    int32_t fade_from;
    int32_t fade_delta;
    int32_t volume_dirty;
    int32_t stop_at_fade_end;
    int32_t stop_time;        // 0 none; -1 pending; else the time the stream stops
    int32_t passed_end_time;  // 0 none; -1 pending; else the time passed_end is set
    int32_t pause_state;      // 0 playing, 1 pause requested, -1 paused
    int32_t resume_request;
    int32_t pan_request;
    int32_t pan;
    int32_t frequency_request;
    int32_t frequency;
    ogg_reader* reader;  // Ogg sources only
    int32_t speed_up;
    sound_stream* prev;
    sound_stream* next;
};

// Stream operations (main thread). An id of 0 or of a stream no longer listed does nothing.
int32_t sound_stream_create(const char* file, int32_t volume, int32_t loops);
int32_t sound_stream_create_pair(const char* file, const char* loop_file, int32_t volume, int32_t loops);
int32_t sound_stream_add(const char* file, const char* loop_file, int32_t volume, int32_t loops);
void sound_stream_queue_replace(int32_t id, const char* file, const char* loop_file, int32_t loops);
void sound_stream_stop(int32_t id);
int32_t sound_stream_status(int32_t id);
void sound_stream_clear_passed(int32_t id);
void sound_stream_set_volume(int32_t id, int32_t volume);
void sound_stream_fade(int32_t id, int32_t target, int32_t ms);
void sound_stream_fadeout(int32_t id, int32_t target, int32_t ms);
void sound_stream_set_pan(int32_t id, int32_t pan);
void sound_stream_set_frequency(int32_t id, int32_t hz);
void sound_stream_pause(int32_t id);
void sound_stream_resume(int32_t id);
void sound_stream_next_speedup();
void sound_stream_next_pan(int32_t pan);
sound_stream* sound_stream_find(int32_t id);
void InitDDS();
// Shows the failure boxes the streaming thread left ("ファイル[%s]が発見できませんでした。" for a
// stream that could not start), with no lock held. Every stream operation and InitDDS call it first;
// the main loop may call it on its own too.
void sound_stream_show_reports();

// The device.
int sound_device_open();  // 0 ready, 1 failed now, -1 failed earlier
void sound_device_close();
int sound_device_is_open();
int32_t volume_to_db(int32_t v, int32_t max);
// A buffer of size bytes holding the data, or silence when data is nullptr.
sound_buffer* sound_buffer_create(const void* data, uint32_t size, const pcm_format& format);
void sound_buffer_play(sound_buffer* buffer, int looping);
void sound_buffer_resume(sound_buffer* buffer, int looping);
void sound_buffer_stop(sound_buffer* buffer);
void sound_buffer_set_volume(sound_buffer* buffer, int32_t attenuation);
void sound_buffer_set_pan(sound_buffer* buffer, int32_t pan);
void sound_buffer_set_frequency(sound_buffer* buffer, int32_t hz);
void sound_buffer_release(sound_buffer* buffer);
