// The stream operations of sound_stream.h as the stand-in of stream_double.h.
#include "tests/media/sound/stream_double.h"

#include "media/sound/sound_stream.h"

using namespace stream_double;

namespace {

// A pan asked for ahead of time waits here, and the speed-up flag waits beside it, until the next
// stream is made. That stream copies both into its record and sets them back to 0, so each request
// serves one stream only.
int32_t next_pan = 0;
int32_t next_speed_up = 0;

// Builds the log line as the name, the id and then the values, parted by single spaces: a fade of
// stream 3 to -600 over 250 ms reads "fade 3 -600 250".
void log(const std::string& what, int32_t id, std::initializer_list<int32_t> values) {
    std::string line = what + " " + std::to_string(id);
    for (int32_t v : values) line += " " + std::to_string(v);
    calls.push_back(line);
}

}  // namespace

int32_t sound_stream_add(const char* file, const char* loop_file, int32_t volume, int32_t loops) {
    // With the device failing, the call ends before any state changes: no id is used up, nothing
    // is logged, and a waiting pan or speed-up stays for the next stream that is made.
    if (device_result != 0) return 0;
    double_stream s;
    s.file = file;
    s.loop_file = loop_file;
    s.volume = volume;
    s.loops = loops;
    s.pan = next_pan;
    s.speed_up = next_speed_up;
    next_pan = 0;
    next_speed_up = 0;
    // Ids are counted up before use, so the first is 1 and 0 stays free to mean failure.
    streams[++last_id] = s;
    // Pan and speed-up are not in this line; a test reads them from the record. A pair logs as
    // "create 1 a.wav+b.wav -300 2".
    calls.push_back("create " + std::to_string(last_id) + " " + s.file + (s.loop_file.empty() ? "" : "+" + s.loop_file) +
                    " " + std::to_string(volume) + " " + std::to_string(loops));
    return last_id;
}
int32_t sound_stream_create(const char* file, int32_t volume, int32_t loops) {
    return sound_stream_add(file, "", volume, loops);
}
int32_t sound_stream_create_pair(const char* file, const char* loop_file, int32_t volume, int32_t loops) {
    return sound_stream_add(file, loop_file, volume, loops);
}
void sound_stream_queue_replace(int32_t id, const char* file, const char* loop_file, int32_t loops) {
    if (!find(id)) return;
    // Only the request is logged. The record keeps its earlier file names and loop count.
    calls.push_back("replace " + std::to_string(id) + " " + file + (*loop_file ? std::string("+") + loop_file : "") + " " +
                    std::to_string(loops));
}
void sound_stream_stop(int32_t id) {
    // The erase count tells whether the id was listed, so a second stop of the same id logs
    // nothing.
    if (streams.erase(id)) log("stop", id, {});
}
int32_t sound_stream_status(int32_t id) {
    double_stream* s = find(id);
    return s ? s->status : 0;
}
void sound_stream_clear_passed(int32_t id) {
    if (double_stream* s = find(id)) {
        // Only -1 turns back into 1. Other statuses stay as the test set them, yet the call is
        // logged for any listed stream.
        if (s->status == -1) s->status = 1;
        log("clear_passed", id, {});
    }
}
void sound_stream_set_volume(int32_t id, int32_t volume) {
    if (double_stream* s = find(id)) {
        s->volume = volume;
        log("volume", id, {volume});
    }
}
void sound_stream_fade(int32_t id, int32_t target, int32_t ms) {
    if (find(id)) log("fade", id, {target, ms});
}
void sound_stream_fadeout(int32_t id, int32_t target, int32_t ms) {
    if (!find(id)) return;
    log("fadeout", id, {target, ms});
    // A fadeout without duration ends the stream at once. A longer one leaves it listed, since no
    // time passes here.
    if (ms <= 0) streams.erase(id);
}
void sound_stream_set_pan(int32_t id, int32_t pan) {
    if (double_stream* s = find(id)) {
        s->pan = pan;
        log("pan", id, {pan});
    }
}
void sound_stream_set_frequency(int32_t id, int32_t hz) {
    if (find(id)) log("frequency", id, {hz});
}
void sound_stream_pause(int32_t id) {
    if (find(id)) log("pause", id, {});
}
void sound_stream_resume(int32_t id) {
    if (find(id)) log("resume", id, {});
}
void sound_stream_next_speedup() { next_speed_up = 1; }
void sound_stream_next_pan(int32_t pan) { next_pan = pan; }
void InitDDS() {
    ++init_calls;
    // The id counter is not reset here, so streams made afterwards do not take the ids of those
    // just dropped.
    streams.clear();
    next_pan = 0;
    next_speed_up = 0;
}
int sound_device_open() { return device_result; }
