// The sdl backend's sound output: one SDL audio device of 16-bit stereo whose callback mixes under
// the mixer's own lock (os_audio_mix takes nothing else), so no engine lock is ever waited for on
// SDL's audio thread.
//
// The device opens with SDL's audio subsystem at 44,100 Hz; a format of another rate reopens it at
// that rate, so the mixer always renders at the rate SDL pulls (SDL converts to the hardware's own).
// Without an audio driver that opens, the open fails and the program plays nothing.
#include <SDL.h>

#include "platform/os_audio_internal.h"
#include "platform/sdl/sdl_audio.h"

namespace {

constexpr int default_rate = 44100;
constexpr Uint16 period_frames = 1024;

SDL_AudioDeviceID device = 0;
int device_rate = 0;

void SDLCALL pull(void*, Uint8* stream, int len) {
    os_audio_mix(reinterpret_cast<int16_t*>(stream), uint32_t(len) / 4);
}

bool open_device(int rate) {
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = period_frames;
    want.callback = pull;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return false;
    device_rate = rate;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void close_device() {
    if (device) SDL_CloseAudioDevice(device);
    device = 0;
    device_rate = 0;
}

bool s_open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (open_device(default_rate)) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

bool s_set_format(const os_audio_format& format) {
    if (int(format.rate) == device_rate) return true;
    // The mixer still has the earlier format: the old device stops before it would pull the new rate.
    const int earlier = device_rate;
    close_device();
    if (open_device(int(format.rate))) return true;
    open_device(earlier);
    return false;
}

void s_close() {
    close_device();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const os_audio_backend sdl_audio_backend = {s_open, s_set_format, s_close};

}  // namespace

void sdl_audio_install() { os_audio_install(&sdl_audio_backend); }
