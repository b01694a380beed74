#include "platform/os_clock.h"

#include "platform/os_backend.h"

uint32_t os_time_ms() { return os_backend_active()->time_ms(); }
void os_sleep_ms(uint32_t ms) { os_backend_active()->sleep_ms(ms); }
os_local_time os_now() { return os_backend_active()->now(); }
