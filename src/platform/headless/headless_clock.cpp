// The virtual clock and its lockstep of workers.
//
// Two counts: the reading (what os_time_ms returns, which tests may set) and the time passed since the
// reset, which only advances move on. Workers sleep in passed time: a sleeping worker waits for the
// clock instead of moving it, and an advance runs each due worker alone, one after another in the
// order of their wake times (equal times: the worker begun first), stepping the clock to each wake
// time. Between two steps every worker is asleep, so the mix, the clock and what the workers do
// interleave the same way in every run.
//
// Whoever moves the clock must hold no lock a worker takes: the advance waits for the worker.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/headless/headless_control.h"
#include "platform/headless/headless_internal.h"

namespace {

struct worker {
    bool sleeping = false;
    uint64_t wake = 0;  // passed time
};

std::atomic<uint32_t> reading{headless_start_ms};

// Guards everything below. The lock, the condition and the workers are never destroyed: a worker
// that never ends (the sound streaming thread) still waits on them while the process ends, reading its
// own record when it wakes, and destroying a condition it waits on blocks the exit.
std::mutex& lock = *new std::mutex;
std::condition_variable& changed = *new std::condition_variable;
uint64_t passed = 0;
// By the order they began in.
std::map<uint64_t, worker>& workers = *new std::map<uint64_t, worker>;
uint64_t next_serial = 1;
uint32_t announced = 0;
bool advancing = false;

thread_local uint64_t own_serial = 0;

bool all_asleep() {
    if (announced) return false;
    for (auto& [serial, w] : workers)
        if (!w.sleeping) return false;
    return true;
}

void step_to(uint64_t t) {
    headless_audio_render_to(t);
    reading.fetch_add(uint32_t(t - passed), std::memory_order_relaxed);
    passed = t;
}

void worker_sleep(uint32_t ms) {
    std::unique_lock guard(lock);
    auto it = workers.find(own_serial);
    if (it == workers.end()) return;
    worker& w = it->second;
    w.wake = passed + ms;
    w.sleeping = true;
    changed.notify_all();
    changed.wait(guard, [&] { return !w.sleeping; });
}

void w_announce() {
    std::lock_guard guard(lock);
    ++announced;
}

void w_begin() {
    std::lock_guard guard(lock);
    if (own_serial) return;
    if (announced) --announced;
    own_serial = next_serial++;
    workers.emplace(own_serial, worker{});
}

void w_end() {
    std::lock_guard guard(lock);
    workers.erase(own_serial);
    own_serial = 0;
    changed.notify_all();
}

void w_sleep_ms(uint32_t ms) {
    // A thread that never began as a worker sleeps as os_sleep_ms does.
    if (!own_serial) {
        headless_clock_advance(ms);
        return;
    }
    // A zero sleep only yields: it gives no other thread a turn the clock would have to order.
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    worker_sleep(ms);
}

}  // namespace

const os_worker_backend headless_workers = {w_announce, w_begin, w_end, w_sleep_ms};

uint32_t headless_clock_now() { return reading.load(std::memory_order_relaxed); }

void headless_clock_advance(uint32_t ms) {
    if (own_serial) {
        if (ms) worker_sleep(ms);
        return;
    }
    std::unique_lock guard(lock);
    changed.wait(guard, [] { return !advancing; });
    advancing = true;
    changed.wait(guard, all_asleep);
    const uint64_t target = passed + ms;
    for (;;) {
        worker* next = nullptr;
        for (auto& [serial, w] : workers)
            if (w.sleeping && w.wake <= target && (!next || w.wake < next->wake)) next = &w;
        if (!next) break;
        step_to(next->wake);
        next->sleeping = false;
        changed.notify_all();
        changed.wait(guard, all_asleep);
    }
    step_to(target);
    advancing = false;
    changed.notify_all();
}

void headless_clock_set(uint32_t ms) { reading.store(ms, std::memory_order_relaxed); }

void headless_clock_reset() {
    std::lock_guard guard(lock);
    for (auto& [serial, w] : workers) w.wake = w.wake > passed ? w.wake - passed : 0;
    passed = 0;
    reading.store(headless_start_ms, std::memory_order_relaxed);
}
