// A stand-in mixer for the sound tests: rings whose play cursors follow the virtual clock, and what
// each buffer played, rendered lazily.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/os_audio.h"

struct fake_audio_buffer_state {
    bool exists = false;
    bool playing = false;
    bool looping = false;
    int32_t volume = 0, pan = 0;
    uint32_t frequency = 0;
    uint32_t play = 0;
    std::vector<uint8_t> heard;  // every byte played, in order
    std::vector<int32_t> volumes;  // every attenuation sent
};

void fake_audio_reset();
void fake_audio_fail_open(bool fail);
void fake_audio_refuse_rate(uint32_t rate, uint16_t channels);
void fake_audio_fail_lock(bool fail);
void fake_audio_fail_position(bool fail);
// Also of a released buffer (until the reset): what it played up to its release.
fake_audio_buffer_state fake_audio_state(os_audio_buffer buffer);
int fake_audio_buffers();
std::vector<os_audio_buffer> fake_audio_buffer_ids();
os_audio_format fake_audio_format();
