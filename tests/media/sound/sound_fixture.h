// A game folder whose data sources hold the test's sound files, and a sound subsystem as at the
// start of a run, on the headless mixer.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/files/vfs.h"
#include "media/sound/sound_internal.h"
#include "platform/headless/headless_control.h"
#include "platform/os_clock.h"
#include "tests/support/temp_folder.h"
#include "tools/sound_writer.h"

constexpr pcm_format stereo_44k = {1, 2, 44100, 176400, 4, 16, 0, {}};
constexpr pcm_format mono_44k = {1, 1, 44100, 88200, 2, 16, 0, {}};
constexpr pcm_format mono_8k_8bit = {1, 1, 8000, 8000, 1, 8, 0, {}};
constexpr uint32_t chunk_44k = 70560;  // bytes of one chunk of 44.1 kHz 16-bit stereo

class sound_test : public testing::Test {
protected:
    sound_test() : here(root.path()) {
        sound_test_reset();
        vfs_clear();
        vfs_set_base_folder(root.path());
        rebase();
    }
    ~sound_test() override {
        sound_test_reset();
        vfs_clear();
    }

    // A fresh run for the next case of a table: sound, mixer, clock and boxes.
    void fresh() {
        sound_test_reset();
        headless_reset();
        rebase();
    }
    // The times the helpers take count from now.
    void rebase() { base = os_time_ms(); }

    // A PCM WAV file of `bytes` bytes of samples, each byte `value`, in the data sources.
    void add_sound(const std::string& name, const pcm_format& format, uint32_t bytes, uint8_t value = 0x11) {
        uint32_t count = bytes / (format.bits / 8);
        int v = value;
        auto sample = static_cast<int16_t>(format.bits == 8 ? (v - 128) * 256 : v | v << 8);
        std::vector<int16_t> samples(count, sample);
        root.write(name, write_wav_pcm(samples, format.rate, format.channels, format.bits));
    }

    // Time passes (the mix is rendered) up to base + ms.
    void pass_to(uint32_t ms) {
        auto ahead = static_cast<int32_t>(base + ms - os_time_ms());
        ASSERT_GE(ahead, 0) << "the clock only moves on";
        if (ahead > 0) headless_advance(static_cast<uint32_t>(ahead));
    }
    // The streaming thread's visit of one stream at base + ms; false when the stream ended.
    bool visit_at(int32_t id, uint32_t ms) {
        pass_to(ms);
        return visit_now(id);
    }
    // The same with the clock only set to read base + ms (nothing is mixed on the way).
    bool visit_reading(int32_t id, uint32_t ms) {
        headless_set_time(base + ms);
        return visit_now(id);
    }
    static bool visit_now(int32_t id) {
        std::lock_guard list(stream_list_lock());
        std::lock_guard buffers(buffer_lock());
        sound_stream* s = sound_stream_find(id);
        return s && sound_stream_visit(s);
    }
    // Visits every tick ms from `from` up to `to` inclusive.
    void visit_every(int32_t id, uint32_t from, uint32_t to, uint32_t tick = 110) {
        for (uint32_t t = from; t <= to; t += tick) visit_at(id, t);
    }

    static std::optional<os_audio_buffer_state> buffer_of(int32_t id) {
        sound_stream* s = sound_stream_find(id);
        if (!s || !s->buffer) return std::nullopt;
        return headless_audio_buffer(s->buffer->buffer);
    }
    static std::vector<std::string> box_texts() {
        std::vector<std::string> texts;
        for (const headless_box& b : headless_boxes()) texts.push_back(b.text);
        return texts;
    }
    // The left channel of the mix since the reset, a sample a frame.
    static std::vector<int16_t> mix_left() {
        std::vector<int16_t> mix = headless_audio_mix(), left;
        for (std::size_t i = 0; i < mix.size(); i += 2) left.push_back(mix[i]);
        return left;
    }

    temp_folder root;
    scoped_current_folder here;
    uint32_t base = 0;
};
