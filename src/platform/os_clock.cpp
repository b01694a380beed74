#include "platform/os_clock.h"

#include "platform/os_backend.h"

uint32_t os_time_ms() { return os_backend_active()->time_ms(); }
void os_sleep_ms(uint32_t ms) { os_backend_active()->sleep_ms(ms); }
os_local_time os_now() { return os_backend_active()->now(); }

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
