// The mixer of os_audio.h against SDL_MixAudioFormat on the same work: one device period of 1,024
// frames of 16-bit stereo at 44,100 Hz from 32 looping 16-bit stereo buffers at three quarters of full
// volume. In "same_rate" every buffer plays at the device's rate; in "resampled" 8 of them hold
// 22,050 Hz and 4 hold 48,000 Hz, which the SDL side converts with an SDL_AudioStream each before
// mixing them. Prints the time of ours over SDL's (below 1: ours is faster); the goal is at most 1.5.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "min_time_reporter.h"
#include "platform/headless/headless_control.h"
#include "platform/os_audio.h"
#include "platform/os_audio_internal.h"

namespace {

constexpr uint32_t device_rate = 44100;
constexpr uint32_t period = 1024;
constexpr int buffer_count = 32;
constexpr int32_t attenuation = -250;  // 10^(-250/2000) = 0.75
constexpr int sdl_volume = SDL_MIX_MAXVOLUME * 3 / 4;

// The rate of each buffer of a case.
std::vector<uint32_t> rates(bool resampled) {
    std::vector<uint32_t> r(buffer_count, device_rate);
    if (resampled) {
        for (int i = 0; i < 8; ++i) r[std::size_t(i)] = 22050;
        for (int i = 8; i < 12; ++i) r[std::size_t(i)] = 48000;
    }
    return r;
}

// One second of noise per buffer, the same for both sides.
std::vector<int16_t> noise(uint32_t rate, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(-12000, 12000);
    std::vector<int16_t> s(std::size_t(rate) * 2);
    for (int16_t& v : s) v = int16_t(d(gen));
    return s;
}

void ours(benchmark::State& state, bool resampled) {
    headless_install();
    os_audio_open();
    os_audio_set_format({device_rate, 2, 16});
    std::vector<uint32_t> r = rates(resampled);
    for (int i = 0; i < buffer_count; ++i) {
        std::vector<int16_t> s = noise(r[std::size_t(i)], uint32_t(i));
        os_audio_buffer b = os_audio_buffer_create({r[std::size_t(i)], 2, 16}, uint32_t(s.size() * 2));
        os_audio_region regions[2];
        os_audio_buffer_lock(b, 0, uint32_t(s.size() * 2), regions);
        std::memcpy(regions[0].data, s.data(), regions[0].size);
        os_audio_buffer_unlock(b, regions);
        os_audio_buffer_set_volume(b, attenuation);
        os_audio_buffer_play(b, true);
    }
    std::vector<int16_t> out(period * 2);
    for (auto _ : state) {
        os_audio_mix(out.data(), period);
        benchmark::DoNotOptimize(out.data());
    }
    os_audio_close();
    state.SetItemsProcessed(state.iterations() * period);
}

// A looping source as SDL would be fed: bytes from a ring, through a stream when its rate differs.
struct sdl_source {
    std::vector<int16_t> samples;
    std::size_t position = 0;  // in samples
    SDL_AudioStream* stream = nullptr;

    // The next bytes of the ring, wrapping.
    void take(Uint8* out, std::size_t bytes) {
        const std::size_t total = samples.size() * 2;
        std::size_t done = 0;
        while (done < bytes) {
            const std::size_t at = position * 2;
            const std::size_t n = std::min(bytes - done, total - at);
            std::memcpy(out + done, reinterpret_cast<const Uint8*>(samples.data()) + at, n);
            done += n;
            position = (at + n) % total / 2;
        }
    }
};

void sdl(benchmark::State& state, bool resampled) {
    std::vector<uint32_t> r = rates(resampled);
    std::vector<sdl_source> sources(buffer_count);
    for (int i = 0; i < buffer_count; ++i) {
        sdl_source& s = sources[std::size_t(i)];
        s.samples = noise(r[std::size_t(i)], uint32_t(i));
        if (r[std::size_t(i)] != device_rate)
            s.stream = SDL_NewAudioStream(AUDIO_S16SYS, 2, int(r[std::size_t(i)]), AUDIO_S16SYS, 2, int(device_rate));
    }
    const int bytes = int(period * 4);
    const std::size_t size = period * 4;
    std::vector<Uint8> out(size), converted(size), input(8192);
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size());
        for (sdl_source& s : sources) {
            const Uint8* from;
            if (s.stream) {
                while (SDL_AudioStreamAvailable(s.stream) < bytes) {
                    s.take(input.data(), 2048);
                    SDL_AudioStreamPut(s.stream, input.data(), 2048);
                }
                SDL_AudioStreamGet(s.stream, converted.data(), bytes);
                from = converted.data();
            } else {
                s.take(converted.data(), size);
                from = converted.data();
            }
            SDL_MixAudioFormat(out.data(), from, AUDIO_S16SYS, Uint32(bytes), sdl_volume);
        }
        benchmark::DoNotOptimize(out.data());
    }
    for (sdl_source& s : sources)
        if (s.stream) SDL_FreeAudioStream(s.stream);
    state.SetItemsProcessed(state.iterations() * period);
}

}  // namespace

int main(int argc, char** argv) {
    for (bool resampled : {false, true}) {
        const std::string kind = resampled ? "resampled" : "same_rate";
        benchmark::RegisterBenchmark(("ours/" + kind).c_str(), [resampled](benchmark::State& s) { ours(s, resampled); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("sdl/" + kind).c_str(), [resampled](benchmark::State& s) { sdl(s, resampled); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    min_time_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.times();
    std::printf("\n%-32s %10s %10s %8s\n", "32 buffers, 1024 frames (us)", "ours", "SDL", "ratio");
    for (const char* kind : {"same_rate", "resampled"}) {
        auto o = t.find(std::string("ours/") + kind + "/real_time");
        auto p = t.find(std::string("sdl/") + kind + "/real_time");
        if (o == t.end() || p == t.end() || p->second <= 0) continue;
        std::printf("%-32s %10.2f %10.2f %8.2f\n", kind, o->second, p->second, o->second / p->second);
    }
    benchmark::Shutdown();
}
