// Time. The multimedia timer of the engine: milliseconds, 32-bit, wrapping like the original.
//
// The clock starts far from 0 (the headless clock at 2^24 ms, the sdl clock 2^24 ms after start-up),
// so that the deadlines 0 (none) and -1 (endless) never collide with a real time. Any thread may call.
#pragma once
#include <cstdint>

uint32_t os_time_ms();

// Sleeps for ms milliseconds (0 yields). Headless: advances the virtual clock at once and returns.
void os_sleep_ms(uint32_t ms);

// Whether the clock is the headless backend's virtual one, which only moves when the program sleeps.
// A wait for something outside the program (another process, a socket) then waits in real time
// without moving it, so runs stay the same.
bool os_clock_is_virtual();

struct os_local_time {
    int year, month, day;  // month 1-12, day 1-31
    int hour, minute, second, millisecond;
    int weekday;  // 0 Sunday ... 6 Saturday
};
// The local wall-clock time. Headless: a fixed date that moves with the virtual clock.
os_local_time os_now();
// A file time (100 ns units since 1601, os_files.h) in local time (weekday and milliseconds included).
os_local_time os_local_time_of_file_time(uint64_t file_time);

// Worker threads that keep time with the program (the sound streaming thread). A worker calls
// os_worker_begin first and os_worker_end last, and sleeps with os_worker_sleep_ms. Under sdl that
// is an ordinary sleep. Headless, a worker's sleep waits for the virtual clock instead of advancing
// it, and each advance of the clock wakes the workers due on the way in time order, stepping the
// clock to each wake time and waiting until the woken worker sleeps again or ends; so every run
// interleaves the same way. So a worker must never wait for the main thread (a box, a reply), and
// the main thread must not move the clock while holding a lock a worker takes.
void os_worker_begin();
void os_worker_end();
void os_worker_sleep_ms(uint32_t ms);
// Called by the thread that starts a worker, just before starting it. Headless, every advance of the
// clock then waits for that worker's os_worker_begin and its first sleep as for a running worker, so
// the start takes the same place in every run. Under sdl it does nothing.
void os_worker_announce();
