// A game folder whose data sources hold the test's sound files, and a sound subsystem as at the
// start of a run.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/files/vfs.h"
#include "media/sound/sound_internal.h"
#include "platform/headless/headless_control.h"
#include "tests/media/sound/fake_audio.h"
#include "tests/media/sound/fake_readers.h"
#include "tests/support/temp_folder.h"

constexpr pcm_format stereo_44k = {1, 2, 44100, 176400, 4, 16, 0};
constexpr pcm_format mono_44k = {1, 1, 44100, 88200, 2, 16, 0};
constexpr pcm_format mono_8k_8bit = {1, 1, 8000, 8000, 1, 8, 0};
constexpr uint32_t chunk_44k = 70560;  // bytes of one chunk of 44.1 kHz 16-bit stereo

class sound_test : public testing::Test {
protected:
    sound_test() : here(root.path()) {
        sound_test_reset();
        fake_audio_reset();
        fake_sounds_clear();
        vfs_clear();
        vfs_set_base_folder(root.path());
    }
    ~sound_test() override {
        sound_test_reset();
        vfs_clear();
    }

    // A sound file of `bytes` bytes, each `value`, in the data sources.
    void add_sound(const std::string& name, const pcm_format& format, uint32_t bytes, uint8_t value = 0x11) {
        root.write(name, "sound");
        fake_sound_add(name, format, bytes, value);
    }

    // The streaming thread's visit of one stream at time ms (start + ms); false when it ended.
    bool visit_at(int32_t id, uint32_t ms) {
        headless_set_time(headless_start_ms + ms);
        std::lock_guard list(stream_list_lock());
        std::lock_guard buffers(buffer_lock());
        sound_stream* s = sound_stream_find(id);
        return s && sound_stream_visit(s);
    }
    // Visits every tick ms from `from` up to `to` inclusive.
    void visit_every(int32_t id, uint32_t from, uint32_t to, uint32_t tick = 110) {
        for (uint32_t t = from; t <= to; t += tick) visit_at(id, t);
    }

    static fake_audio_buffer_state buffer_of(int32_t id) {
        sound_stream* s = sound_stream_find(id);
        return s && s->buffer ? fake_audio_state(s->buffer->buffer) : fake_audio_buffer_state{};
    }
    static std::vector<std::string> box_texts() {
        std::vector<std::string> texts;
        for (const headless_box& b : headless_boxes()) texts.push_back(b.text);
        return texts;
    }

    temp_folder root;
    scoped_current_folder here;
};
