// Sound output: one software mixer of secondary buffers, the same code under both backends.
//
// The device is opened, then given a primary format; a format it refuses leaves the earlier one (the
// caller tries its candidates in order and keeps the first accepted). A buffer holds 8- or 16-bit PCM
// of one or two channels at any rate and is a ring: it plays from its play cursor to its end and,
// when looping, on from its start; played once it stops at its end. A lock gives one or two regions
// (two when the range wraps past the end) to write; unlocking hands them back. The mixer resamples
// each playing buffer linearly to the device rate, applies volume and pan, and sums into 16-bit stereo
// with saturation.
//
// Volume is an attenuation in hundredths of a decibel, -10000 (silent) to 0 (full), a gain of
// 10^(a/2000). Pan is in hundredths of a decibel too, -10000 (left only) to 10000 (right only): the
// side away from the pan is attenuated by |pan|, the other side is at full gain. Frequency is the
// rate the buffer plays at; 0 restores the buffer's own rate.
//
// The sdl backend mixes in SDL's audio callback under the mixer's own lock; the headless backend
// renders exactly the frames its virtual clock has passed. Any thread may call; no call waits for an
// engine lock.
#pragma once
#include <cstdint>

struct os_audio_format {
    uint32_t rate;      // samples per second per channel
    uint16_t channels;  // 1 or 2
    uint16_t bits;      // 8 (unsigned) or 16 (signed, little-endian)
};

using os_audio_buffer = uint32_t;  // 0 = none; never reused within a run

struct os_audio_region {
    uint8_t* data;
    uint32_t size;
};

// Opens the device (no format yet: the mixer renders silence until one is set). False when it
// cannot be opened; true at once when it is open already.
bool os_audio_open();
// Releases every buffer and the device.
void os_audio_close();
bool os_audio_is_open();
// The device's format; false when refused (the earlier format stays) or the device is closed.
bool os_audio_set_format(const os_audio_format& format);
// The accepted format, or a zero record while none is.
os_audio_format os_audio_format_now();

// A buffer of size bytes (whole blocks) filled with silence; 0 on failure or a bad format.
os_audio_buffer os_audio_buffer_create(const os_audio_format& format, uint32_t size);
void os_audio_buffer_release(os_audio_buffer buffer);

// Locks size bytes from offset (both taken modulo the buffer's size, size at most the buffer's
// size): regions[0] always, regions[1] with size 0 unless the range wraps. False on failure.
bool os_audio_buffer_lock(os_audio_buffer buffer, uint32_t offset, uint32_t size, os_audio_region regions[2]);
void os_audio_buffer_unlock(os_audio_buffer buffer, const os_audio_region regions[2]);

bool os_audio_buffer_play(os_audio_buffer buffer, bool looping);
bool os_audio_buffer_stop(os_audio_buffer buffer);
bool os_audio_buffer_set_position(os_audio_buffer buffer, uint32_t offset);
// The play cursor (the next byte to be heard) and the write cursor (where writing is safe from).
bool os_audio_buffer_position(os_audio_buffer buffer, uint32_t* play, uint32_t* write);
bool os_audio_buffer_playing(os_audio_buffer buffer);
bool os_audio_buffer_set_volume(os_audio_buffer buffer, int32_t attenuation);
bool os_audio_buffer_set_pan(os_audio_buffer buffer, int32_t pan);
bool os_audio_buffer_set_frequency(os_audio_buffer buffer, uint32_t hz);
