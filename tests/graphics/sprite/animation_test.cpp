// The timed animations: the key-frame walks of cels, transparency and scales, catching up after a
// jump of the clock, the cross-fade buffer, rotation and the eased move.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/sprite/sprite.h"
#include "graphics/sprite/sprite_animation.h"
#include "tests/graphics/sprite/sprite_fixture.h"

namespace sprite_test {
namespace {

// Drives each timed sprite animation with a clock the tests set by hand and reads the result from
// the sprite's own fields. A test sets the time, starts the animation through a command called by
// name, then alternates a new time with an update, because the values checked are those left by
// the last update. The clock has to be set before the command, since fades, moves and turns count
// from the moment they are defined. Table-driven cases build a new sprite each and put the clock
// back to 1000, so nothing carries over from the case before.
class animation : public sprite_scene {
protected:
    // A 10 x 10 sprite over a 40 x 20 page: cels 0 ... 3 on the first row, 4 ... 7 on the second.
    sprite& cel_sprite() {
        page& sheet = solid(40, 20, 0);
        sprite* s = sprite_new(sheet.id, 0, 0, 10, 10, screen);
        return *s;
    }
    // Updates the sprite at each time; the frame number of the cel it shows after each.
    static std::vector<int> cels_at(sprite& s, const std::vector<int32_t>& times) {
        std::vector<int> out;
        for (int32_t t : times) {
            at(t);
            sprite_update(s);
            // Inverts the sheet layout of four cels to a row: a source corner at (10, 10) gives 1
            // + 4 * 1 = 5. The divisions drop any offset inside a cel, so this cannot tell an
            // unaligned rectangle from an aligned one.
            out.push_back(s.src_x / 10 + 4 * (s.src_y / 10));
        }
        return out;
    }
};

TEST_F(animation, CelListsRepeatOrStopOnAFinalFrame) {
    struct {
        const char* what;
        // Frame numbers alternate with their milliseconds; a list of odd length therefore ends on
        // a frame without a time, and that is what stops the animation.
        std::vector<arg> frames;
        std::vector<int32_t> times;  // after the define at 1000
        std::vector<int> cels;
        // 2 while the list goes on repeating, 0 once a final frame has been reached.
        int state_after;
    } cases[] = {
        {"pairs repeat", {0, 100, 1, 100}, {1000, 1050, 1100, 1199, 1200, 1300, 1450}, {0, 0, 1, 1, 0, 1, 0}, 2},
        {"a final frame stops", {0, 100, 1, 100, 2}, {1000, 1100, 1200, 1300, 5000}, {0, 1, 2, 2, 2}, 0},
        {"frames count row by row", {5, 100, 7}, {1000, 1100}, {5, 7}, 0},
        {"ms 0 shows the next frame at once", {3, 0, 6}, {1000}, {6}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sprite& s = cel_sprite();
        at(1000);
        std::vector<arg> args{s.id};
        args.insert(args.end(), c.frames.begin(), c.frames.end());
        call("sprite_animate_define", args);
        EXPECT_EQ(cels_at(s, c.times), c.cels);
        EXPECT_EQ(s.cel.state, c.state_after);
    }
}

TEST_F(animation, FrameMinusTwoReturnsToTheRectangleGivenAtCreation) {
    page& sheet = solid(40, 20, 0);
    sprite& s = *sprite_new(sheet.id, 7, 3, 10, 10, screen);
    at(1000);
    call("sprite_animate_define", {s.id, 1, 100, -2});
    EXPECT_EQ(cels_at(s, {1000}), std::vector<int>{1});
    at(1100);
    sprite_update(s);
    // The corner is compared directly because cels_at would report (7, 3) as cel 0, the same as a
    // real return to the first frame.
    EXPECT_EQ(s.src_x, 7);
    EXPECT_EQ(s.src_y, 3);
}

TEST_F(animation, AJumpOfTheClockKeepsTheRhythmAndWalksAtMost100Segments) {
    sprite& s = cel_sprite();
    at(1000);
    call("sprite_animate_define", {s.id, 0, 100, 1, 100});
    cels_at(s, {1000});
    // 250 ms later: in the third segment, which began at 1200.
    EXPECT_EQ(cels_at(s, {1250}), std::vector<int>{0});
    // The segment start advances by whole durations, 1000, 1100, 1200, and is not set to the
    // clock's 1250. Otherwise every late update would push the following frames back.
    EXPECT_EQ(s.cel.seg_start, 1200);

    sprite& fast = cel_sprite();
    at(1000);
    call("sprite_animate_define", {fast.id, 0, 1, 1, 1});
    cels_at(fast, {1000});
    at(2000);
    sprite_update(fast);
    EXPECT_EQ(fast.cel.seg_start, 1100);  // 100 segments on; 900 ms still to walk
    // The clock stays at 2000 here: the backlog is worked off by further updates, up to 100
    // segments in each.
    sprite_update(fast);
    EXPECT_EQ(fast.cel.seg_start, 1200);
}

TEST_F(animation, TransparencyFadesFromTheCurrentLevelThenFromEachEntry) {
    struct {
        const char* what;
        std::vector<arg> levels;
        std::vector<int32_t> times;
        std::vector<int> transparency;
        int state_after;
    } cases[] = {
        {"fade in and out for ever",
         {0, 500, 255, 500},
         {1000, 1250, 1500, 1750, 2000, 2250, 2500},
         {100, 50, 0, 127, 255, 127, 0},
         2},
        // The fade reaches 200, and the final level follows at once.
        {"a single level ends the fade", {200, 100, 30}, {1050, 1100, 1150}, {150, 30, 30}, 0},
        {"ms 0 jumps", {10, 0, 200}, {1000}, {200}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page& p = solid(10, 10, 0);
        sprite& s = *sprite_new(p.id, 0, 0, 10, 10, screen);
        // Only the first fade starts from this level: 100 towards 0 over 500 ms gives 50 at 1250.
        // Later ones start from the entry before, so 0 towards 255 gives 127.5 at 1750, truncated
        // to 127.
        s.transparency = 100;
        at(1000);
        std::vector<arg> args{s.id};
        args.insert(args.end(), c.levels.begin(), c.levels.end());
        call("sprite_alfa_define", args);
        std::vector<int> got;
        for (int32_t t : c.times) {
            at(t);
            sprite_update(s);
            got.push_back(s.transparency);
        }
        EXPECT_EQ(got, c.transparency);
        EXPECT_EQ(s.alfa.state, c.state_after);
    }
}

TEST_F(animation, ScalesFollowTheirAxisEasing) {
    // Half-way values of a scale going from 1 to 2, about 1.29 for ease-in and 1.71 for ease-out,
    // against 1.5 when linear.
    const float in = float(1.0 + (1.0 - std::sin(3.1415926535 / 4))), out = float(1.0 + std::sin(3.1415926535 / 4));
    struct {
        const char* what;
        uint32_t bits;
        bool vertical;
        float at_half;
    } cases[] = {
        {"linear", 0, false, 1.5f},
        {"x ease-in", ease_x_in, false, in},
        {"x ease-out", ease_x_out, false, out},
        {"x ease-in wins over ease-out", ease_x_in | ease_x_out, false, in},
        {"y bits do not ease x", ease_y_in, false, 1.5f},
        {"y ease-in", ease_y_in, true, in},
        {"y ease-out", ease_y_out, true, out},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page& p = solid(10, 10, 0);
        sprite& s = *sprite_new(p.id, 0, 0, 10, 10, screen);
        at(1000);
        // The ease bits travel in the same argument as the 100 ms. The last 2.0 has no time, so it
        // ends the animation at the scale just reached.
        call(c.vertical ? "sprite_ymodify_define" : "sprite_xmodify_define", {s.id, 2.0f, int32_t(100 | c.bits), 2.0f});
        // The define itself switches the sprite to transformed drawing, before any update has run.
        EXPECT_EQ(s.transform, 1);
        scale_animation& a = c.vertical ? s.ys : s.xs;
        for (int32_t t : {1000, 1050}) {
            at(t);
            sprite_update(s);
        }
        EXPECT_FLOAT_EQ(a.scale, c.at_half);
        at(1100);
        sprite_update(s);
        EXPECT_FLOAT_EQ(a.scale, 2.0f);
        EXPECT_EQ(a.state, 0);
        EXPECT_FLOAT_EQ(call_float(c.vertical ? "sprite_ymodify_get%" : "sprite_xmodify_get%", {s.id}), 2.0f);
    }
}

TEST_F(animation, AMoveEasesEachAxisOnItsOwn) {
    page& p = solid(10, 10, 0);
    sprite& s = *sprite_new(p.id, 0, 0, 10, 10, screen);
    // Starting from 0 makes the distance 100 on both axes, so the positions below read as
    // percentages of the move.
    s.x = s.y = 0;
    at(1000);
    call("sprite_move", {s.id, 100, 100, int32_t(100 | ease_x_in | ease_x_out | ease_y_out)});
    // The ease bits given with the time do not show in the answer.
    EXPECT_EQ(call("is_sprite_move", {s.id}), 100);
    at(1050);
    sprite_update(s);
    EXPECT_EQ(s.x, 29);  // 100 (1 - sin(pi / 4)), truncated
    EXPECT_EQ(s.y, 70);  // 100 sin(pi / 4)
    at(1200);
    sprite_update(s);
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.y, 100);
    // For a move 2 means finished, unlike the cel, transparency and rotation states, where 2 is an
    // animation that keeps running.
    EXPECT_EQ(s.move_state, 2);
    EXPECT_EQ(call("is_sprite_move", {s.id}), 0);
}

TEST_F(animation, ARotationTurnsForItsTimeOrWithoutEnd) {
    page& p = solid(10, 10, 0);
    sprite& timed = *sprite_new(p.id, 0, 0, 10, 10, screen);
    sprite& endless = *sprite_new(p.id, 0, 0, 10, 10, screen);
    at(1000);
    call("sprite_rotate", {timed.id, 90.0f, 100});
    call("sprite_rotate", {endless.id, 90.0f, 100, 1});
    struct {
        int32_t t;
        float timed, endless;
    } steps[] = {{1050, 45.0f, 45.0f}, {1100, 90.0f, 90.0f}, {1300, 90.0f, 270.0f}};
    for (const auto& step : steps) {
        at(step.t);
        sprite_update(timed);
        sprite_update(endless);
        // The endless turn keeps its rate of 90 degrees per 100 ms, so 300 ms give 270, while the
        // timed one stays at 90.
        EXPECT_FLOAT_EQ(timed.angle, step.timed) << step.t;
        EXPECT_FLOAT_EQ(endless.angle, step.endless) << step.t;
    }
    EXPECT_EQ(timed.rot_state, 0);
    EXPECT_EQ(endless.rot_state, 2);
    // At once, with ms 0.
    call("sprite_rotate", {timed.id, 30.0f});
    // No update runs in between: the call sets the angle itself, and to 30 rather than 90 + 30.
    EXPECT_FLOAT_EQ(timed.angle, 30.0f);
    EXPECT_EQ(timed.rot_state, 0);
}

// Cel 0 red and cel 1 blue: the buffer is the current cel with the next one faded in over the cel's
// time, refreshed at most every 50 ms and at once when the cel changes.
TEST_F(animation, ACrossFadeRefreshesItsBufferAtMostEvery50Ms) {
    page& sheet = solid(20, 10, 0xFF0000);
    // Recolours the right half of the red sheet: in each four-byte pixel, byte 2 is red and byte 0
    // is blue.
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x) page_row(sheet, y)[4 * x + 2] = 0, page_row(sheet, y)[4 * x] = 0xFF;
    sprite& s = *sprite_new(sheet.id, 0, 0, 10, 10, screen);
    call("sprite_set_smooth_animation", {s.id});
    // Stops the test here if there is no buffer page, since the loop below dereferences it.
    ASSERT_NE(page_find(s.smooth_page), nullptr);
    at(1000);
    call("sprite_animate_define", {s.id, 0, 200, 1, 200});
    struct {
        int32_t t;
        // At 1050 the integer level is 255 - 63 = 192, leaving red at 0xC0 and blue at 0x3F. At
        // 1099 only 49 ms have passed since that refresh, so the buffer is unchanged.
        uint32_t buffer;
    } steps[] = {
        {1000, 0xFF0000},                    // the cel changed: refreshed at once, nothing faded in yet
        {1030, 0xFF0000},                    // too soon
        {1050, 0xC0003F},                    // level 255 - 50 * 255 / 200 = 192
        {1099, 0xC0003F}, {1200, 0x0000FF},  // the next cel, red fading in from nothing
    };
    for (const auto& step : steps) {
        at(step.t);
        sprite_update(s);
        EXPECT_EQ(rgb(*page_find(s.smooth_page), 5, 5), step.buffer) << step.t;
    }
}

TEST_F(animation, EaseFactorsAndElapsedTime) {
    EXPECT_DOUBLE_EQ(ease_factor(ease_kind::linear, 25, 100), 0.25);
    EXPECT_DOUBLE_EQ(ease_factor(ease_kind::in, 100, 100), 1.0);
    EXPECT_DOUBLE_EQ(ease_factor(ease_kind::out, 0, 100), 0.0);
    EXPECT_EQ(ease_of(ease_x_out | ease_y_in, false), ease_kind::out);
    EXPECT_EQ(ease_of(ease_x_out | ease_y_in, true), ease_kind::in);
    // The result is the size of the wrapped difference, whichever time comes first. From INT32_MIN
    // to 0 that size is 2^31, one more than an int32_t holds, so it is limited to INT32_MAX.
    EXPECT_EQ(elapsed_since(5, 10), 5);
    EXPECT_EQ(elapsed_since(INT32_MIN, 0), INT32_MAX);
    EXPECT_EQ(elapsed_since(INT32_MIN + 5, INT32_MAX), 6);  // across the wrap
}

}  // namespace
}  // namespace sprite_test
