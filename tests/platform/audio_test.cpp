// The mixer of os_audio.h under the headless device: gains, pan, resampling, saturation, rings and
// their locks, single plays, cursors, formats, injected failures, and the recording and its WAV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/headless/headless_control.h"
#include "platform/os_audio.h"
#include "platform/os_process.h"
#include "tests/support/temp_folder.h"

namespace {

// The arithmetic below rests on these formats. A 16-bit stereo frame takes 4 bytes, and 10 ms at
// 44,100 Hz is 441 frames, or 220.5 at 22,050 Hz. Sound is mixed as the headless clock is
// advanced, so a test sets its buffers up first, passes some milliseconds and then reads exact
// samples.
constexpr os_audio_format cd{44100, 2, 16};
constexpr os_audio_format half_stereo{22050, 2, 16};
constexpr os_audio_format half_mono{22050, 1, 16};

// Writes bytes at offset through a lock, as the engine does.
void write(os_audio_buffer b, uint32_t offset, const void* data, uint32_t size) {
    os_audio_region r[2];
    // A fatal assertion in a helper leaves only the helper. The calling test goes on and fails
    // there as well if it depends on the data.
    ASSERT_TRUE(os_audio_buffer_lock(b, offset, size, r));
    std::memcpy(r[0].data, data, r[0].size);
    // The second region continues the source where the first ended. Without a wrap its size is 0
    // and nothing more is copied.
    std::memcpy(r[1].data, static_cast<const uint8_t*>(data) + r[0].size, r[1].size);
    os_audio_buffer_unlock(b, r);
}

// A 16-bit buffer holding these samples (interleaved when stereo).
os_audio_buffer buffer_of(const os_audio_format& f, const std::vector<int16_t>& samples) {
    os_audio_buffer b = os_audio_buffer_create(f, uint32_t(samples.size() * 2));
    // A refused creation gives 0, which is passed on to the caller without a write.
    if (b) write(b, 0, samples.data(), uint32_t(samples.size() * 2));
    return b;
}

// A stereo buffer of frames frames of one value on both sides.
os_audio_buffer constant(int16_t value, uint32_t frames, uint32_t rate = 44100) {
    // Round brackets matter here: they ask for a count of equal samples, where braces would make a
    // list of two values.
    return buffer_of({rate, 2, 16}, std::vector<int16_t>(std::size_t(frames) * 2, value));
}

// Opens the device and sets it to 44,100 Hz stereo before each test. Tests of opening, format
// choice or the recording's start use plain TEST instead, because they need a device that is not
// yet set up.
class audio : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(os_audio_open());
        ASSERT_TRUE(os_audio_set_format(cd));
    }
    // The frames the recording gained by passing ms.
    std::vector<int16_t> play_for(uint32_t ms) {
        // The recording holds everything since the start of the run, so its earlier length marks
        // where the new samples begin. The result is interleaved: on a stereo device frame j is at
        // 2 * j and 2 * j + 1.
        std::size_t before = headless_audio_mix().size();
        headless_advance(ms);
        std::vector<int16_t> all = headless_audio_mix();
        return std::vector<int16_t>(all.begin() + std::ptrdiff_t(before), all.end());
    }
};

// The gain is 65536 * 10^(attenuation / 2000), rounded to the nearest whole number. For -2000 that
// is 6553.6, giving 6554. For -9999 it is about 0.66, giving 1, so the last step before silence is
// still not zero.
TEST(audio_gain, attenuation_in_hundredths_of_a_decibel) {
    struct gain_case {
        int32_t attenuation, gain;
    };
    // No gain above full; -10000 and below are silence, not 10^-5.
    const gain_case cases[] = {{0, 65536},  {1, 65536}, {-1, 65461}, {-602, 32770}, {-2000, 6554},
                               {-6000, 66}, {-9999, 1}, {-10000, 0}, {-20000, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.attenuation);
        EXPECT_EQ(os_audio_gain_q16(c.attenuation), c.gain);
    }
}

// Volume and pan add up before they become a gain. With -602 and 602 the left side is at -1204,
// about a quarter, so 16000 becomes 4000, while the right side has only the volume's half and
// gives 8000. A positive pan weakens the left side, a negative one the right.
TEST_F(audio, volume_and_pan_scale_each_side) {
    // DirectSound's pan: the far side loses |pan| hundredths of a decibel on top of the volume.
    struct {
        int32_t volume, pan;
        int16_t left, right;
    } cases[] = {
        {0, 0, 16000, 16000},   {-602, 0, 8000, 8000},   {-10000, 0, 0, 0},
        {0, -602, 16000, 8000}, {0, 602, 8000, 16000},   {0, -10000, 16000, 0},
        {0, 10000, 0, 16000},   {-602, 602, 4000, 8000}, {-2000, -2000, 1600, 160},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
        os_audio_buffer b = constant(16000, 441);
        ASSERT_TRUE(os_audio_buffer_set_volume(b, c.volume));
        ASSERT_TRUE(os_audio_buffer_set_pan(b, c.pan));
        ASSERT_TRUE(os_audio_buffer_play(b, true));
        std::vector<int16_t> mix = play_for(1);
        // One millisecond is 44.1 frames, of which 44 whole ones come out, or 88 samples. The
        // fractions carry over between calls, so a tenth case in this table would get 45 frames
        // and break this check. Index 86 below is the left side of the last frame.
        ASSERT_EQ(mix.size(), 88u);
        EXPECT_EQ(mix[0], c.left);
        EXPECT_EQ(mix[1], c.right);
        EXPECT_EQ(mix[86], c.left);
        // All playing buffers are summed, so a buffer left looping would be heard in the next
        // case.
        os_audio_buffer_release(b);
    }
}

// A value outside its range is refused, not clamped, and the earlier one stays. The three settings
// made first differ from full volume, centre and the buffer's own rate, so that a reset would show
// as well as a clamp. The limits 100 and 200000 Hz are themselves accepted, and so is 0, which
// returns the buffer to the rate of its format.
TEST_F(audio, volume_pan_and_frequency_outside_their_ranges_are_refused) {
    os_audio_buffer b = constant(1000, 100);
    ASSERT_TRUE(os_audio_buffer_set_volume(b, -300));
    ASSERT_TRUE(os_audio_buffer_set_pan(b, 500));
    ASSERT_TRUE(os_audio_buffer_set_frequency(b, 30000));
    EXPECT_FALSE(os_audio_buffer_set_volume(b, 1));
    EXPECT_FALSE(os_audio_buffer_set_volume(b, -10001));
    EXPECT_FALSE(os_audio_buffer_set_pan(b, 10001));
    EXPECT_FALSE(os_audio_buffer_set_pan(b, -10001));
    EXPECT_FALSE(os_audio_buffer_set_frequency(b, 99));
    EXPECT_FALSE(os_audio_buffer_set_frequency(b, 200001));
    std::optional<os_audio_buffer_state> s = headless_audio_buffer(b);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->volume, -300);
    EXPECT_EQ(s->pan, 500);
    EXPECT_EQ(s->frequency, 30000u);
    EXPECT_TRUE(os_audio_buffer_set_frequency(b, 100));
    EXPECT_TRUE(os_audio_buffer_set_frequency(b, 200000));
    EXPECT_TRUE(os_audio_buffer_set_frequency(b, 0));
    EXPECT_EQ(headless_audio_buffer(b)->frequency, 0u);
}

TEST_F(audio, resampling_interpolates_linearly) {
    // A mono ramp at half the device's rate: every second output frame lies halfway between two.
    os_audio_buffer b =
        buffer_of(half_mono, {0,     1000,  2000,  3000,  4000,  5000,  6000,  7000,  8000,  9000,  10000, 11000,
                              12000, 13000, 14000, 15000, 16000, 17000, 18000, 19000, 20000, 21000, 22000});
    ASSERT_TRUE(os_audio_buffer_play(b, false));
    std::vector<int16_t> mix = play_for(1);  // 44 frames
    for (int j = 0; j < 44; ++j) {
        SCOPED_TRACE(j);
        // Output frame j reads the source at j / 2. Frame 3 falls between source frames 1 and 2,
        // so it is (1000 + 2000) / 2 = 1500. The mono sample goes to both sides.
        EXPECT_EQ(mix[2 * j], j * 500);
        EXPECT_EQ(mix[2 * j + 1], j * 500);
    }
    // The frame after the last of a single play is silence: the last output frame falls halfway to it.
    // 23 frames at 22050 Hz are 46 at 44100: frame 45 lies between 22000 and silence.
    std::vector<int16_t> rest = play_for(1);
    // The first 44 output frames used the source up to 21.5, so this millisecond starts exactly on
    // source frame 22, the last one. Two output frames later the source is past its end.
    EXPECT_EQ(rest[0], 22000);
    EXPECT_EQ(rest[2], 11000);
    EXPECT_EQ(rest[4], 0);
}

// The cursor moves by the output frames times hz / 44100, cut down to whole frames. After 441
// output frames, 22050 Hz gives 220.5, read as 220, and 100 Hz gives exactly 1. The one-second
// ring is long enough that no case wraps.
TEST_F(audio, frequency_changes_the_rate_a_buffer_plays_at) {
    struct {
        uint32_t hz;
        uint32_t cursor_after_10ms;  // bytes, of a 16-bit stereo 44.1 kHz buffer of one second
    } cases[] = {{0, 441 * 4}, {44100, 441 * 4}, {22050, 220 * 4}, {88200, 882 * 4}, {100, 1 * 4}};
    for (auto c : cases) {
        SCOPED_TRACE(c.hz);
        os_audio_buffer b = constant(0, 44100);
        ASSERT_TRUE(os_audio_buffer_set_frequency(b, c.hz));
        ASSERT_TRUE(os_audio_buffer_play(b, true));
        headless_advance(10);
        uint32_t play = 0, write = 0;
        ASSERT_TRUE(os_audio_buffer_position(b, &play, &write));
        EXPECT_EQ(play, c.cursor_after_10ms);
        // The headless device has no gap between the two cursors.
        EXPECT_EQ(write, play);
        os_audio_buffer_release(b);
    }
}

// An 8-bit sample is unsigned with its middle at 128, and is widened as (value - 128) * 256. So
// 255 becomes 32512, 0 becomes -32768 and 128 is silence. The mono buffer adds 32512 to both sides
// and the stereo one adds -32768 on the left only, which leaves -256 and 32512.
TEST_F(audio, eight_bit_and_mono_buffers_play_on_both_sides) {
    os_audio_buffer mono8 = os_audio_buffer_create({44100, 1, 8}, 441);
    std::vector<uint8_t> bytes(441, 255);
    write(mono8, 0, bytes.data(), 441);
    os_audio_buffer stereo8 = os_audio_buffer_create({44100, 2, 8}, 882);
    std::vector<uint8_t> pairs;
    for (int i = 0; i < 441; ++i) pairs.insert(pairs.end(), {uint8_t(0), uint8_t(128)});
    write(stereo8, 0, pairs.data(), 882);
    ASSERT_TRUE(os_audio_buffer_play(mono8, true));
    ASSERT_TRUE(os_audio_buffer_play(stereo8, true));
    std::vector<int16_t> mix = play_for(1);
    EXPECT_EQ(mix[0], 127 * 256 - 128 * 256);
    EXPECT_EQ(mix[1], 127 * 256);
    // A fresh buffer holds silence: 128 in 8-bit samples, not the most negative value, and 0 in
    // 16-bit ones, even where a released buffer of the same size left its samples.
    os_audio_buffer_stop(mono8);
    os_audio_buffer_stop(stereo8);
    // This buffer takes 1764 bytes, the same as the 16-bit stereo one made below, and is released
    // before that one is created. Samples surviving in reused memory would then be heard.
    os_audio_buffer loud = constant(20000, 441);
    os_audio_buffer_release(loud);
    for (os_audio_format f : {os_audio_format{44100, 1, 8}, os_audio_format{44100, 2, 16}}) {
        SCOPED_TRACE(f.bits);
        os_audio_buffer blank = os_audio_buffer_create(f, 441 * f.channels * f.bits / 8);
        ASSERT_TRUE(os_audio_buffer_play(blank, true));
        mix = play_for(1);
        // An empty mix would pass the count below, with 0 zeros out of 0 samples.
        ASSERT_FALSE(mix.empty());
        EXPECT_EQ(std::count(mix.begin(), mix.end(), 0), std::ptrdiff_t(mix.size()));
        os_audio_buffer_release(blank);
    }
}

// The sum is clamped, not wrapped: 60000 becomes 32767, and -32769 becomes -32768. The pair 20000
// and 12767 reaches the limit exactly and must come through unchanged.
TEST_F(audio, the_sum_saturates_at_sixteen_bits) {
    struct {
        int16_t a, b;
        int16_t sum;
    } cases[] = {{30000, 30000, 32767}, {-30000, -30000, -32768}, {30000, -30000, 0},
                 {32767, 1, 32767},     {20000, 12767, 32767},    {-32768, -1, -32768}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
        os_audio_buffer x = constant(c.a, 441), y = constant(c.b, 441);
        os_audio_buffer_play(x, true);
        os_audio_buffer_play(y, true);
        std::vector<int16_t> mix = play_for(1);
        EXPECT_EQ(mix[0], c.sum);
        EXPECT_EQ(mix[1], c.sum);
        os_audio_buffer_release(x);
        os_audio_buffer_release(y);
    }
}

TEST_F(audio, locks_wrap_into_two_regions) {
    // Ten frames of 16-bit stereo: 40 bytes.
    os_audio_buffer b = os_audio_buffer_create(cd, 40);
    struct {
        uint32_t offset, size;
        uint32_t first, second;
    } cases[] = {{0, 40, 40, 0}, {36, 8, 4, 4}, {40, 4, 4, 0}, {20, 20, 20, 0}, {24, 40, 16, 24}, {0, 0, 0, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.size);
        os_audio_region r[2];
        ASSERT_TRUE(os_audio_buffer_lock(b, c.offset, c.size, r));
        EXPECT_EQ(r[0].size, c.first);
        EXPECT_EQ(r[1].size, c.second);
        EXPECT_EQ(headless_audio_buffer(b)->locks, 1u);
        os_audio_buffer_unlock(b, r);
        EXPECT_EQ(headless_audio_buffer(b)->locks, 0u);
    }
    os_audio_region r[2];
    // One byte more than the buffer holds would make the regions overlap, so the lock is refused.
    EXPECT_FALSE(os_audio_buffer_lock(b, 0, 41, r));

    // Frames 8, 9, 0, 1 written in one wrapped lock; the ring then plays them in order.
    const int16_t frames[] = {8, 8, 9, 9, 10, 10, 11, 11};
    write(b, 32, frames, sizeof frames);
    // Playback starts at byte 32, which is frame 8, where the write began. The frames heard are 8,
    // 9, 0 and 1, followed by frame 2, still silent from creation.
    ASSERT_TRUE(os_audio_buffer_set_position(b, 32));
    ASSERT_TRUE(os_audio_buffer_play(b, true));
    std::vector<int16_t> mix = play_for(1);
    EXPECT_EQ(std::vector<int16_t>(mix.begin(), mix.begin() + 10),
              (std::vector<int16_t>{8, 8, 9, 9, 10, 10, 11, 11, 0, 0}));
}

TEST_F(audio, unlock_keeps_only_the_bytes_said_to_be_written) {
    os_audio_buffer b = constant(5, 10);
    os_audio_region r[2];
    ASSERT_TRUE(os_audio_buffer_lock(b, 36, 8, r));
    std::memset(r[0].data, 0, r[0].size);
    std::memset(r[1].data, 0, r[1].size);
    // The lock holds the bytes that were there.
    int16_t before;
    std::memcpy(&before, r[1].data, 2);
    EXPECT_EQ(before, 0);
    // Unlock reads the sizes in the regions as the number of bytes written. A caller that filled
    // less than it locked has to lower them first, or the rest is taken as written too.
    r[1].size = 0;
    os_audio_buffer_unlock(b, r);
    ASSERT_TRUE(os_audio_buffer_play(b, true));
    std::vector<int16_t> mix = play_for(1);
    // Playback begins at frame 0, so the index in the mix is twice the frame number.
    EXPECT_EQ(mix[0], 5);   // frame 0: the second region was not handed back
    EXPECT_EQ(mix[18], 0);  // frame 9: the first was
}

TEST_F(audio, a_lock_stays_writable_when_its_buffer_goes) {
    os_audio_buffer b = constant(5, 10);
    os_audio_region r[2];
    ASSERT_TRUE(os_audio_buffer_lock(b, 0, 40, r));
    // The close releases the buffer while its lock is still held. Memory handed out by the lock
    // has to outlive the buffer, and the unlock has to accept an id that no longer exists. The
    // test passes by reaching its end.
    os_audio_close();
    std::memset(r[0].data, 1, r[0].size);
    os_audio_buffer_unlock(b, r);
}

TEST_F(audio, a_single_play_stops_at_its_end) {
    os_audio_buffer b = constant(1000, 441);  // 10 ms
    ASSERT_TRUE(os_audio_buffer_play(b, false));
    std::vector<int16_t> mix = play_for(20);
    ASSERT_EQ(mix.size(), 882u * 2);
    // The buffer's last frame is 440, and the second half of the 882 frames is silence.
    EXPECT_EQ(mix[2 * 440], 1000);
    EXPECT_EQ(mix[2 * 441], 0);
    EXPECT_FALSE(os_audio_buffer_playing(b));
    // Starts at 1 so that a call that leaves it untouched cannot pass for a cursor at 0.
    uint32_t play = 1;
    ASSERT_TRUE(os_audio_buffer_position(b, &play, nullptr));
    EXPECT_EQ(play, 0u);
    // Played again it starts from the start.
    ASSERT_TRUE(os_audio_buffer_play(b, false));
    EXPECT_EQ(play_for(5)[0], 1000);

    // One that ends exactly with a mix stops then.
    os_audio_buffer exact = constant(7, 441);
    // The end falls on the mix's last frame. The buffer must count as stopped right away, not only
    // once a further mix finds nothing left to read.
    ASSERT_TRUE(os_audio_buffer_play(exact, false));
    headless_advance(10);
    EXPECT_FALSE(os_audio_buffer_playing(exact));
}

TEST_F(audio, a_looping_ring_wraps_and_its_cursor_follows) {
    os_audio_buffer b = constant(0, 4410);  // 100 ms
    ASSERT_TRUE(os_audio_buffer_play(b, true));
    struct {
        uint32_t advance_ms;
        uint32_t cursor;
    } steps[] = {{50, 2205 * 4}, {50, 0}, {75, 3307 * 4}, {130, 220 * 4}};
    for (auto s : steps) {
        headless_advance(s.advance_ms);
        uint32_t play = 0;
        ASSERT_TRUE(os_audio_buffer_position(b, &play, nullptr));
        EXPECT_EQ(play, s.cursor);
        EXPECT_TRUE(os_audio_buffer_playing(b));
    }
    // Stop keeps the cursor; a position is taken modulo the size, down to a whole frame.
    ASSERT_TRUE(os_audio_buffer_stop(b));
    headless_advance(30);
    uint32_t play = 0;
    os_audio_buffer_position(b, &play, nullptr);
    EXPECT_EQ(play, 220u * 4);
    // 17647 bytes modulo the size of 17640 is 7, which lies inside the second frame and goes down
    // to its start at byte 4.
    ASSERT_TRUE(os_audio_buffer_set_position(b, 4410 * 4 + 7));
    os_audio_buffer_position(b, &play, nullptr);
    EXPECT_EQ(play, 4u);
}

TEST_F(audio, buffers_need_an_open_device_and_a_good_format) {
    EXPECT_EQ(os_audio_buffer_create({44100, 3, 16}, 60), 0u);
    EXPECT_EQ(os_audio_buffer_create({44100, 2, 24}, 60), 0u);
    EXPECT_EQ(os_audio_buffer_create({0, 2, 16}, 40), 0u);
    EXPECT_EQ(os_audio_buffer_create(cd, 0), 0u);
    // 42 bytes would be ten and a half frames of 4 bytes.
    EXPECT_EQ(os_audio_buffer_create(cd, 42), 0u);  // not whole frames
    // One frame is the smallest buffer, and its format may differ from the device's. It is
    // released before the next is created, so that a reused id would show in the comparison below.
    os_audio_buffer a = os_audio_buffer_create({8000, 1, 16}, 2);
    EXPECT_NE(a, 0u);
    os_audio_buffer_release(a);
    os_audio_buffer b = os_audio_buffer_create(cd, 40);
    EXPECT_GT(b, a);  // ids are never given again
    EXPECT_FALSE(headless_audio_buffer(a));
    EXPECT_FALSE(os_audio_buffer_play(a, true));

    os_audio_close();
    EXPECT_FALSE(os_audio_is_open());
    EXPECT_FALSE(headless_audio_buffer(b));  // the close released it
    EXPECT_EQ(os_audio_buffer_create(cd, 40), 0u);
    // A rate of 0 stands for no format set, so closing drops the format together with the buffers.
    EXPECT_EQ(os_audio_format_now().rate, 0u);
}

TEST(audio_device, a_refused_format_keeps_the_earlier_one) {
    // The first refusal comes before any format was set, so the rate stays 0. Once 22,050 Hz
    // stereo is accepted, later refusals must leave it in place: one is injected, the others are
    // 12 bits and a rate of 99 Hz, which are not on this list and are refused all the same.
    headless_audio_refuse_formats({cd, half_mono});
    ASSERT_TRUE(os_audio_open());
    EXPECT_TRUE(os_audio_open());  // open already
    EXPECT_FALSE(os_audio_set_format(cd));
    EXPECT_EQ(os_audio_format_now().rate, 0u);
    EXPECT_TRUE(os_audio_set_format(half_stereo));
    EXPECT_FALSE(os_audio_set_format(half_mono));
    EXPECT_FALSE(os_audio_set_format({44100, 2, 12}));
    EXPECT_FALSE(os_audio_set_format({99, 2, 16}));
    os_audio_format now = os_audio_format_now();
    EXPECT_EQ(now.rate, 22050u);
    EXPECT_EQ(now.channels, 2);
    EXPECT_EQ(headless_audio_rate(), 22050u);
}

TEST(audio_device, a_failed_open_leaves_it_closed) {
    headless_audio_fail_open(true);
    EXPECT_FALSE(os_audio_open());
    EXPECT_FALSE(os_audio_is_open());
    EXPECT_FALSE(os_audio_set_format(cd));
    // A failed open must not stick: once the injection is lifted, the next try works.
    headless_audio_fail_open(false);
    EXPECT_TRUE(os_audio_open());
}

TEST_F(audio, locks_and_cursor_reads_fail_while_told_to) {
    os_audio_buffer b = constant(0, 10);
    os_audio_region r[2];
    headless_audio_fail_locks(true);
    EXPECT_FALSE(os_audio_buffer_lock(b, 0, 4, r));
    // The switch affects only calls made while it is on, so the same lock works again without
    // recreating the buffer.
    headless_audio_fail_locks(false);
    EXPECT_TRUE(os_audio_buffer_lock(b, 0, 4, r));
    os_audio_buffer_unlock(b, r);
    headless_audio_fail_positions(true);
    uint32_t play, write;
    EXPECT_FALSE(os_audio_buffer_position(b, &play, &write));
    headless_audio_fail_positions(false);
    EXPECT_TRUE(os_audio_buffer_position(b, &play, &write));
}

TEST(audio_recording, renders_exactly_the_time_passed) {
    // 100 ms pass with the device closed; the format then gives them their frames, as silence.
    headless_advance(100);
    EXPECT_TRUE(headless_audio_mix().empty());
    ASSERT_TRUE(os_audio_open());
    headless_advance(5);
    ASSERT_TRUE(os_audio_set_format(half_stereo));
    // 105 ms at 22,050 Hz are 2315.25 frames, cut to 2315. The time with the device closed and the
    // time open without a format both count.
    EXPECT_EQ(headless_audio_mix().size(), 2315u * 2);
    os_audio_buffer b = constant(300, 22050, 22050);
    os_audio_buffer_play(b, true);
    // Steps of 1 ms at 22,050 Hz: 22 or 23 frames each, 2205 in all after 100.
    for (int i = 0; i < 100; ++i) headless_advance(1);
    std::vector<int16_t> mix = headless_audio_mix();
    ASSERT_EQ(mix.size(), (2315u + 2205u) * 2);
    // The last silent frame and the first sounding one: the buffer is heard from the moment it was
    // started, not earlier.
    EXPECT_EQ(mix[2314 * 2], 0);
    EXPECT_EQ(mix[2315 * 2], 300);
    EXPECT_EQ(mix.back(), 300);
    // Setting the clock's reading passes no time.
    headless_set_time(headless_start_ms + 1000000);
    EXPECT_EQ(headless_audio_mix().size(), mix.size());
}

TEST(audio_recording, a_mono_device_folds_both_sides) {
    ASSERT_TRUE(os_audio_open());
    ASSERT_TRUE(os_audio_set_format(half_mono));
    os_audio_buffer b = buffer_of({22050, 2, 16}, std::vector<int16_t>(200, 0));
    std::vector<int16_t> lr;
    for (int i = 0; i < 100; ++i) lr.insert(lr.end(), {1000, 3000});
    write(b, 0, lr.data(), 400);
    os_audio_buffer_play(b, true);
    headless_advance(2);
    std::vector<int16_t> mix = headless_audio_mix();
    // Each output sample is the mean of both sides, (1000 + 3000) / 2. The device is mono, so
    // index 1 is the second frame, not a right side.
    EXPECT_EQ(mix[0], 2000);
    EXPECT_EQ(mix[1], 2000);
}

TEST(audio_recording, the_exit_writes_it_as_a_wav_file) {
    temp_folder folder;
    const std::string path = folder.host_path() + "/mix.wav";
    headless_audio_set_wav_path(path);
    ASSERT_TRUE(os_audio_open());
    ASSERT_TRUE(os_audio_set_format(cd));
    os_audio_buffer b = buffer_of(cd, {100, -100, 200, -200});
    os_audio_buffer_play(b, true);
    headless_advance(10);
    // Under the headless platform the exit throws instead of ending the process, which lets the
    // test go on and read the file written on the way out.
    EXPECT_THROW(os_exit(0), headless_exit);
    std::ifstream in(path, std::ios::binary);
    // The extra brackets around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 10 ms give 441 frames of 4 bytes after a header of 44. The buffer has only two frames and
    // loops to fill them.
    ASSERT_EQ(file.size(), 44u + 441 * 4);
    auto u32 = [&](std::size_t at) {
        // WAV numbers are stored with the lowest byte first, so they are put together by hand,
        // whatever the host's byte order.
        return uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    auto u16 = [&](std::size_t at) { return uint32_t(file[at] | file[at + 1] << 8); };
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, so the header counts 36 of its 44.
    EXPECT_EQ(u32(4), 36u + 441 * 4);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), 2u);
    EXPECT_EQ(u32(24), 44100u);
    // Bytes per second: 44100 frames of 4 bytes.
    EXPECT_EQ(u32(28), 176400u);
    EXPECT_EQ(u16(32), 4u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(u32(40), 441u * 4);
    EXPECT_EQ(int16_t(u16(44)), 100);
    EXPECT_EQ(int16_t(u16(46)), -100);
    EXPECT_EQ(int16_t(u16(48)), 200);
    EXPECT_EQ(int16_t(u16(50)), -200);
}

TEST(audio_recording, without_any_format_the_file_holds_the_run_as_silence) {
    temp_folder folder;
    const std::string path = folder.host_path() + "/mix.wav";
    headless_audio_set_wav_path(path);
    // The device is never opened, yet the 20 ms are written as 882 frames of 4 bytes, the length
    // they have at 44,100 Hz in 16-bit stereo.
    headless_advance(20);
    EXPECT_THROW(os_exit(0), headless_exit);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so its position is the file's size.
    EXPECT_EQ(std::size_t(in.tellg()), 44u + 882 * 4);
}

}  // namespace
