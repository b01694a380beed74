// The stop code: why the current thread's turn ends. The interpreter, the built-in dispatcher, the
// threads and the events set it; the main loop reads it after each turn.
#pragma once
#include <cstdint>

enum : int32_t {
    stop_run = 0,     // run on
    stop_rerun = 1,   // re-run the current built-in call on the next pass (a wait)
    stop_load = 2,    // a load was requested
    stop_yield = 4,   // the current thread's turn ends
    stop_end = 5,     // the main thread ended, or a return to the title
};
inline int32_t stop_code = stop_run;
inline void set_stop_code(int32_t code) { stop_code = code; }
inline int32_t get_stop_code() { return stop_code; }
