// What the files of the sound folder share: the three locks, the stream list, the streaming
// thread's steps, and the queue that carries the streaming thread's failure reports to the main
// thread. Internal to src/media/sound (and its tests).
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media/sound/sound_stream.h"

// The three locks, always taken in this order when more than one is held: stream_list_lock (every
// stream operation; the streaming thread for each visit), buffer_lock (the streaming thread inside
// the list lock), buffer_list_lock (inside every device and buffer call). All re-entrant. No lock is
// ever held across a sleep or a box.
std::recursive_mutex& stream_list_lock();
std::recursive_mutex& buffer_lock();
std::recursive_mutex& buffer_list_lock();

// Every ring is eight seconds of 44.1 kHz 16-bit stereo, whatever the stream's format; a chunk is
// written when at least 70 % of it is free.
constexpr uint32_t ring_size = 1411200;
constexpr uint32_t refill_threshold = 987840;
// A recorded end time before now, or this far from now either way, counts as reached.
constexpr int64_t end_horizon = 80000;
// Rates a buffer accepts; 0 restores the buffer's own rate.
constexpr int32_t frequency_min = 100;
constexpr int32_t frequency_max = 200000;

// The list, newest first (stream_list_lock).
sound_stream* sound_stream_list_head();
// Unlinks and frees a stream with its buffer and reader (streaming thread, inside the list lock).
void sound_stream_destroy(sound_stream* stream);
// Stops and releases the buffer of every stream that holds one and ends those streams; the device
// calls this before it releases its buffers.
void sound_stream_end_buffered();

// Buffer calls the streaming thread makes on a stream's ring (inside buffer_list_lock; false when the
// device is closed or the mixer refuses).
bool sound_buffer_position(sound_buffer* buffer, uint32_t* play, uint32_t* write);
// Copies size bytes (at most the buffer's size) into the buffer from offset, wrapping at its end.
bool sound_buffer_copy_in(sound_buffer* buffer, uint32_t offset, const uint8_t* data, uint32_t size);
// Fills size bytes from offset with one byte value, wrapping at the end.
bool sound_buffer_fill(sound_buffer* buffer, uint32_t offset, uint32_t size, uint8_t value);

// The streaming thread's steps.
int sound_stream_start(sound_stream* stream);
void sound_stream_write_chunks(sound_stream* stream, int n);
void sound_buffer_write(sound_stream* stream, uint8_t* data, uint32_t size);
void sound_stream_fill_silence(const sound_stream* stream, uint8_t* buffer, uint32_t size);
// Shortens mono 16-bit samples in place to about half by dropping every other zero-crossing
// segment; returns the bytes kept.
uint32_t voice_time_compression(uint8_t* data, uint32_t size);
// One visit of a stream (inside both locks); false when the stream was destroyed.
bool sound_stream_visit(sound_stream* stream);
// One pass over the list as the thread makes it after its 100 ms sleep: nothing unless a pass is
// due. Sleeps 10 ms before each visit with no lock held.
void sound_stream_thread_pass();
// The time of the last pass (multimedia timer ms).
uint32_t sound_stream_last_pass();

// Failure reports of the streaming thread, shown by the main thread with no lock held.
void sound_report_missing(const std::string& name);
std::vector<std::string> sound_reports_take();

// Back to the state of a fresh run: every stream freed, ids counted from 1 again, the device closed with its failure
// forgotten, the one-shot options and reports cleared. The streaming thread keeps running. Tests.
void sound_test_reset();
void sound_device_test_reset();
