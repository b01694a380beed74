// Time. The multimedia timer of the engine: milliseconds, 32-bit, wrapping like the original.
//
// The clock starts far from 0 (the headless clock at 2^24 ms, the sdl clock 2^24 ms after start-up),
// so that the deadlines 0 (none) and -1 (endless) never collide with a real time. Any thread may call.
#pragma once
#include <cstdint>

uint32_t os_time_ms();

// Sleeps for ms milliseconds (0 yields). Headless: advances the virtual clock at once and returns.
void os_sleep_ms(uint32_t ms);

struct os_local_time {
    int year, month, day;  // month 1-12, day 1-31
    int hour, minute, second, millisecond;
    int weekday;  // 0 Sunday ... 6 Saturday
};
// The local wall-clock time. Headless: a fixed date that moves with the virtual clock.
os_local_time os_now();
