// The streaming thread: it starts each new stream, keeps every ring written a few seconds ahead of
// its play cursor, carries out the requests the main thread left in the stream records, turns the
// ends the readers report into times, and destroys the streams that have ended. It never shows a box:
// a stream that cannot start is reported to the main thread (sound_report_missing).
//
// Every stream's ring holds, from its play cursor to its write position, sound not yet heard, and
// silence everywhere else: each visit silences what the cursor has played since the last one. So when
// the cursor overtakes the writer (the thread was held up), that span plays silence, and writing
// starts again at the cursor.
#include <cstring>
#include <vector>

#include "core/files/vfs.h"
#include "media/sound/sound_internal.h"
#include "media/sound/sound_readers.h"
#include "platform/os_clock.h"

namespace {

uint32_t last_pass = 0;

// now − then on the 32-bit wrapping clock, as a signed distance.
int64_t since(uint32_t now, uint32_t then) { return static_cast<int32_t>(now - then); }
int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

// A recorded time is reached when it lies before now or 80,000 ms or more ahead.
bool time_reached(int32_t t, uint32_t now) {
    int64_t d = int64_t{t} - static_cast<int32_t>(now);
    return d < 0 || d >= end_horizon;
}

uint32_t ring_distance(uint32_t from, uint32_t to) { return to >= from ? to - from : to + ring_size - from; }

uint8_t silence_byte(const sound_stream* s) { return s->output_format && s->output_format->bits == 8 ? 128 : 0; }

// When the play cursor reaches the end of what has been written: now plus the bytes between the
// cursor and the write position at the ring's rate. Never 0 or -1, which mean none and pending.
int32_t time_of_written_end(const sound_stream* s, uint32_t now) {
    uint64_t queued = ring_distance(s->play_pos, s->write_pos) % ring_size;
    uint64_t rate = s->output_format ? s->output_format->bytes_per_second : 0;
    uint64_t ms = rate ? queued * 1000 / rate : 0;
    auto t = static_cast<int32_t>(static_cast<uint32_t>(now + ms));
    return t == 0 || t == -1 ? 1 : t;
}

// Reads the play cursor; silences what was played since the last read; when the cursor has passed
// the write position, writing resumes at the cursor. False when the cursor cannot be read.
bool follow_cursor(sound_stream* s) {
    uint32_t play = 0, write = 0;
    if (!sound_buffer_position(s->buffer, &play, &write)) return false;
    play %= ring_size;
    uint32_t old = s->play_pos;
    uint32_t ahead = ring_distance(old, s->write_pos) % ring_size;
    uint32_t moved = ring_distance(old, play) % ring_size;
    if (moved) {
        sound_buffer_fill(s->buffer, old, moved, silence_byte(s));
        if (moved > ahead) s->write_pos = play;  // overtaken: the rest is silence already
    }
    s->play_pos = play;
    return true;
}

void ring_write_one(sound_stream* s) {
    uint32_t free_space = ring_distance(s->write_pos, s->play_pos);
    if (s->write_pos == s->play_pos) free_space = ring_size;  // nothing ahead of the cursor
    if (free_space >= refill_threshold) sound_stream_write_chunks(s, 1);
}

}  // namespace

uint32_t sound_stream_last_pass() { return last_pass; }

void sound_stream_fill_silence(const sound_stream* stream, uint8_t* buffer, uint32_t size) {
    std::memset(buffer, silence_byte(stream), size);
}

// A file the data sources do not hold is a start failure here: the streaming thread never waits on a
// Retry box.
int sound_stream_start(sound_stream* stream) {
    if (!vfs_exists(stream->name)) return 1;
    if (stream->loop_name[0] && !vfs_exists(stream->loop_name)) return 1;
    int result = sound_stream_open_wav(stream, stream->name, stream->located_path);
    if (result != 0) {
        result = sound_stream_open_ogg(stream);
        if (result != 0) return result;
    }
    if (!stream->output_format) return 1;
    std::vector<uint8_t> ring(ring_size);
    sound_stream_fill_silence(stream, ring.data(), ring_size);
    stream->buffer = sound_buffer_create(ring.data(), ring_size, *stream->output_format);
    // An opened file with no ring is ended silently, like a failed write.
    return stream->buffer ? 0 : 2;
}

void sound_stream_write_chunks(sound_stream* stream, int n) {
    if (!stream->output_format) return;
    uint64_t want = uint64_t(stream->output_chunk > 0 ? stream->output_chunk : 0) * uint64_t(n > 0 ? n : 0);
    if (want > ring_size) want = ring_size;
    std::vector<uint8_t> data;
    sound_chunk chunk{nullptr, 0};
    bool read = stream->stop_time == 0 &&
                (sound_stream_read_wav(stream, n, &chunk) || sound_stream_read_ogg(stream, n, &chunk));
    if (read && chunk.data && chunk.size) {
        data.assign(chunk.data, chunk.data + (chunk.size > ring_size ? ring_size : chunk.size));
    } else {
        data.resize(want);
        sound_stream_fill_silence(stream, data.data(), static_cast<uint32_t>(want));
    }
    sound_buffer_write(stream, data.data(), static_cast<uint32_t>(data.size()));
    uint32_t now = os_time_ms();
    if (stream->passed_end_time == -1) stream->passed_end_time = time_of_written_end(stream, now);
    if (stream->stop_time == -1) stream->stop_time = time_of_written_end(stream, now);
}

void sound_buffer_write(sound_stream* stream, uint8_t* data, uint32_t size) {
    const pcm_format* out = stream->output_format;
    if (stream->speed_up && out && out->channels == 1 && out->bits == 16) size = voice_time_compression(data, size);
    if (size == 0) return;
    if (size > ring_size) size = ring_size;
    if (!sound_buffer_copy_in(stream->buffer, stream->write_pos, data, size)) {
        stream->active = 0;
        return;
    }
    stream->write_pos = static_cast<uint32_t>((uint64_t{stream->write_pos} + size) % ring_size);
}

namespace {

int16_t sample_at(const uint8_t* data, uint32_t i) {
    return static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
}

// The length of the segment that starts at p: up to the positive-to-negative zero crossing with the
// largest drop among samples 256 ... 511 (the first on ties), or 256 without one.
uint32_t segment_at(const uint8_t* data, uint32_t p) {
    uint32_t cut = 256;
    int32_t best = -1;
    for (uint32_t i = 256; i <= 510; ++i) {
        int32_t a = sample_at(data, p + i), b = sample_at(data, p + i + 1);
        if (a >= 0 && b < 0 && a - b > best) {
            best = a - b;
            cut = i + 1;
        }
    }
    return cut;
}

}  // namespace

uint32_t voice_time_compression(uint8_t* data, uint32_t size) {
    constexpr uint32_t window = 512;
    uint32_t count = size / 2;
    if (count < window) return size <= 16 ? size : 0;
    std::vector<uint8_t> copy(data, data + count * 2);
    uint32_t kept = 0, p = 0;
    while (p + window <= count) {
        p += segment_at(copy.data(), p);  // dropped
        if (p + window > count) break;
        uint32_t k = segment_at(copy.data(), p);
        std::memcpy(data + kept * 2, copy.data() + p * 2, k * 2);
        kept += k;
        p += k;
    }
    return kept * 2;
}

bool sound_stream_visit(sound_stream* s) {
    uint32_t now = os_time_ms();
    // While the device is closed no stream holds a buffer: the ended ones go, the rest wait.
    if (!sound_device_is_open()) {
        if (s->active) return true;
        sound_stream_destroy(s);
        return false;
    }
    if (!s->buffer) {
        if (!s->active) {
            sound_stream_destroy(s);
            return false;
        }
        int started = sound_stream_start(s);
        if (started != 0) {
            if (started != 2) sound_report_missing(s->loop_name[0] && vfs_exists(s->name) ? s->loop_name : s->name);
            sound_stream_destroy(s);
            return false;
        }
        s->play_pos = 0;
        sound_stream_write_chunks(s, 2);
        sound_buffer_set_volume(s->buffer, volume_to_db(s->volume, 1000));
        if (s->pan_request) {
            sound_buffer_set_pan(s->buffer, s->pan);
            s->pan_request = 0;
        }
        if (s->frequency_request) {
            sound_buffer_set_frequency(s->buffer, s->frequency);
            s->frequency_request = 0;
        }
        sound_buffer_play(s->buffer, 1);
    }
    if (s->pause_state == 1) {
        sound_buffer_stop(s->buffer);
        s->pause_state = -1;
    }
    if (s->resume_request) {
        sound_buffer_resume(s->buffer, 1);
        s->pause_state = 0;
        s->resume_request = 0;
    }
    if (s->volume_dirty) {
        sound_buffer_set_volume(s->buffer, volume_to_db(s->volume, 1000));
        s->volume_dirty = 0;
    }
    if (s->pan_request) {
        sound_buffer_set_pan(s->buffer, s->pan);
        s->pan_request = 0;
    }
    if (s->frequency_request) {
        sound_buffer_set_frequency(s->buffer, s->frequency);
        s->frequency_request = 0;
    }
    if (s->active && follow_cursor(s)) ring_write_one(s);
    if (s->fade_start != 0) {
        int64_t duration = s->fade_duration < 1 ? 1 : s->fade_duration;
        int64_t e = magnitude(since(now, s->fade_start));
        if (e > duration) e = duration;
        int64_t v = int64_t{s->fade_delta} * e / duration + s->fade_from;
        s->volume = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
        sound_buffer_set_volume(s->buffer, volume_to_db(s->volume, 1000));
        if (e == duration) {
            s->fade_start = 0;
            if (s->stop_at_fade_end) s->active = 0;
        }
    }
    if (!s->passed_end && s->passed_end_time != 0 && time_reached(s->passed_end_time, now)) s->passed_end = 1;
    if (s->stop_time != 0 && time_reached(s->stop_time, now)) s->active = 0;
    if (!s->active) {
        sound_stream_destroy(s);
        return false;
    }
    return true;
}

void sound_stream_thread_pass() {
    int32_t id = 0;
    {
        std::lock_guard list(stream_list_lock());
        std::lock_guard buffers(buffer_lock());
        sound_stream* head = sound_stream_list_head();
        if (!head) return;
        // The device closed: no stream is fed, but the ended ones are freed, so InitDDS ends.
        if (!sound_device_is_open()) {
            for (sound_stream *s = head, *next; s; s = next) {
                next = s->next;
                if (!s->active) sound_stream_destroy(s);
            }
            return;
        }
        uint32_t now = os_time_ms();
        if (magnitude(since(now, last_pass)) < 80) return;
        last_pass = now;
        id = head->id;
    }
    while (id != 0) {
        os_worker_sleep_ms(10);
        if (!sound_device_is_open()) return;
        std::lock_guard list(stream_list_lock());
        std::lock_guard buffers(buffer_lock());
        sound_stream* s = sound_stream_list_head();
        while (s && s->id != id) s = s->next;
        if (!s) return;  // freed meanwhile: only a reset does that
        id = s->next ? s->next->id : 0;
        sound_stream_visit(s);
    }
}
