/*
 * Keeps audio buffers in memory and moves their play cursors by os_time_ms, with no device and no
 * thread behind them. Time is settled lazily: a call on a buffer, other than unlock, goes through
 * find, which runs render to credit the time since the last look before the caller reads or
 * changes the state. A change therefore takes effect from the current clock time on. The fail and
 * refuse switches make single os_audio calls answer as a failing device would.
 */
#include "tests/media/sound/fake_audio.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/os_clock.h"

namespace {

struct fake_buffer {
    os_audio_format format;
    std::vector<uint8_t> data;
    fake_audio_buffer_state state;
    uint32_t rendered_to = 0;  // clock time rendered so far
    uint64_t carry = 0;        // byte fraction, in thousandths
};

struct fake_mixer {
    bool open = false, fail_open = false, fail_lock = false, fail_position = false;
    os_audio_format format{};
    std::set<std::pair<uint32_t, uint16_t>> refused;
    std::map<os_audio_buffer, fake_buffer> buffers;
    std::map<os_audio_buffer, fake_audio_buffer_state> released;
    // Starts at 1, because os_audio_buffer_create answers 0 for failure.
    uint32_t next = 1;
};

std::recursive_mutex lock;
fake_mixer mixer;

void render(fake_buffer& b) {
    uint32_t now = os_time_ms();
    int32_t gone = static_cast<int32_t>(now - b.rendered_to);
    // Moved on even when nothing plays, so that time spent stopped is not played later, once the
    // buffer starts.
    b.rendered_to = now;
    if (!b.state.playing || gone <= 0 || b.data.empty()) return;  // a test may set the clock back
    auto elapsed = static_cast<uint32_t>(gone);
    uint32_t block = b.format.channels * b.format.bits / 8;
    uint32_t rate = b.state.frequency ? b.state.frequency : b.format.rate;
    uint64_t bytes_k = uint64_t(elapsed) * rate * block + b.carry;
    // Only whole frames are played and the rest is carried over: 25 ms of 44.1 kHz 16-bit stereo
    // is 4410 bytes, so 4408 are played and 2000 thousandths stay in carry; the next 25 ms then
    // give 4412.
    uint64_t bytes = bytes_k / 1000 / block * block;
    b.carry = bytes_k - bytes * 1000;
    constexpr std::size_t heard_cap = 16u << 20;  // a long test keeps the first minutes
    auto size = static_cast<uint64_t>(b.data.size());
    if (!b.state.looping && b.state.play + bytes >= size) {
        // A buffer that does not loop plays just its remaining bytes; the modulo at the end then
        // puts its cursor back at 0.
        bytes = size - b.state.play;
        b.state.playing = false;
    }
    // Past the cap bytes are no longer recorded, but the cursor still moves by the full amount.
    for (uint64_t i = 0; i < bytes && b.state.heard.size() < heard_cap; ++i)
        b.state.heard.push_back(b.data[(b.state.play + i) % size]);
    b.state.play = static_cast<uint32_t>((b.state.play + bytes) % size);
}

// Callers hold the lock. The pointer is good only until the entry is erased from the map.
fake_buffer* find(os_audio_buffer id) {
    auto it = mixer.buffers.find(id);
    if (it == mixer.buffers.end()) return nullptr;
    render(it->second);
    return &it->second;
}

}  // namespace

void fake_audio_reset() {
    std::lock_guard hold(lock);
    // Ids go on across a reset, so an id kept from before it cannot match a new buffer.
    uint32_t next = mixer.next;
    mixer = fake_mixer{};
    mixer.next = next;
}
void fake_audio_fail_open(bool fail) { mixer.fail_open = fail; }
void fake_audio_refuse_rate(uint32_t rate, uint16_t channels) { mixer.refused.insert({rate, channels}); }
void fake_audio_fail_lock(bool fail) { mixer.fail_lock = fail; }
void fake_audio_fail_position(bool fail) { mixer.fail_position = fail; }
fake_audio_buffer_state fake_audio_state(os_audio_buffer buffer) {
    std::lock_guard hold(lock);
    if (fake_buffer* b = find(buffer)) return b->state;
    auto it = mixer.released.find(buffer);
    return it != mixer.released.end() ? it->second : fake_audio_buffer_state{};
}
int fake_audio_buffers() { return static_cast<int>(mixer.buffers.size()); }
std::vector<os_audio_buffer> fake_audio_buffer_ids() {
    std::vector<os_audio_buffer> ids;
    for (const auto& [id, b] : mixer.buffers) ids.push_back(id);
    return ids;
}
os_audio_format fake_audio_format() { return mixer.format; }

bool os_audio_open() {
    std::lock_guard hold(lock);
    if (mixer.fail_open) return false;
    mixer.open = true;
    return true;
}
void os_audio_close() {
    std::lock_guard hold(lock);
    mixer.open = false;
    mixer.format = {};
    // Buffers dropped here do not go into released, so what they played is lost; the switches and
    // refused formats stay.
    mixer.buffers.clear();
}
bool os_audio_is_open() { return mixer.open; }
bool os_audio_set_format(const os_audio_format& format) {
    std::lock_guard hold(lock);
    if (!mixer.open || mixer.refused.count({format.rate, format.channels})) return false;
    mixer.format = format;
    return true;
}
os_audio_format os_audio_format_now() { return mixer.format; }

os_audio_buffer os_audio_buffer_create(const os_audio_format& format, uint32_t size) {
    std::lock_guard hold(lock);
    if (!mixer.open || size == 0) return 0;
    fake_buffer b;
    b.format = format;
    // Silence is 128 in unsigned 8-bit samples and 0 in signed 16-bit ones.
    b.data.assign(size, format.bits == 8 ? 128 : 0);
    b.state.exists = true;
    b.rendered_to = os_time_ms();
    os_audio_buffer id = mixer.next++;
    mixer.buffers[id] = std::move(b);
    return id;
}
void os_audio_buffer_release(os_audio_buffer buffer) {
    std::lock_guard hold(lock);
    if (fake_buffer* b = find(buffer)) {
        b->state.exists = false;
        b->state.playing = false;
        // Copied before the erase below, which destroys what b points to.
        mixer.released[buffer] = b->state;
    }
    mixer.buffers.erase(buffer);
}
bool os_audio_buffer_lock(os_audio_buffer buffer, uint32_t offset, uint32_t size, os_audio_region regions[2]) {
    std::lock_guard hold(lock);
    fake_buffer* b = find(buffer);
    if (!b || mixer.fail_lock) return false;
    auto total = static_cast<uint32_t>(b->data.size());
    offset %= total;
    if (size > total) return false;
    // The ring may wrap: with 100 bytes, offset 80 and size 30 the regions hold 20 and 10 bytes.
    // Without a wrap the second region has size 0.
    uint32_t first = size < total - offset ? size : total - offset;
    regions[0] = {b->data.data() + offset, first};
    regions[1] = {b->data.data(), size - first};
    return true;
}
// The regions point straight into the buffer's data, so there is nothing to copy back.
void os_audio_buffer_unlock(os_audio_buffer, const os_audio_region[2]) {}
bool os_audio_buffer_play(os_audio_buffer buffer, bool looping) {
    std::lock_guard hold(lock);
    fake_buffer* b = find(buffer);
    if (!b) return false;
    b->state.playing = true;
    b->state.looping = looping;
    return true;
}
bool os_audio_buffer_stop(os_audio_buffer buffer) {
    std::lock_guard hold(lock);
    fake_buffer* b = find(buffer);
    if (!b) return false;
    b->state.playing = false;
    return true;
}
bool os_audio_buffer_set_position(os_audio_buffer buffer, uint32_t offset) {
    std::lock_guard hold(lock);
    fake_buffer* b = find(buffer);
    if (!b) return false;
    b->state.play = offset % b->data.size();
    return true;
}
bool os_audio_buffer_position(os_audio_buffer buffer, uint32_t* play, uint32_t* write) {
    std::lock_guard hold(lock);
    fake_buffer* b = find(buffer);
    if (!b || mixer.fail_position) return false;
    *play = *write = b->state.play;
    return true;
}
bool os_audio_buffer_playing(os_audio_buffer buffer) {
    std::lock_guard hold(lock);
    fake_buffer* b = find(buffer);
    // find has played up to now, so a buffer that ran out since the last call already counts as
    // stopped.
    return b && b->state.playing;
}
bool os_audio_buffer_set_volume(os_audio_buffer buffer, int32_t attenuation) {
    std::lock_guard hold(lock);
    fake_buffer* b = find(buffer);
    if (!b) return false;
    b->state.volume = attenuation;
    // Repeated values are kept too, which lets a test see each call that reached the mixer.
    b->state.volumes.push_back(attenuation);
    return true;
}
bool os_audio_buffer_set_pan(os_audio_buffer buffer, int32_t pan) {
    std::lock_guard hold(lock);
    fake_buffer* b = find(buffer);
    if (!b) return false;
    b->state.pan = pan;
    return true;
}
bool os_audio_buffer_set_frequency(os_audio_buffer buffer, uint32_t hz) {
    std::lock_guard hold(lock);
    fake_buffer* b = find(buffer);
    if (!b) return false;
    // The time before this call was played at the old rate; 0 goes back to the format's own rate.
    b->state.frequency = hz;
    return true;
}
