// Runs the message loop of a real backend for a while: every message taken is dispatched, with short
// sleeps between, until ms milliseconds of the backend's clock have passed. For the sdl backend's
// test programs and benchmarks.
#pragma once
#include <cstdint>

#include "platform/os_clock.h"
#include "platform/os_window.h"

inline void pump_for(uint32_t ms) {
    uint32_t end = os_time_ms() + ms;
    do {
        os_message m;
        while (os_peek_message(&m)) os_dispatch_message(m);
        os_sleep_ms(5);
    } while (int32_t(os_time_ms() - end) < 0);
}
