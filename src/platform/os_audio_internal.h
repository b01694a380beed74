// The part of a backend that carries sound out, and the mixer's side of it. os_audio.cpp keeps the
// buffers and does all the mixing; a backend only opens its output, takes or refuses formats and pulls
// mixed frames. Internal to src/platform.
//
// Locks: the mixer's own lock guards the buffers and is held only inside os_audio_mix and the
// buffer calls; the device calls (open, close, set_format) are serialised by a second lock taken
// before it. The backend's calls are made with neither the mixer's lock held, so a backend may wait
// for its own mixing thread (SDL_CloseAudioDevice waits for the callback).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/os_audio.h"

struct os_audio_backend {
    // Opens the output, no format yet. False when there is none.
    bool (*open)();
    // The device is to take this format (checked valid); from then on the backend pulls frames at its
    // rate. False refuses it: the earlier format stays.
    bool (*set_format)(const os_audio_format& format);
    void (*close)();
};

// Installs the backend's part (null: none, every open fails), closes the mixer and forgets every
// buffer and injected failure.
void os_audio_install(const os_audio_backend* backend);

// Mixes the next frames of every playing buffer into out: 16-bit stereo, left then right, at the
// device's rate, moving their play cursors on. Silence while the device is closed or has no format.
void os_audio_mix(int16_t* out, uint32_t frames);

// Injected failures (tests): while set, every lock or every cursor read fails.
void os_audio_fail_locks(bool fail);
void os_audio_fail_positions(bool fail);

// What a buffer is doing, for tests.
struct os_audio_buffer_state {
    os_audio_format format;
    uint32_t size;  // bytes
    bool playing, looping;
    uint32_t play_cursor;  // bytes
    int32_t volume, pan;
    uint32_t frequency;  // as set: 0 = the buffer's own rate
    uint32_t locks;      // regions locked and not yet unlocked
};
std::optional<os_audio_buffer_state> os_audio_buffer_state_of(os_audio_buffer buffer);
// Every buffer alive, oldest first.
std::vector<os_audio_buffer> os_audio_buffers();

// A channel's gain for an attenuation in hundredths of a decibel, 1 << 16 for 0 and 0 at -10000 and
// below: 10^(a/2000), rounded.
int32_t os_audio_gain_q16(int32_t attenuation);
