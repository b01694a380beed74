// The sound device: the mixer opened with the first primary format it accepts, a second of silence
// kept playing while it is open, and the list of every buffer made on it. Every call on a buffer runs
// inside buffer_list_lock.
#include <cstring>
#include <vector>

#include "core/diag/message_box.h"
#include "media/sound/sound_internal.h"
#include "platform/os_process.h"

namespace {

// Primary formats in the order they are tried: 16-bit PCM at 44.1 kHz stereo, 22.05 kHz stereo,
// 22.05 kHz mono.
constexpr os_audio_format primary_formats[] = {{44100, 2, 16}, {22050, 2, 16}, {22050, 1, 16}};
// The keep-alive buffer: one second of the first format.
constexpr uint32_t keep_alive_size = 176400;

struct sound_device_state {
    bool open = false;
    bool opening = false;      // an open in progress
    bool failed_once = false;  // never cleared during the run
    bool exit_registered = false;
    sound_buffer* keep_alive = nullptr;
    sound_buffer* buffers = nullptr;  // newest at the head
};

sound_device_state device;

pcm_format pcm_of(const os_audio_format& f) {
    uint16_t block = static_cast<uint16_t>(f.channels * f.bits / 8);
    return {1, f.channels, f.rate, f.rate * block, block, f.bits, 0, {}};
}

void unlink_buffer(sound_buffer* b) {
    if (b->prev) b->prev->next = b->next;
    else if (device.buffers == b) device.buffers = b->next;
    if (b->next) b->next->prev = b->prev;
    b->prev = b->next = nullptr;
}

// Releases the buffers and the mixer; buffer_list_lock held.
void release_all() {
    device.open = false;
    while (sound_buffer* b = device.buffers) {
        unlink_buffer(b);
        os_audio_buffer_release(b->buffer);
        delete b;
    }
    device.keep_alive = nullptr;
    os_audio_close();
}

}  // namespace

std::recursive_mutex& buffer_list_lock() {
    // Never destroyed: the streaming thread outlives static destruction.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

std::recursive_mutex& buffer_lock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

int sound_device_open() {
    {
        std::lock_guard hold(buffer_list_lock());
        if (device.open || device.opening) return 0;
        if (device.failed_once) return -1;
        device.opening = true;
        if (!device.exit_registered) {
            device.exit_registered = true;
            os_at_exit(sound_device_close);
        }
        bool accepted = false;
        if (os_audio_open()) {
            for (const os_audio_format& f : primary_formats) {
                if (os_audio_set_format(f)) {
                    accepted = true;
                    break;
                }
            }
        }
        device.opening = false;
        if (accepted) {
            device.open = true;
            device.keep_alive = sound_buffer_create(nullptr, keep_alive_size, pcm_of(primary_formats[0]));
            sound_buffer_play(device.keep_alive, 1);
            return 0;
        }
        release_all();
        device.failed_once = true;
    }
    // Only the first failure gets here: every later open returns -1 above.
    warning_box_text("DirectSoundのイニシャライズに失敗しました");
    return 1;
}

void sound_device_close() {
    if (!sound_device_is_open()) return;
    // No stream may keep a buffer that is about to go.
    sound_stream_end_buffered();
    std::lock_guard hold(buffer_list_lock());
    if (device.open) release_all();
}

int sound_device_is_open() {
    std::lock_guard hold(buffer_list_lock());
    return device.open ? 1 : 0;
}

sound_buffer* sound_buffer_create(const void* data, uint32_t size, const pcm_format& format) {
    std::lock_guard hold(buffer_list_lock());
    if (!device.open) return nullptr;
    os_audio_format f{format.rate, format.channels, format.bits};
    os_audio_buffer handle = os_audio_buffer_create(f, size);
    if (handle == 0) return nullptr;
    if (data) {  // a new buffer holds silence already
        os_audio_region regions[2];
        if (!os_audio_buffer_lock(handle, 0, size, regions)) {
            os_audio_buffer_release(handle);
            return nullptr;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::memcpy(regions[0].data, bytes, regions[0].size);
        if (regions[1].size) std::memcpy(regions[1].data, bytes + regions[0].size, regions[1].size);
        os_audio_buffer_unlock(handle, regions);
    }
    auto* b = new sound_buffer{};
    b->buffer = handle;
    b->next = device.buffers;
    if (b->next) b->next->prev = b;
    device.buffers = b;
    return b;
}

void sound_buffer_play(sound_buffer* buffer, int looping) {
    std::lock_guard hold(buffer_list_lock());
    if (!device.open || !buffer) return;
    os_audio_buffer_set_position(buffer->buffer, 0);
    os_audio_buffer_play(buffer->buffer, looping != 0);
}

void sound_buffer_resume(sound_buffer* buffer, int looping) {
    std::lock_guard hold(buffer_list_lock());
    if (!device.open || !buffer) return;
    os_audio_buffer_play(buffer->buffer, looping != 0);
}

void sound_buffer_stop(sound_buffer* buffer) {
    std::lock_guard hold(buffer_list_lock());
    if (!device.open || !buffer) return;
    os_audio_buffer_stop(buffer->buffer);
}

// The same attenuation twice in a row is sent one step lower (one higher at the floor), so every
// call changes the buffer's volume.
void sound_buffer_set_volume(sound_buffer* buffer, int32_t attenuation) {
    std::lock_guard hold(buffer_list_lock());
    if (!device.open || !buffer) return;
    if (attenuation == buffer->last_volume) {
        attenuation = buffer->last_volume - 1 < -10000 ? buffer->last_volume + 1 : buffer->last_volume - 1;
    }
    os_audio_buffer_set_volume(buffer->buffer, attenuation);
    buffer->last_volume = attenuation;
}

void sound_buffer_set_pan(sound_buffer* buffer, int32_t pan) {
    std::lock_guard hold(buffer_list_lock());
    if (!device.open || !buffer) return;
    os_audio_buffer_set_pan(buffer->buffer, pan);
}

// A rate the buffer would refuse leaves the rate it plays at.
void sound_buffer_set_frequency(sound_buffer* buffer, int32_t hz) {
    std::lock_guard hold(buffer_list_lock());
    if (!device.open || !buffer) return;
    if (hz != 0 && (hz < frequency_min || hz > frequency_max)) return;
    os_audio_buffer_set_frequency(buffer->buffer, static_cast<uint32_t>(hz));
}

void sound_buffer_release(sound_buffer* buffer) {
    std::lock_guard hold(buffer_list_lock());
    if (!buffer) return;
    if (!device.open) return;  // released with the device already
    unlink_buffer(buffer);
    os_audio_buffer_release(buffer->buffer);
    delete buffer;
}

bool sound_buffer_position(sound_buffer* buffer, uint32_t* play, uint32_t* write) {
    std::lock_guard hold(buffer_list_lock());
    if (!device.open || !buffer) return false;
    return os_audio_buffer_position(buffer->buffer, play, write);
}

bool sound_buffer_copy_in(sound_buffer* buffer, uint32_t offset, const uint8_t* data, uint32_t size) {
    std::lock_guard hold(buffer_list_lock());
    if (!device.open || !buffer) return false;
    os_audio_region regions[2];
    if (!os_audio_buffer_lock(buffer->buffer, offset, size, regions)) return false;
    std::memcpy(regions[0].data, data, regions[0].size);
    if (regions[1].size) std::memcpy(regions[1].data, data + regions[0].size, regions[1].size);
    os_audio_buffer_unlock(buffer->buffer, regions);
    return true;
}

bool sound_buffer_fill(sound_buffer* buffer, uint32_t offset, uint32_t size, uint8_t value) {
    std::lock_guard hold(buffer_list_lock());
    if (!device.open || !buffer) return false;
    os_audio_region regions[2];
    if (!os_audio_buffer_lock(buffer->buffer, offset, size, regions)) return false;
    std::memset(regions[0].data, value, regions[0].size);
    if (regions[1].size) std::memset(regions[1].data, value, regions[1].size);
    os_audio_buffer_unlock(buffer->buffer, regions);
    return true;
}

void sound_device_test_reset() {
    sound_device_close();
    std::lock_guard hold(buffer_list_lock());
    device.failed_once = false;
}
