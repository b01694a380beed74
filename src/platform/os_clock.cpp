#include "platform/os_clock.h"

#include "platform/os_backend.h"

uint32_t os_time_ms() { return os_backend_active()->time_ms(); }
void os_sleep_ms(uint32_t ms) { os_backend_active()->sleep_ms(ms); }
os_local_time os_now() { return os_backend_active()->now(); }

// Until the lockstep scheduler exists, a worker sleeps as the caller would.
void os_worker_begin() {}
void os_worker_end() {}
void os_worker_sleep_ms(uint32_t ms) { os_sleep_ms(ms); }
