// A stand-in for the stream operations: each stream is a record the tests read and steer (its
// status), and every call that changes one is logged as a line of text.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct double_stream {
    std::string file, loop_file;
    int32_t volume = 0;
    int32_t loops = 0;
    int32_t pan = 0;        // the last pan set, or the one the stream was made with
    int32_t speed_up = 0;   // made after sound_stream_next_speedup
    int32_t status = 1;     // what sound_stream_status reads while listed
};

namespace stream_double {
inline std::map<int32_t, double_stream> streams;  // the listed ones
inline std::vector<std::string> calls;
inline int device_result = 0;  // what sound_device_open gives
inline int32_t last_id = 0;
inline int init_calls = 0;

inline void clear() {
    streams.clear();
    calls.clear();
    device_result = 0;
    last_id = 0;
    init_calls = 0;
}
// The stream of an id, or null.
inline double_stream* find(int32_t id) {
    auto it = streams.find(id);
    return it == streams.end() ? nullptr : &it->second;
}
}  // namespace stream_double
