// Workers in lockstep with the headless clock: each advance runs the workers due on the way, in time
// order, with the mix rendered up to each wake time first.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless_control.h"
#include "platform/os_audio.h"
#include "platform/os_clock.h"

namespace {

// What the workers saw, in the order they saw it.
struct journal {
    std::mutex lock;
    std::vector<std::string> lines;
    void add(std::string line) {
        std::lock_guard guard(lock);
        lines.push_back(std::move(line));
    }
};

std::string at(const char* name, uint32_t ms) { return std::string(name) + "@" + std::to_string(ms); }

uint32_t since_start() { return os_time_ms() - headless_start_ms; }

// A toy worker: notes its name and the time, then sleeps period ms, until told to stop.
class toy_worker {
public:
    toy_worker(journal& j, const char* name, uint32_t period) : period_(period) {
        os_worker_announce();
        thread_ = std::thread([this, &j, name, period] {
            os_worker_begin();
            while (!stop_.load()) {
                j.add(at(name, since_start()));
                os_worker_sleep_ms(period);
            }
            os_worker_end();
        });
    }
    // Ends at its next wake, which the advance waits for.
    ~toy_worker() {
        stop_.store(true);
        headless_advance(period_);
        thread_.join();
    }

private:
    uint32_t period_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(workers, wake_in_time_order_as_the_clock_passes) {
    journal j;
    {
        toy_worker a(j, "a", 30);
        toy_worker b(j, "b", 70);
        headless_advance(100);
        std::vector<std::string> first = j.lines;
        // Both note time 0 before the clock moves on (in whichever order they start), then every wake
        // on the way at its own time.
        ASSERT_EQ(first.size(), 6u);
        EXPECT_EQ(first[0].substr(1), "@0");
        EXPECT_EQ(first[1].substr(1), "@0");
        EXPECT_EQ(std::vector<std::string>(first.begin() + 2, first.end()),
                  (std::vector<std::string>{"a@30", "a@60", "b@70", "a@90"}));
        // Advances in small steps wake them at the same times.
        for (int i = 0; i < 10; ++i) headless_advance(10);
        std::vector<std::string> more(j.lines.begin() + 6, j.lines.end());
        EXPECT_EQ(more, (std::vector<std::string>{"a@120", "b@140", "a@150", "a@180"}));
    }
}

TEST(workers, the_same_moment_goes_to_the_worker_begun_first) {
    journal j;
    {
        toy_worker a(j, "a", 20);
        headless_advance(0);  // a has begun and sleeps before b begins
        toy_worker b(j, "b", 20);
        headless_advance(40);
        EXPECT_EQ(j.lines, (std::vector<std::string>{"a@0", "b@0", "a@20", "b@20", "a@40", "b@40"}));
    }
}

TEST(workers, an_announced_worker_is_waited_for_before_the_clock_moves) {
    journal j;
    {
        // The clock moves right after the start; the worker still notes time 0 first.
        toy_worker a(j, "a", 1000);
        headless_advance(5);
        EXPECT_EQ(j.lines, (std::vector<std::string>{"a@0"}));
    }
}

TEST(workers, the_mix_is_rendered_up_to_each_wake_before_the_worker_runs) {
    ASSERT_TRUE(os_audio_open());
    ASSERT_TRUE(os_audio_set_format({44100, 2, 16}));
    std::vector<std::size_t> frames_seen;
    std::mutex lock;
    std::atomic<bool> stop{false};
    os_worker_announce();
    std::thread t([&] {
        os_worker_begin();
        while (!stop.load()) {
            std::size_t n = headless_audio_mix().size() / 2;
            {
                std::lock_guard guard(lock);
                frames_seen.push_back(n);
            }
            os_worker_sleep_ms(10);
        }
        os_worker_end();
    });
    headless_advance(35);
    stop.store(true);
    headless_advance(10);
    t.join();
    EXPECT_EQ(frames_seen, (std::vector<std::size_t>{0, 441, 882, 1323}));
}

TEST(workers, a_streaming_worker_keeps_a_ring_ahead_of_its_cursor_without_a_gap) {
    // As the sound thread does: a looping ring of 100 ms refilled in chunks of 10 ms from a counter
    // (frame n holds n % 1000 on the left, its negative on the right) whenever the free space ahead
    // of the writer, up to the play cursor, exceeds a chunk. The main thread moves the clock in steps
    // of 16 ms; the mix must hold the counter frame after frame from the start.
    constexpr uint32_t ring_frames = 4410, chunk_frames = 441;
    ASSERT_TRUE(os_audio_open());
    ASSERT_TRUE(os_audio_set_format({44100, 2, 16}));
    std::atomic<bool> stop{false};
    os_worker_announce();
    std::thread t([&] {
        os_worker_begin();
        os_audio_buffer ring = os_audio_buffer_create({44100, 2, 16}, ring_frames * 4);
        uint32_t write = 0, next = 0;
        auto write_chunk = [&] {
            std::vector<int16_t> chunk;
            for (uint32_t i = 0; i < chunk_frames; ++i, ++next)
                chunk.insert(chunk.end(), {int16_t(next % 1000), int16_t(-int32_t(next % 1000))});
            os_audio_region r[2];
            if (!os_audio_buffer_lock(ring, write, chunk_frames * 4, r)) return;
            std::memcpy(r[0].data, chunk.data(), r[0].size);
            std::memcpy(r[1].data, reinterpret_cast<uint8_t*>(chunk.data()) + r[0].size, r[1].size);
            os_audio_buffer_unlock(ring, r);
            write = (write + chunk_frames * 4) % (ring_frames * 4);
        };
        write_chunk();
        os_audio_buffer_play(ring, true);
        while (!stop.load()) {
            uint32_t play = 0;
            if (os_audio_buffer_position(ring, &play, nullptr))
                while ((play + ring_frames * 4 - write) % (ring_frames * 4) > chunk_frames * 4) write_chunk();
            os_worker_sleep_ms(10);
        }
        os_audio_buffer_release(ring);
        os_worker_end();
    });
    for (int i = 0; i < 32; ++i) headless_advance(16);
    stop.store(true);
    headless_advance(10);
    t.join();
    std::vector<int16_t> mix = headless_audio_mix();
    ASSERT_GE(mix.size(), 512u * 441 / 10 * 2);
    for (std::size_t n = 0; n < 512 * 441 / 10; ++n) {
        ASSERT_EQ(mix[2 * n], int16_t(n % 1000)) << "frame " << n;
        ASSERT_EQ(mix[2 * n + 1], int16_t(-int32_t(n % 1000))) << "frame " << n;
    }
}

TEST(workers, a_sleep_off_a_worker_moves_the_clock_and_under_a_worker_waits) {
    // A worker that calls os_sleep_ms waits for the clock like os_worker_sleep_ms.
    std::vector<uint32_t> seen;
    std::atomic<bool> stop{false};
    os_worker_announce();
    std::thread t([&] {
        os_worker_begin();
        while (!stop.load()) {
            seen.push_back(since_start());
            os_sleep_ms(25);
        }
        os_worker_end();
    });
    os_sleep_ms(60);
    EXPECT_EQ(since_start(), 60u);
    stop.store(true);
    os_sleep_ms(25);
    t.join();
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 25, 50}));
}

}  // namespace
