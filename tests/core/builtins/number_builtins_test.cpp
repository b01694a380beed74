/*
 * Checks arithmetic, trigonometry, random numbers, clock texts and frame-time ratios, mostly as
 * tables of arguments and expected results. The random tests share one generator with the
 * built-ins: they seed it, note the draws, seed it again and expect the built-in to give the same
 * sequence. The ratio tests set script_clock.frame_time by hand, so their results don't depend on
 * the real time.
 */
#include <climits>
#include <cmath>
#include <cstdio>

#include "core/vm/random.h"
#include "platform/os_clock.h"
#include "tests/core/builtins/builtin_fixture.h"

namespace {

using number_builtins = builtin_test;

TEST_F(number_builtins, integer_cases) {
    struct {
        const char* name;
        std::vector<builtin_arg> args;
        int32_t expected;
    } cases[] = {
        {"abs", {-5}, 5},
        {"abs", {7}, 7},
        {"abs", {INT_MIN}, INT_MIN},  // the most negative int stays
        {"abs", {-2.7f}, 2},          // a float argument counts by its integer part
        {"max", {3, 9}, 9},
        {"max", {3, -9, 12, 4}, 12},
        {"max", {-1}, -1},
        {"min", {3, 9}, 3},
        {"min", {3, -9, 12, INT_MIN}, INT_MIN},
        {"min", {}, 0},
    };
    for (const auto& c : cases) {
        // The index comes from the address of c, which works only while c is a reference into the
        // array and not a copy.
        SCOPED_TRACE(testing::Message() << c.name << " case " << (&c - cases));
        EXPECT_EQ(call_int(c.name, c.args), c.expected);
    }
}

TEST_F(number_builtins, trigonometry_in_degrees) {
    struct {
        const char* name;
        float angle;
        double expected;
    } cases[] = {
        {"cos%", 0.0f, 1.0}, {"cos%", 60.0f, 0.5},  {"cos%", 180.0f, -1.0},
        {"sin%", 30.0f, 0.5}, {"sin%", -90.0f, -1.0}, {"tan%", 45.0f, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.angle);
        EXPECT_NEAR(call_float(c.name, {c.angle}), c.expected, 1e-6);
    }
    // An int angle is taken as that many degrees.
    EXPECT_NEAR(call_float("sin%", {90}), 1.0, 1e-6);
    // NaN equals nothing, itself included, so it can't go into the table above and is tested with
    // isnan.
    EXPECT_TRUE(std::isnan(call_float("cos%", {NAN})));
}

TEST_F(number_builtins, rand_draws_from_the_runtime_generator) {
    random_seed(1234);
    int32_t expected[3];
    for (int32_t& e : expected) e = random_below(100);
    random_seed(1234);
    for (int32_t e : expected) EXPECT_EQ(call_int("rand", {100}), e);
    // Back to the first draw: -100 must give the same number as 100 did, so the sign of the limit
    // is ignored.
    random_seed(1234);
    EXPECT_EQ(call_int("rand", {-100}), expected[0]);
}

TEST_F(number_builtins, rand_of_zero_is_reported_and_draws_nothing) {
    random_seed(77);
    // Noted before the call and compared after it; an equal state means that not even one number
    // was drawn.
    uint32_t state = random_state();
    development(1);
    EXPECT_EQ(call_int("rand", {0}), 0);
    EXPECT_TRUE(boxed("乱数の種に０が指定されました。"));
    EXPECT_EQ(random_state(), state);
}

TEST_F(number_builtins, frand_draws_again_on_32767_and_stays_below_one) {
    // A seed whose first draw is 32767.
    uint32_t seed = 0;
    for (;; ++seed) {
        random_seed(seed);
        if (random_next() == 32767) break;
    }
    // The search has already used up the first draw, so the generator is seeded anew: once to
    // learn the second draw, once more for the built-in to start from the beginning.
    random_seed(seed);
    random_next();
    int32_t second = random_next();
    random_seed(seed);
    float f = call_float("frand%");
    EXPECT_LT(f, 1.0f);
    // A draw of 32767 divided by 32767.0 would be exactly 1, which is why that draw is passed over
    // and the second one counts.
    EXPECT_FLOAT_EQ(f, float(second / 32767.0));
}

TEST_F(number_builtins, time_and_date_texts) {
    os_local_time t = os_now();
    char time_text[16], date_text[16];
    std::snprintf(time_text, sizeof time_text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    std::snprintf(date_text, sizeof date_text, "%02d/%02d/%02d", t.year % 100, t.month, t.day);
    EXPECT_EQ(call_text("time_string$"), time_text);
    EXPECT_EQ(call_text("date_string$"), date_text);
    // Three fields of two digits and two slashes make 8, with the year cut to its last two digits.
    EXPECT_EQ(call_text("date_string$").size(), 8u);
}

TEST_F(number_builtins, frame_time_and_time_ratio_follow_the_frame_clock) {
    script_clock.frame_time = 10300;
    EXPECT_EQ(call_int("frame_time"), 10300);
    // With the frame clock at 10300, a start of 10000 is 300 away: 300 * 255 / 1000 is 76.5, cut
    // to 76, and the negative value is cut towards zero to -76. In the last case the product wraps
    // to -300, which divided by 400 gives 0.
    struct {
        int32_t start, duration, value, expected;
    } cases[] = {
        {10000, 1000, 255, 76},   // 300 * 255 / 1000
        {10600, 1000, 255, 76},   // the distance counts, whichever side
        {5000, 1000, 255, 255},   // past the duration
        {10300, 1000, 255, 0},
        {10000, 0, 50, 50},       // no duration: the value
        {10000, -5, 50, 50},
        {10000, 1000, -255, -76},
        {10000, 400, 0x7FFFFFFF, int32_t(uint32_t(300) * 0x7FFFFFFFu) / 400},  // 32-bit product
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.duration << " " << c.value);
        EXPECT_EQ(call_int("time_ratio", {c.start, c.duration, c.value}), c.expected);
    }
    script_clock.frame_time = INT_MAX;
    // INT_MAX minus -1 is 2147483648, one more than an int can hold; the call must still answer
    // with the full value, 100.
    EXPECT_EQ(call_int("time_ratio", {-1, 1000, 100}), 100);  // the distance wraps to the most negative int
}

}  // namespace
