// The stream list and the main thread's stream operations. The operations only write request fields
// under stream_list_lock; the streaming thread turns them into buffer calls on its next visit.
// Before each operation takes the lock, the failure reports the streaming thread left are shown, so a
// box never goes up off the main thread or with a lock held.
#include <cstring>
#include <thread>

#include "core/diag/machine.h"
#include "core/diag/message_box.h"
#include "media/sound/sound_internal.h"
#include "media/sound/sound_readers.h"
#include "platform/os_clock.h"
#include "platform/os_process.h"

namespace {

struct stream_list_state {
    sound_stream* head = nullptr;  // newest first
    int32_t counter = 0;           // the last id given
    bool started = false;          // the streaming thread runs
    int32_t next_speed_up = 0;
    int32_t next_pan = 0;
};

stream_list_state streams;

std::mutex& report_lock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::vector<std::string>& reports() {
    static auto* list = new std::vector<std::string>;
    return *list;
}

void report_missing(const char* name) { ::sound_report_missing(std::string(name ? name : "")); }

void show_reports() {
    for (const std::string& name : sound_reports_take()) error_box("ファイル[%s]が発見できませんでした。", name.c_str());
}

// Copies a name into a 260-byte field, lower-casing single-byte letters (the trail byte of a
// double-byte character stays as it is). False when the name does not fit.
bool copy_lowered(char (&field)[sound_name_size], const char* name) {
    if (!name) name = "";
    std::size_t length = std::strlen(name);
    bool fits = length < sound_name_size;
    if (!fits) length = sound_name_size - 1;
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<uint8_t>(name[i]);
        if (is_sjis_lead_byte(c) && i + 1 < length) {
            field[i] = name[i];
            field[i + 1] = name[i + 1];
            ++i;
            continue;
        }
        field[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : name[i];
    }
    field[length] = '\0';
    return fits;
}

sound_stream* find_locked(int32_t id) {
    if (id == 0) return nullptr;
    for (sound_stream* s = streams.head; s; s = s->next)
        if (s->id == id) return s;
    return nullptr;
}

// A fade's volumes in 64 bits, kept to the 32-bit field.
int32_t clamp32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

uint32_t now_nonzero() {
    uint32_t now = os_time_ms();
    return now == 0 ? 1 : now;
}

void start_fade(sound_stream* s, int32_t target, int32_t ms, int32_t stop_at_end) {
    s->fade_start = now_nonzero();
    s->fade_duration = ms < 1 ? 1 : ms;
    s->fade_from = s->volume;
    s->fade_delta = clamp32(int64_t{target} - s->volume);
    s->stop_at_fade_end = stop_at_end;
}

void sound_stream_thread_proc() {
    os_worker_begin();
    for (;;) {
        os_worker_sleep_ms(100);
        sound_stream_thread_pass();
    }
}

// Runs at exit before the device's own step: a device a movie closed is opened again so that the
// streaming thread ends the streams.
void sound_exit_step() {
    sound_device_open();
    InitDDS();
}

}  // namespace

std::recursive_mutex& stream_list_lock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

sound_stream* sound_stream_list_head() { return streams.head; }

void sound_report_missing(const std::string& name) {
    std::lock_guard hold(report_lock());
    reports().push_back(name);
}

std::vector<std::string> sound_reports_take() {
    std::lock_guard hold(report_lock());
    std::vector<std::string> taken;
    taken.swap(reports());
    return taken;
}

void sound_stream_show_reports() { show_reports(); }

int32_t sound_stream_create(const char* file, int32_t volume, int32_t loops) {
    return sound_stream_add(file, "", volume, loops);
}

int32_t sound_stream_create_pair(const char* file, const char* loop_file, int32_t volume, int32_t loops) {
    return sound_stream_add(file, loop_file, volume, loops);
}

int32_t sound_stream_add(const char* file, const char* loop_file, int32_t volume, int32_t loops) {
    show_reports();
    if (sound_device_open() != 0) return 0;
    int32_t id;
    {
        std::lock_guard hold(stream_list_lock());
        auto* s = new sound_stream{};
        s->speed_up = streams.next_speed_up;
        s->loops = loops;
        s->volume = volume;
        s->active = 1;
        if (streams.next_pan != 0) {
            s->pan_request = 1;
            s->pan = streams.next_pan;
        }
        s->next = streams.head;
        if (s->next) s->next->prev = s;
        streams.head = s;
        // A name cut to its field would name another file: the stream never opens and the
        // missing-file report names what was asked for.
        if (!copy_lowered(s->name, file)) {
            s->active = 0;
            report_missing(file);
        } else if (!copy_lowered(s->loop_name, loop_file)) {
            s->active = 0;
            report_missing(loop_file);
        }
        id = s->id = ++streams.counter;
        streams.next_speed_up = 0;
        streams.next_pan = 0;
    }
    return id;
}

void sound_stream_queue_replace(int32_t id, const char* file, const char* loop_file, int32_t loops) {
    show_reports();
    if (sound_device_open() != 0) return;
    std::lock_guard hold(stream_list_lock());
    sound_stream* s = find_locked(id);
    if (!s) return;
    char name[sound_name_size], loop_name[sound_name_size];
    if (!copy_lowered(name, file)) {
        report_missing(file);
        return;
    }
    if (!copy_lowered(loop_name, loop_file)) {
        report_missing(loop_file);
        return;
    }
    if (s->active) {
        s->passed_end = 0;
        s->loops = 1;  // endless, so the current data runs to its end
        s->queued_loops = loops;
        s->passed_end_time = 0;
    }
    std::memcpy(s->queued_name, name, sizeof name);
    std::memcpy(s->queued_loop_name, loop_name, sizeof loop_name);
    if (s->reader) ogg_reader_queue_next(s->reader, s->queued_name, s->queued_loop_name, loops);
}

void sound_stream_stop(int32_t id) {
    show_reports();
    std::lock_guard hold(stream_list_lock());
    if (sound_stream* s = find_locked(id)) s->active = 0;
}

int32_t sound_stream_status(int32_t id) {
    show_reports();
    std::lock_guard hold(stream_list_lock());
    sound_stream* s = find_locked(id);
    if (!s || !s->active) return 0;
    return s->passed_end ? -1 : 1;
}

void sound_stream_clear_passed(int32_t id) {
    show_reports();
    std::lock_guard hold(stream_list_lock());
    if (sound_stream* s = find_locked(id)) s->passed_end = 0;
}

void sound_stream_set_volume(int32_t id, int32_t volume) {
    show_reports();
    std::lock_guard hold(stream_list_lock());
    if (sound_stream* s = find_locked(id)) {
        s->volume = volume;
        s->volume_dirty = 1;
        s->fade_start = 0;  // a running fade ends here, and a fade-out's stop with it
    }
}

void sound_stream_fade(int32_t id, int32_t target, int32_t ms) {
    show_reports();
    std::lock_guard hold(stream_list_lock());
    if (sound_stream* s = find_locked(id)) start_fade(s, target, ms, 0);
}

void sound_stream_fadeout(int32_t id, int32_t target, int32_t ms) {
    show_reports();
    std::lock_guard hold(stream_list_lock());
    if (sound_stream* s = find_locked(id)) {
        if (!s->buffer || ms <= 0) s->active = 0;
        start_fade(s, target, ms, 1);
    }
}

void sound_stream_set_pan(int32_t id, int32_t pan) {
    show_reports();
    std::lock_guard hold(stream_list_lock());
    if (sound_stream* s = find_locked(id)) {
        s->pan_request = 1;
        s->pan = pan;
    }
}

void sound_stream_set_frequency(int32_t id, int32_t hz) {
    show_reports();
    std::lock_guard hold(stream_list_lock());
    if (sound_stream* s = find_locked(id)) {
        s->frequency_request = 1;
        s->frequency = hz;
    }
}

void sound_stream_pause(int32_t id) {
    show_reports();
    std::lock_guard hold(stream_list_lock());
    sound_stream* s = find_locked(id);
    if (s && s->pause_state == 0) {
        s->pause_state = 1;
        s->resume_request = 0;
    }
}

void sound_stream_resume(int32_t id) {
    show_reports();
    std::lock_guard hold(stream_list_lock());
    sound_stream* s = find_locked(id);
    if (s && s->pause_state != 0) s->resume_request = 1;
}

void sound_stream_next_speedup() {
    std::lock_guard hold(stream_list_lock());
    streams.next_speed_up = 1;
}

void sound_stream_next_pan(int32_t pan) {
    std::lock_guard hold(stream_list_lock());
    streams.next_pan = pan;
}

sound_stream* sound_stream_find(int32_t id) {
    std::lock_guard hold(stream_list_lock());
    return find_locked(id);
}

void InitDDS() {
    show_reports();
    {
        std::lock_guard hold(stream_list_lock());
        if (!streams.started) {
            streams.started = true;
            os_at_exit(sound_exit_step);
            std::thread(sound_stream_thread_proc).detach();
        }
        for (sound_stream* s = streams.head; s; s = s->next) s->active = 0;
    }
    // The streaming thread destroys inactive streams on its next pass, also while the device is
    // closed, so this wait ends.
    for (;;) {
        {
            std::lock_guard hold(stream_list_lock());
            if (!streams.head) break;
        }
        os_sleep_ms(50);
    }
    show_reports();
    std::lock_guard hold(stream_list_lock());
    streams.next_speed_up = 0;
    streams.next_pan = 0;
}

void sound_stream_destroy(sound_stream* stream) {
    if (stream->prev) stream->prev->next = stream->next;
    else if (streams.head == stream) streams.head = stream->next;
    if (stream->next) stream->next->prev = stream->prev;
    if (stream->buffer) {
        sound_buffer_stop(stream->buffer);
        sound_buffer_release(stream->buffer);
    }
    sound_stream_close_reader(stream);
    delete stream->source_format;
    delete stream->output_format;
    delete stream;
}

void sound_stream_end_buffered() {
    std::lock_guard list(stream_list_lock());
    std::lock_guard buffers(buffer_lock());
    for (sound_stream* s = streams.head; s; s = s->next) {
        if (!s->buffer) continue;
        sound_buffer_stop(s->buffer);
        sound_buffer_release(s->buffer);
        s->buffer = nullptr;
        s->active = 0;
    }
}

void sound_test_reset() {
    {
        std::lock_guard hold(stream_list_lock());
        while (streams.head) sound_stream_destroy(streams.head);
        streams.counter = 0;
        streams.next_speed_up = 0;
        streams.next_pan = 0;
    }
    sound_device_test_reset();
    sound_reports_take();
}
