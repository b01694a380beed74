#include "core/vm/random.h"

#include "platform/os_clock.h"

namespace {

uint32_t state = 1;

}  // namespace

void random_seed(uint32_t seed) { state = seed; }

void random_seed_from_clock() {
    // Seconds of the local day and date, as a time-of-day seed, mixed with the millisecond clock.
    os_local_time t = os_now();
    uint32_t days = (uint32_t(t.year) * 12u + uint32_t(t.month)) * 31u + uint32_t(t.day);
    uint32_t seconds = (days * 24u + uint32_t(t.hour)) * 3600u + uint32_t(t.minute) * 60u + uint32_t(t.second);
    random_seed(seconds ^ os_time_ms());
}

uint32_t random_state() { return state; }

int32_t random_next() {
    state = state * 214013u + 2531011u;
    return int32_t((state >> 16) & 32767u);
}

int32_t random_below(int32_t n) {
    if (n == 0) return 0;
    return random_next() % n;
}
