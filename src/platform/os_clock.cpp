/*
 * Passes the clock calls on to the installed backend, turns file times into local calendar time,
 * and sends worker threads through a lockstep table when one is installed. Without one, a worker's
 * sleep is the ordinary sleep and its other calls do nothing.
 */
#include "platform/os_clock.h"

#include <ctime>

#include "platform/os_backend.h"

#include <string_view>

uint32_t os_time_ms() { return os_backend_active()->time_ms(); }
void os_sleep_ms(uint32_t ms) { os_backend_active()->sleep_ms(ms); }
os_local_time os_now() { return os_backend_active()->now(); }
bool os_clock_is_virtual() { return std::string_view(os_backend_active()->name) == "headless"; }

os_local_time os_local_time_of_file_time(uint64_t file_time) {
    constexpr uint64_t unix_epoch = 116444736000000000ull;
    int64_t ticks = int64_t(file_time) - int64_t(unix_epoch);
    // Rounds down before 1970 too, so the remainder is not negative: -1 tick gives second -1 with
    // 9999999 ticks over, 999 ms.
    std::time_t seconds = std::time_t(ticks >= 0 ? ticks / 10000000 : -((-ticks + 9999999) / 10000000));
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            int((ticks - int64_t(seconds) * 10000000) / 10000), tm.tm_wday};
}

namespace {

// The backend's lockstep of workers; none: a worker is an ordinary thread.
const os_worker_backend* workers = nullptr;

}  // namespace

void os_workers_install(const os_worker_backend* w) { workers = w; }

void os_worker_announce() {
    if (workers) workers->announce();
}
void os_worker_begin() {
    if (workers) workers->begin();
}
void os_worker_end() {
    if (workers) workers->end();
}
void os_worker_sleep_ms(uint32_t ms) {
    if (workers)
        workers->sleep_ms(ms);
    else
        os_sleep_ms(ms);
}
