// The sprite built-ins through the dispatcher, and a script that animates a sprite in the main loop.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/files/vfs.h"
#include "graphics/display/window_geometry.h"
#include "graphics/image/image_cache.h"
#include "graphics/sprite/sprite.h"
#include "graphics/sprite/sprite_animation.h"
#include "platform/os_clock.h"
#include "tests/core/vm/script_fixture.h"
#include "tests/graphics/sprite/sprite_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/image_writer.h"

namespace sprite_test {
namespace {

using sprite_builtins_test = sprite_scene;

// Reported for three and for seven arguments in the cases below; the call still creates a sprite,
// so the tests check the message and the resulting rectangle together.
constexpr const char* count_message =
    "sprite_create : パラメータは１個か５個か６個(_no, _x, _y, _xl, _y, _topage)のどれかにして下さい";

// Table-driven: each case gives the arguments, the boxes they must raise, and the source rectangle
// and destination page of the sprite that results. Bad counts and bad sizes still give a sprite; a
// missing page gives 0.
TEST_F(sprite_builtins_test, CreateTakesOneFiveOrSixArguments) {
    const uint32_t src = solid(30, 20, 0).id, dest = solid(100, 100, 0).id;
    struct {
        const char* what;
        std::vector<arg> args;
        std::vector<std::string> messages;
        page_rect rect;
        uint32_t dest;
    } cases[] = {
        {"the whole page", {src}, {}, {0, 0, 30, 20}, screen},
        {"a rect", {src, 1, 2, 3, 4}, {}, {1, 2, 3, 4}, screen},
        {"a rect on a page", {src, 1, 2, 3, 4, dest}, {}, {1, 2, 3, 4}, dest},
        {"three arguments: the whole page", {src, 1, 2}, {count_message}, {0, 0, 30, 20}, screen},
        {"seven arguments: as six", {src, 1, 2, 3, 4, dest, 9}, {count_message}, {1, 2, 3, 4}, dest},
        {"no width: one pixel",
         {src, 1, 2, 0, -4},
         {"sprite_create : 大きさが０以下のスプライトは作成できません"},
         {1, 2, 1, 1},
         screen},
    };
    // Has to come before the cases, because the expected messages are read back from the error
    // boxes of a development run.
    development_run();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes pile up over the whole test, so they are cleared here to let the size check below
        // count this case alone.
        headless_clear_boxes();
        // Queues one Retry for each expected box. The last case has a width of 0 and a height of
        // -4 but raises a single box, so one answer is enough.
        answer_retry(int(c.messages.size()));
        sprite* s = sprite_find(uint32_t(call("sprite_create", c.args)));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(box_texts().size(), c.messages.size());
        for (const std::string& m : c.messages) EXPECT_TRUE(boxed(m)) << m;
        // In the case without width, 1, 2, 0, -4 ends as 1, 2, 1, 1: the position is kept and both
        // sizes are raised to one pixel.
        EXPECT_EQ(s->src_x, c.rect.x);
        EXPECT_EQ(s->src_y, c.rect.y);
        EXPECT_EQ(s->src_w, c.rect.w);
        EXPECT_EQ(s->src_h, c.rect.h);
        EXPECT_EQ(s->dest_page, c.dest);
        EXPECT_EQ(s->x, sprite_parked);  // invisible until moved
        EXPECT_EQ(s->transform, 0);
    }
    headless_clear_boxes();
    answer_retry(2);
    // Only a few pages exist, so an id 1000 above the source page's names none. Without a source
    // page there is no sprite and the result is 0.
    EXPECT_EQ(call("sprite_create", {src + 1000}), 0);
    // Here the source exists and the sixth argument, the destination, does not. The message
    // checked for it starts with sprite_create although sprite_create_transform was called.
    EXPECT_EQ(call("sprite_create_transform", {src, 0, 0, 5, 5, src + 1000}), 0);
    EXPECT_TRUE(boxed("sprite_create : ページが存在しません"));
    EXPECT_TRUE(boxed("sprite_create : 転送先ページが存在しません"));
    // One argument is enough for the transform variant too; it differs from a plain sprite in the
    // flag checked below.
    sprite* t = sprite_find(uint32_t(call("sprite_create_transform", {src})));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->transform, 1);
}

// Four calls but three boxes: sprite_exists answers 0 without a report, as asking is its purpose.
// The others report and go on with a fallback, 0 for an int result and 1.0 for a scale.
TEST_F(sprite_builtins_test, AMissingSpriteIsReportedAndGivesTheFallback) {
    development_run();
    answer_retry(3);
    EXPECT_EQ(call("sprite_move", {12345, 1, 2}), 0);
    EXPECT_FLOAT_EQ(call_float("sprite_xmodify_get%", {12345}), 1.0f);
    EXPECT_EQ(call("sprite_exists", {12345}), 0);
    EXPECT_EQ(call("sprite_len_x", {screen}), 0);  // a page is not a sprite
    EXPECT_EQ(box_texts().size(), 3u);
    EXPECT_TRUE(boxed("sprite_move : スプライトが存在しません"));
    // This built-in's message has its own prefix and no space before the colon, so the text can't
    // be built from the called name as for the other two.
    EXPECT_TRUE(boxed("ps_sprite_xmodify_get%: スプライトが存在しません"));
    EXPECT_TRUE(boxed("sprite_len_x : スプライトが存在しません"));
}

// Moves are recorded by the built-in and applied by the next frame. The test checks both sides of
// that: what scripts read back before the frame, and what the sprite and the screen hold after it.
TEST_F(sprite_builtins_test, AnInstantMoveIsTakenByTheNextFrameAndASecondStartsFromItsTarget) {
    const uint32_t s = uint32_t(call("sprite_create", {solid(10, 10, 0x00FF00).id}));
    call("sprite_move", {s, 10, 20});
    // The fourth argument is the duration in milliseconds. No frame has run since the first move,
    // so its target 10, 20 is still pending when this one takes its start from it.
    call("sprite_move", {s, 30, 40, 100});
    sprite& r = *sprite_find(s);
    EXPECT_EQ(r.move_from_x, 10);  // from the first target, not the parked position
    EXPECT_EQ(r.move_from_y, 20);
    EXPECT_EQ(r.x, sprite_parked);

    // A second sprite, because the first now has a timed move running and could not show an
    // instant one landing on a single frame.
    const uint32_t q = uint32_t(call("sprite_create", {solid(10, 10, 0x00FF00).id}));
    call("sprite_move", {q, 50, 60});
    EXPECT_EQ(call("sprite_get_pos_x", {q}), 50);  // not on screen yet
    EXPECT_EQ(call("sprite_get_pos_y", {q}), 60);
    EXPECT_EQ(sprite_find(q)->x, sprite_parked);
    // Takes the pending target: x changes from sprite_parked to 50, and the 10 x 10 square covers
    // 50 to 59 across and 60 to 69 down, which includes the pixel read below.
    frame_at(1010);
    EXPECT_EQ(sprite_find(q)->x, 50);
    EXPECT_EQ(rgb(screen_page(), 55, 65), 0x00FF00u);
    EXPECT_EQ(call("sprite_get_pos_x", {q}), 50);
}

// push_count goes down by one with each push and up by one with each pop, and stops at 0. The
// fifth step is the surplus pop: the count stays 0, so it can't cancel a later push.
TEST_F(sprite_builtins_test, PushesNestAndPopsShowTheSpriteAgain) {
    const uint32_t s = uint32_t(call("sprite_create", {solid(10, 10, 0x00FF00).id}));
    call("sprite_move", {s, 0, 0});
    frame_at(1010);
    struct {
        const char* op;
        int push_count;
    } steps[] = {{"sprite_push", -1}, {"sprite_push", -2}, {"sprite_pop", -1}, {"sprite_pop", 0}, {"sprite_pop", 0}};
    for (const auto& step : steps) {
        call(step.op, {s});
        EXPECT_EQ(sprite_find(s)->push_count, step.push_count) << step.op;
    }
    // Without arguments push and pop act on all sprites; with one argument, on that sprite. Two
    // arguments fit neither form and leave the count at -1.
    call("sprite_push");  // every sprite
    EXPECT_EQ(sprite_find(s)->push_count, -1);
    call("sprite_push", {s, s});  // any other count: nothing
    EXPECT_EQ(sprite_find(s)->push_count, -1);
    // A pop to 0 redraws the sprite's area.
    page_row(screen_page(), 5)[4 * 5] = 0x11;
    // The count is -1 here, so this pop brings it to 0 and the sprite is shown again.
    call("sprite_pop");
    frame_at(1020);
    // The 0x11 went into the blue byte of pixel (5, 5), which would now read 0x00FF11 had the
    // frame not drawn the sprite over it again.
    EXPECT_EQ(rgb(screen_page(), 5, 5), 0x00FF00u);
}

// Sprites a, b1, b2, b3, c from the head; b1 ... b3 one group. Each case places a or c and gives the
// order from the head.
TEST_F(sprite_builtins_test, PriorityPlacesAgainstAGroupOrASprite) {
    // Without a reference the mover goes to the very head or tail. With one, high and low place it
    // before or behind the reference's whole group, while the _single forms place it right beside
    // the reference, inside the group. The field joins tells whether the mover ends in the group
    // of b1; against itself, as in the last case, a sprite neither moves nor joins.
    struct {
        const char* op;
        bool with_ref;
        const char* mover;
        const char* ref;
        const char* order;
        bool joins;
    } cases[] = {
        {"sprite_priority_high", false, "c", "", "c a b3 b2 b1", false},
        {"sprite_priority_low", false, "a", "", "b3 b2 b1 c a", false},
        {"sprite_priority_high", true, "c", "b1", "a c b3 b2 b1", true},
        {"sprite_priority_high", true, "a", "b2", "a b3 b2 b1 c", true},
        {"sprite_priority_low", true, "a", "b3", "b3 b2 b1 a c", true},
        {"sprite_priority_high_single", true, "a", "b1", "b3 b2 a b1 c", true},
        {"sprite_priority_low_single", true, "c", "b3", "a b3 c b2 b1", true},
        {"sprite_priority_high", true, "a", "a", "a b3 b2 b1 c", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << " " << c.mover << " " << c.ref);
        // Each case needs a fresh list: the case before has changed both the order and the groups.
        sprite_state_clear();
        std::map<std::string, uint32_t> id;
        const uint32_t src = solid(10, 10, 0).id;
        // A new sprite goes to the head of the list, so creating c first and a last gives a b3 b2
        // b1 c from the head.
        for (const char* name : {"c", "b1", "b2", "b3", "a"}) id[name] = uint32_t(call("sprite_create", {src}));
        // These two calls leave the order as it is, since b2 already stands right before b1 and b3
        // right before b2. They are made for their other effect, which is to join the three into
        // one group.
        call("sprite_priority_high_single", {id["b2"], id["b1"]});
        call("sprite_priority_high_single", {id["b3"], id["b2"]});
        std::vector<arg> args{id[c.mover]};
        // The short form has to be called with one argument only. The lookup is skipped for it as
        // well, because operator[] of the map would add an entry for the empty name.
        if (c.with_ref) args.push_back(id[c.ref]);
        call(c.op, args);
        std::string order;
        // Walks from the head through next and turns each id back into its name, giving a text
        // such as "c a b3 b2 b1" that can be compared in one step.
        for (sprite* s = sprite_list_head(); s; s = s->next)
            for (const auto& [name, sid] : id)
                if (sid == s->id) order += (order.empty() ? "" : " ") + name;
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(sprite_find(id[c.mover])->group == sprite_find(id["b1"])->group, c.joins);
        // Placing another sprite in or beside the group must not split it, so b3 and b1 still have
        // to share their group afterwards.
        EXPECT_EQ(sprite_find(id["b3"])->group, sprite_find(id["b1"])->group);
    }
    development_run();
    answer_retry(1);
    // The sprites of the last case still exist, so the list head is a valid first argument and
    // only the second one can be reported.
    call("sprite_priority_low", {sprite_list_head()->id, 99999});
    EXPECT_TRUE(boxed("sprite_priority_low : 第２パラメータのスプライトが存在しません"));
}

// A wait that has to go on asks to be called again, which call() turns into -999; a finished wait
// gives 0. The frame times are set by hand, so each animation's end is exact.
TEST_F(sprite_builtins_test, WaitsHoldWhileTheAnimationRunsUnlessTheMainThreadLocked) {
    const uint32_t s = uint32_t(call("sprite_create", {solid(10, 10, 0).id}));
    at(1000);
    call("sprite_move", {s, 10, 10, 100});
    EXPECT_EQ(call("sprite_move_wait", {s}), -999);
    // The frame time is 1000, so the wait asks to be resumed one millisecond later. A wait that
    // ends puts the deadline back to 0, as checked after the lock.
    EXPECT_EQ(current_frame->wait_deadline, 1001);
    call("sprite_update_lock");
    // The move is still running at this point: it started at 1000, lasts 100 ms and no frame has
    // passed. The 0 comes from the lock and the calling thread alone.
    EXPECT_EQ(call("sprite_move_wait", {s}), 0);  // the main thread returns at once
    EXPECT_EQ(current_frame->wait_deadline, 0);
    thread* other = thread_alloc(-1);
    // current_frame follows the current thread, so from here to the switch back the built-ins run
    // on the other thread's stack.
    set_current_thread(other);
    EXPECT_EQ(call("sprite_move_wait", {s}), -999);  // another thread keeps waiting
    other->state = thread_end_requested;
    EXPECT_EQ(call("sprite_move_wait", {s}), 0);  // until it is asked to end
    // The rest of the test has to run on the main thread again; the other one has been asked to
    // end, and its waits return at once.
    set_current_thread(main);
    call("sprite_update_unlock");
    // The move began at 1000 and takes 100 ms, so this is the first frame time at which it is
    // complete.
    frame_at(1100);
    EXPECT_EQ(call("sprite_move_wait", {s}), 0);

    // A repeating fade ends the wait after its first pass.
    at(2000);
    // Two pairs of level and time: 0 for 100 ms, then 255 for 100 ms. One pass lasts 200 ms, from
    // 2000 to 2200, so the frame at 2150 is still inside it.
    call("sprite_alfa_define", {s, 0, 100, 255, 100});
    frame_at(2000);
    EXPECT_EQ(call("sprite_alfa_wait", {s}), -999);
    frame_at(2150);
    EXPECT_EQ(call("sprite_alfa_wait", {s}), -999);
    frame_at(2200);
    // State 2 marks a list that has been through at least one pass and is repeating; the wait
    // accepts it as finished although the fade goes on.
    EXPECT_EQ(sprite_find(s)->alfa.state, 2);
    EXPECT_EQ(call("sprite_alfa_wait", {s}), 0);

    // Cel 0 for 100 ms, then cel 1 without a time, which ends the list instead of repeating it.
    // Defined at frame time 2200, it is done at 2300.
    call("sprite_animate_define", {s, 0, 100, 1});
    EXPECT_EQ(call("sprite_animate_wait", {s}), -999);
    frame_at(2300);
    EXPECT_EQ(call("sprite_animate_wait", {s}), 0);
}

// Cel lists hold 64 entries and report an overflow; transparency and scale lists hold 31 and
// refuse silently. A refused call leaves the earlier list whole.
TEST_F(sprite_builtins_test, KeyFrameListsHaveTheirLimits) {
    const uint32_t s = uint32_t(call("sprite_create", {solid(10, 10, 0).id}));
    // Builds the sprite, then pairs of value i and 10 ms, then if asked a closing value 7 without
    // a time. list(2, true) gives s, 0, 10, 1, 10, 7, which makes three entries.
    auto list = [&](int pairs, bool final_value) {
        std::vector<arg> args{s};
        for (int i = 0; i < pairs; ++i) args.insert(args.end(), {arg(i), arg(10)});
        if (final_value) args.push_back(7);
        return args;
    };
    development_run();
    // 63 pairs and the closing value fill all 64 entries, the largest list that is accepted.
    call("sprite_animate_define", list(63, true));
    EXPECT_EQ(sprite_find(s)->cel.count, 64);
    answer_retry(2);
    // 64 pairs would also make 64 entries but are refused: the last place is open only to a
    // closing value. The checks below show the earlier list still there.
    call("sprite_animate_define", list(64, false));
    EXPECT_TRUE(boxed("sprite_animate_define : アニメデータが多すぎです！"));
    EXPECT_EQ(sprite_find(s)->cel.count, 64);
    EXPECT_EQ(sprite_find(s)->cel.entries[0].ms, 10);
    // The list still holds 64 entries, so adding a single pair is already too much.
    call("sprite_animate_add", list(1, false));
    EXPECT_TRUE(boxed("sprite_animate_add : アニメデータが多すぎです！"));

    call("sprite_animate_define", {s});  // stops, the cel stays
    EXPECT_EQ(sprite_find(s)->cel.state, 0);
    EXPECT_EQ(sprite_find(s)->cel.count, 0);
    call("sprite_animate_add", list(2, false));  // an empty list starts
    EXPECT_EQ(sprite_find(s)->cel.state, 1);
    EXPECT_EQ(sprite_find(s)->cel.count, 2);
    // One pair and a closing value add two entries to the two present. The closing value is stored
    // with a time of -1, which tells it from a timed entry.
    call("sprite_animate_add", list(1, true));
    EXPECT_EQ(sprite_find(s)->cel.count, 4);
    EXPECT_EQ(sprite_find(s)->cel.entries[3].ms, -1);

    // Transparency and scale lists take 31 entries; more, or none, change nothing.
    call("sprite_alfa_define", list(31, false));
    EXPECT_EQ(sprite_find(s)->alfa.count, 31);
    // 31 pairs and a closing value need 32 entries. The call is dropped, as is the next one with
    // no entries at all, which for a cel list would have emptied it.
    call("sprite_alfa_define", list(31, true));
    call("sprite_alfa_define", {s});
    call("sprite_xmodify_define", list(32, false));
    EXPECT_EQ(sprite_find(s)->alfa.count, 31);
    EXPECT_EQ(sprite_find(s)->xs.count, 0);
    // Still the two boxes of the cel lists: the three refused transparency and scale calls raised
    // none.
    EXPECT_EQ(box_texts().size(), 2u);
}

// A synchronised list starts at the last multiple of its total length instead of at the current
// time, so lists of equal length run in step whenever they were defined.
TEST_F(sprite_builtins_test, SynchronisedListsShareTheirBeat) {
    const uint32_t src = solid(10, 10, 0).id;
    const uint32_t a = uint32_t(call("sprite_create", {src})), b = uint32_t(call("sprite_create", {src}));
    at(1030);
    call("sprite_animate_define_sync", {a, 0, 100, 1, 150});
    at(1270);
    call("sprite_animate_define_sync", {b, 0, 100, 1, 150});
    // The times 100 and 150 make a period of 250. 1030 goes down to 4 * 250 = 1000 and 1270 to 5 *
    // 250 = 1250, exactly one period apart, so both sprites show the same cel at any time.
    EXPECT_EQ(sprite_find(a)->cel.seg_start, 1000);
    EXPECT_EQ(sprite_find(b)->cel.seg_start, 1250);
    // One pair with a time of 0 and a closing value: the sum of the times is 0, and counting it as
    // 1 keeps the rounding from dividing by zero. The start is then the frame time itself.
    call("sprite_alfa_define_sync", {a, 0, 0, 5});  // a period of 0 counts as 1
    EXPECT_EQ(sprite_find(a)->alfa.seg_start, 1270);
}

// With two arguments a set takes effect in the call, without a frame; with a third it becomes a
// change over that many milliseconds, starting from the present value.
TEST_F(sprite_builtins_test, SetsAtOnceOrOverTime) {
    const uint32_t s = uint32_t(call("sprite_create", {solid(10, 10, 0).id}));
    at(1000);
    call("sprite_alfa_set", {s, 100});
    EXPECT_EQ(sprite_find(s)->transparency, 100);
    EXPECT_EQ(sprite_find(s)->alfa.state, 0);
    call("sprite_alfa_set", {s, 200, 100});
    // Halfway through the change from 100 to 200 that started at 1000, so 150.
    frame_at(1050);
    EXPECT_EQ(sprite_find(s)->transparency, 150);
    // tl_set makes a running fade jump to its level and stop.
    call("sprite_tl_set", {s, 40});
    frame_at(1060);
    EXPECT_EQ(sprite_find(s)->transparency, 40);
    EXPECT_EQ(sprite_find(s)->alfa.state, 0);
    call("sprite_tl_set", {s, 90});  // nothing runs: nothing changes
    frame_at(1070);
    EXPECT_EQ(sprite_find(s)->transparency, 40);

    // The sprite was created without the transform flag; setting a scale turns it on, as checked
    // below.
    call("sprite_ymodify_set", {s, 0.5f});
    EXPECT_FLOAT_EQ(call_float("sprite_ymodify_get%", {s}), 0.5f);
    EXPECT_EQ(sprite_find(s)->transform, 1);
    at(2000);
    call("sprite_xmodify_set", {s, 3.0f, 100});
    // Halfway from the initial scale 1.0 to 3.0, so 2.0.
    frame_at(2050);
    EXPECT_FLOAT_EQ(call_float("sprite_xmodify_get%", {s}), 2.0f);
}

TEST_F(sprite_builtins_test, ClipAndLengthsKeepACelOfOnePixelAtLeast) {
    const uint32_t s = uint32_t(call("sprite_create", {solid(40, 40, 0).id}));
    call("sprite_clip", {s, 5, 6, 7, 8});
    EXPECT_EQ(call("sprite_len_x", {s}), 7);
    EXPECT_EQ(call("sprite_len_y", {s}), 8);
    EXPECT_EQ(sprite_find(s)->cel_origin_x, 0);
    development_run();
    answer_retry(1);
    // Both sizes are wrong but one report covers them, hence the single queued answer. Each is
    // raised to 1, so the sprite never has an empty rectangle.
    call("sprite_clip", {s, 5, 6, 0, -1});
    EXPECT_TRUE(boxed("sprite_clip : 大きさが０以下のスプライトは作成できません"));
    EXPECT_EQ(call("sprite_len_x", {s}), 1);
    EXPECT_EQ(call("sprite_len_y", {s}), 1);
    // A cel animation over it divides by that size.
    call("sprite_animate_define", {s, 3, 10});
    frame_at(1010);
    // Cels are counted from the cel origin, which the clip left at 0, not from the clip's own x of
    // 5. At a width of one pixel, cel 3 begins at 3 * 1 = 3.
    EXPECT_EQ(sprite_find(s)->src_x, 3);
}

// Without a position the sprite's own is used, with one it is drawn there. The checks read pixels
// on both sides of an edge, so a shift by one pixel shows.
TEST_F(sprite_builtins_test, PasteDrawsTheSpriteOnceIntoAPage) {
    page& box = solid(10, 10, 0x00FF00);
    const uint32_t s = uint32_t(call("sprite_create", {box.id}));
    call("sprite_move", {s, 3, 4});
    page& target = solid(20, 20, 0x000000);
    call("sprite_paste", {s, target.id});  // the pending move is taken first
    // At 3, 4 the 10 x 10 square covers 3 to 12 across and 4 to 13 down: (3, 4) and (12, 13) are
    // its corners, (2, 4) and (13, 13) lie just outside.
    EXPECT_EQ(rgb(target, 3, 4), 0x00FF00u);
    EXPECT_EQ(rgb(target, 2, 4), 0x000000u);
    EXPECT_EQ(rgb(target, 12, 13), 0x00FF00u);
    EXPECT_EQ(rgb(target, 13, 13), 0x000000u);

    page& other = solid(20, 20, 0x000000);
    // The square would cover -5 to 4 across and 15 to 24 down. On a 20 x 20 page 0 to 4 and 15 to
    // 19 remain, with (4, 19) the last pixel drawn.
    call("sprite_paste", {s, other.id, -5, 15});  // clipped at the left and bottom
    EXPECT_EQ(rgb(other, 0, 15), 0x00FF00u);
    EXPECT_EQ(rgb(other, 4, 19), 0x00FF00u);
    EXPECT_EQ(rgb(other, 5, 15), 0x000000u);
    call("sprite_alfa_set", {s, 255});
    page& third = solid(20, 20, 0x000000);
    call("sprite_paste", {s, third.id, 0, 0});
    EXPECT_EQ(rgb(third, 0, 0), 0x000000u);  // not drawn at transparency 255

    development_run();
    answer_retry(1);
    call("sprite_paste", {s, 99999});
    EXPECT_TRUE(boxed("sprite_paste : 出力先ページが存在しません"));
}

TEST_F(sprite_builtins_test, InvalidateRectFlagsAPageWholeOrInPart) {
    page& off = solid(100, 100, 0);
    // A sprite drawn to this page gives the page its grid, which the next line looks up and
    // dereferences without a check.
    sprite_new(solid(5, 5, 0).id, 0, 0, 5, 5, off.id);
    dirty_tile_grid& g = *dirty_tile_grid_find(off.id);
    // 41 to 45 across lies in the second column, which starts at 40, and 0 to 4 down in the first
    // row, so exactly one cell is flagged.
    call("invalidate_rect", {off.id, 41, 0, 5, 5});
    EXPECT_EQ(cells(g), ".#.\n...\n");  // 100 x 100 in cells of 40 x 54: 3 x 2
    // With the page alone the whole of it is flagged, on top of the cell already set.
    call("invalidate_rect", {off.id});
    EXPECT_EQ(cells(g), "###\n###\n");
    development_run();
    answer_retry(1);
    call("invalidate_rect", {99999});
    EXPECT_TRUE(boxed("invalidate_rect : ページが存在しません"));
}

TEST_F(sprite_builtins_test, ScreenSizeAndTheLock) {
    EXPECT_EQ(call("sprite_update_lock"), 0);
    EXPECT_EQ(sprite_update_lock_get(), 1);
    EXPECT_EQ(call("sprite_update_unlock"), 0);
    EXPECT_EQ(sprite_update_lock_get(), 0);
    // The client area of the window's geometry.
    EXPECT_EQ(call("screen_get_width"), window_client_width());
    EXPECT_EQ(call("screen_get_height"), window_client_height());
}

// Images in a data set of a fresh game folder: a 4 x 4 picture and masks beside it.
class sprite_files : public sprite_scene {
protected:
    sprite_files() : here(root.path()) {}
    void SetUp() override {
        // The scene comes first, then the file state, so that a test sees only the files it puts
        // itself. TearDown undoes them in the reverse order.
        sprite_scene::SetUp();
        vfs_clear();
        image_forget("");
        set_image_cache_size(0);
    }
    void TearDown() override {
        image_forget("");
        vfs_clear();
        sprite_scene::TearDown();
    }
    // Writes one file below data/ and adds that folder as a source set. Tests do this before the
    // first built-in that loads the file.
    void put(std::string_view name, const std::vector<uint8_t>& bytes) {
        root.write("data/" + std::string(name), bytes);
        add_source_set("data", false);
    }
    // A picture of w x h: RGB or RGBA (alpha 255 - x * 10 across).
    static std::vector<uint8_t> png(int w, int h, bool alpha) {
        png_picture p;
        p.width = w;
        p.height = h;
        // PNG colour type 6 is RGB with alpha and 2 is RGB alone, so the loop must append four
        // samples a pixel for the one and three for the other.
        p.colour_type = alpha ? 6 : 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                p.samples.insert(p.samples.end(), {0x10, 0x20, 0x30});
                if (alpha) p.samples.push_back(uint8_t(255 - x * 10));
            }
        return write_png(p);
    }
    // Members are built in the order of declaration and destroyed in reverse, so root must stay
    // above here: its path is needed to construct here, and here is gone before the folder is.
    temp_folder root;
    scoped_current_folder here;
};

TEST_F(sprite_files, AFileSpriteTakesItsMaskAndReleasesItsPages) {
    put("face.png", png(4, 4, true));
    // The name is given without its extension. The picture brings its own alpha, which becomes a
    // separate mask page attached to the picture's page.
    const uint32_t s = uint32_t(call("sprite_create_file", {"face"}));
    sprite* r = sprite_find(s);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->auto_release, 1);
    EXPECT_EQ(r->src_w, 4);
    page* p = page_find(r->src_page);
    ASSERT_NE(p, nullptr);
    page* mask = page_alfapage(*p);
    ASSERT_NE(mask, nullptr);
    // Column 2 has alpha 255 - 2 * 10 = 235, stored as 255 - 235 = 20.
    EXPECT_EQ(page_row(*mask, 0)[2], 20);  // transparency: 255 minus the file's alpha
    // The ids are copied first, because the release frees both pages and the pointers must not be
    // followed afterwards.
    const uint32_t page_id = p->id, mask_id = mask->id;
    call("sprite_release", {s});
    EXPECT_EQ(sprite_find(s), nullptr);
    EXPECT_EQ(page_find(page_id), nullptr);
    EXPECT_EQ(page_find(mask_id), nullptr);
}

TEST_F(sprite_files, ATransformFileSpriteWithoutMaskGetsAnOpaqueOne) {
    put("plain.png", png(4, 4, false));
    const uint32_t s = uint32_t(call("sprite_create_file_transform", {"plain", 1, 1, 2, 2}));
    sprite* r = sprite_find(s);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->transform, 1);
    EXPECT_EQ(r->src_x, 1);
    page* mask = page_alfapage(*page_find(r->src_page));
    ASSERT_NE(mask, nullptr);
    // 0 is fully opaque. Pixel (3, 3) lies outside the sprite's rectangle, which covers 1 to 2, so
    // the mask was made for the whole picture.
    EXPECT_EQ(page_row(*mask, 3)[3], 0);
}

TEST_F(sprite_files, AMaskOfAnotherSizeOrDepthIsRefused) {
    put("small.png", png(4, 4, false));
    // A mask is looked up under the picture's name with an underscore added. This one has the
    // right depth but is 1 x 1 beside a 4 x 4 picture.
    put("small_.kw8", write_kw8(1, 1, {}, std::vector<uint8_t>{0}));
    put("deep.png", png(4, 4, false));
    std::vector<uint8_t> grey(4 * 4 * 3, 9);
    // Right size, wrong depth: three components a pixel where a mask needs a single 8-bit one.
    put("deep_.jpg", write_jpeg(4, 4, 3, grey));
    development_run();
    answer_retry(3);
    EXPECT_EQ(call("sprite_create_file", {"small"}), 0);
    EXPECT_TRUE(boxed("sprite_create_file : ページの大きさをそろえる必要が有ります。"));
    const int pages = page_count();  // the image readers' own caches are filled now
    // The first refusal may have added pages that stay; the repeat may not, so any growth here
    // would be a picture or mask left loaded by the failed call.
    EXPECT_EQ(call("sprite_create_file", {"small"}), 0);
    EXPECT_EQ(page_count(), pages);  // nothing loaded is left behind
    EXPECT_EQ(call("sprite_create_file", {"deep"}), 0);
    EXPECT_TRUE(boxed("sprite_create_file : ファイル[deep_]は8ビットでは有りません"));
    EXPECT_EQ(sprite_count(), 0);
}

TEST_F(sprite_files, AMissingFileStandsInOrAsksAgain) {
    // Packaged: a 1 x 1 page, 8-bit for a mask name.
    for (const char* name : {"nothing", "nothing_"}) {
        sprite* s = sprite_find(uint32_t(call("sprite_create_file", {name})));
        ASSERT_NE(s, nullptr) << name;
        page* p = page_find(s->src_page);
        EXPECT_EQ(p->width, 1);
        EXPECT_EQ(p->bits, std::string(name).ends_with("_") ? 8 : 32);
    }
    // Development: reported, and Retry looks again; Cancel ends the program.
    development_run();
    headless_push_answers({os_box_answer::retry, os_box_answer::cancel});
    // The first box is answered with Retry, the file is still missing, and the second gets Cancel.
    // In the headless platform the end of the program arrives as an exception.
    EXPECT_THROW(call("sprite_create_file", {"nothing"}), headless_exit);
    EXPECT_EQ(box_texts().size(), 2u);
    EXPECT_TRUE(boxed("sprite_create_file : ファイル[nothing]が存在しません"));
}

// A script creates a sprite, moves it over 100 ms and waits; the main loop draws it under the frame
// gate, at most every 12 ms.
TEST_F(sprite_builtins_test, AScriptAnimatesASpriteThroughTheMainLoop) {
    // Makes test_log and test_wait known, which the script below calls, so it has to happen before
    // the script runs.
    builtin_register_table(script_fixture_builtins::table);
    const uint32_t box = solid(10, 10, 0x00FF00).id;
    // Arguments are pushed last one first: 100 ms, y 40, x 50, then the sprite. sprite_move_wait
    // holds the script until the move is over, then the position is logged. The closing test_wait
    // keeps the script from running off its end.
    const std::string source = R"(
        .function $main@T
            locals int
            push )" + std::to_string(box) +
                               R"(
            builtin sprite_create 1
            set_pop int local 0
            push 100
            push 40
            push 50
            load int local 0
            builtin_pop sprite_move 4
        wait:
            load int local 0
            builtin_pop sprite_move_wait 1
            load int local 0
            builtin sprite_get_pos_x 1
            builtin_pop test_log 1
            push -1
            builtin_pop test_wait 1
    )";
    ASSERT_NE(load_script("t", source), nullptr);
    // Points the main thread at the script's entry; the passes of the main loop below then execute
    // it from there.
    main->frames[0].ip = lookup_function(crc32_str("$main@T"));
    script_log.clear();
    uint32_t start = os_time_ms();
    // Ends at the first log entry. The limit of 300 passes keeps a script that never gets there
    // from hanging the test, and the comparison after the loop then fails.
    for (int i = 0; i < 300 && script_log.empty(); ++i) ASSERT_EQ(script_main_loop_pass(), 0);
    EXPECT_EQ(script_log, std::vector<std::string>{"50"});
    const uint32_t elapsed = os_time_ms() - start;
    EXPECT_GE(elapsed, 100u);
    // Real time is measured here, so the frame count is checked against bounds. For 100 ms they
    // are 100 / 12 + 1 = 9 at most and 100 / 13 = 7 at least.
    EXPECT_LE(drawn_frame_counter, elapsed / 12 + 1);
    EXPECT_GE(drawn_frame_counter, elapsed / 13);
    // At its target the square covers 50 to 59 across and 40 to 49 down; the second pixel lies
    // five to its left and must be back to the background.
    EXPECT_EQ(rgb(screen_page(), 55, 45), 0x00FF00u);
    EXPECT_EQ(rgb(screen_page(), 45, 45), 0x000000u);
}

}  // namespace
}  // namespace sprite_test
