// The backlog: its layout, the walkers over page starts (also over damaged bytes), the paging
// built-ins and the replay through the message step.
#include "graphics/text/backlog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/vm/stop_code.h"
#include "tests/graphics/text/text_fixture.h"

namespace text_test {
namespace {

using backlog = text_scene;

// The buffer's last n bytes.
std::vector<uint8_t> tail(std::size_t n) {
    // Entries are pushed up against the end of the buffer, so the last bytes are the newest ones.
    // n may not exceed the buffer's size.
    const backlog_bytes& b = backlog_buffer();
    return {b.end() - std::ptrdiff_t(n), b.end()};
}

// Records the entries oldest first: "\x..." an escape, anything else a text. Returns each entry's offset.
std::vector<int32_t> record(std::initializer_list<std::string_view> entries) {
    std::vector<int32_t> sizes;
    for (std::string_view e : entries) {
        // The backslash is cut off because backlog_append_escape stores it itself; e.size() still
        // counts it, so one size formula serves both kinds of entry.
        if (e.starts_with('\\'))
            backlog_append_escape(e.substr(1));
        else
            backlog_append(e);
        // Behind the text come its NUL and a size of two bytes: "\w" takes 2 + 3 = 5 bytes.
        sizes.push_back(int32_t(e.size() + 3));
    }
    std::vector<int32_t> offsets(sizes.size());
    int32_t at = backlog_size;
    // Goes back from the end of the buffer, newest entry first: after two entries of 5 bytes the
    // offsets are backlog_size - 10 and backlog_size - 5. They hold only until something else is
    // recorded, which moves all entries towards the front.
    for (std::size_t i = sizes.size(); i-- > 0;) offsets[i] = at -= sizes[i];
    return offsets;
}

TEST_F(backlog, entries_are_right_aligned_with_their_size_last) {
    backlog_append("あいうえお");
    // The escapes are run here instead of appended, so this also shows that running them records
    // them.
    run_text_escape("p", 1);
    run_text_escape("w", 1);
    std::vector<uint8_t> expected(10, 0);
    std::memcpy(expected.data(), "あいうえお", 10);
    // The text's NUL, then its size 10 + 3 = 13 with the low byte first. Each escape follows as
    // two characters, a NUL and a size of 5. The size counts itself, so a walk from the end can
    // step back over whole entries.
    for (int b : {0, 13, 0, int('\\'), int('p'), 0, 5, 0, int('\\'), int('w'), 0, 5, 0}) expected.push_back(uint8_t(b));
    EXPECT_EQ(tail(expected.size()), expected);
    // The three entries take 13 + 5 + 5 = 23 bytes, so this is the byte right in front of them.
    EXPECT_EQ(backlog_buffer()[backlog_size - 24], 0) << "the front stays zero";
}

TEST_F(backlog, the_oldest_bytes_fall_off_and_oversized_entries_are_left_out) {
    // Leaves room for exactly the NUL and the two size bytes.
    std::string big(backlog_size - 3, 'a');
    backlog_append(big);
    EXPECT_EQ(backlog_buffer()[0], 'a') << "an entry of exactly 40,000 bytes fills the buffer";
    backlog_append(big + "b");
    // The last character of the text stands four bytes before the end. It would be the added b had
    // the longer text been recorded, even with its front cut off.
    EXPECT_EQ(backlog_buffer()[backlog_size - 4], 'a') << "one byte more is not recorded";
    backlog_append("xy");
    // The new entry needs 5 bytes, so the big one moves forward by 5 and loses its first 5
    // characters. The front of a full buffer can therefore be the middle of an entry.
    EXPECT_EQ(backlog_buffer()[0], 'a');
    EXPECT_EQ(tail(5), (std::vector<uint8_t>{'x', 'y', 0, 5, 0}));
    console.backlog_suspend = 1;
    backlog_append("zz");
    EXPECT_EQ(tail(5), (std::vector<uint8_t>{'x', 'y', 0, 5, 0})) << "suspended";
}

TEST_F(backlog, walkers_find_page_starts) {
    //                          0     1     2     3     4      5     6      7
    std::vector<int32_t> at = record({"\\w", "一", "\\p", "\\n", "二", "\\w", "三", "\\p"});
    // Page starts are the entries 0, 3 and 5: a clear, and under the page rule also a new line
    // right after a page end. Under the window rule only the clears 0 and 5 count. Both walkers
    // take and return an offset, so one table serves them.
    struct {
        const char* why;
        int32_t (*walker)(int32_t);
        int32_t from;
        int32_t rule;  // -1: set by the argument
        int32_t expected;
    } cases[] = {
        {"the last page under the page rule starts at the n after a p", backlog_prev_start, -2, -1, at[5]},
        {"the last window page starts at the last clear", backlog_prev_start, -1, -1, at[5]},
        {"before it, the page rule stops at the n after the p", backlog_prev_start, at[5], backlog_page_rule, at[3]},
        {"the window rule passes over it", backlog_prev_start, at[5], backlog_window_rule, at[0]},
        {"nothing before the first page", backlog_prev_start, at[0], backlog_window_rule, at[0]},
        {"the next page after the first", backlog_next_start, at[0], backlog_page_rule, at[3]},
        {"the next window after the first", backlog_next_start, at[0], backlog_window_rule, at[5]},
        {"from the end there is no next page", backlog_next_start, -1, -1, backlog_size},
        {"after the last page start: none", backlog_next_start, at[5], backlog_window_rule, at[5]},
        {"an offset past the buffer stays", backlog_prev_start, backlog_size + 9, backlog_page_rule, backlog_size + 9},
        {"so does a negative one", backlog_next_start, -7, backlog_page_rule, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The rule is global and outlives a case. From -1 and -2 the walker chooses it itself, so
        // those cases leave it alone.
        if (c.rule >= 0) console.page_rule = c.rule;
        EXPECT_EQ(c.walker(c.from), c.expected);
    }
}

TEST_F(backlog, a_page_start_needs_the_whole_entry_before_it) {
    // A text ending in the bytes "\p" (the trail byte of "表" is "\") is no "\p" entry.
    std::vector<int32_t> at = record({"\\w", "表p", "\\n", "あ", "\\p"});
    // Looking only at the two bytes before the text's NUL would take them for a page end and stop
    // at the new line. Comparing the whole entry passes over it, back to the clear.
    EXPECT_EQ(backlog_prev_start(-2), at[0]);
    // The next page start is extended over the page starts that follow it up to what is shown.
    at = record({"\\w", "一", "\\p", "\\n", "\\w", "\\c0x000000010x00000002", "二"});
    console.page_rule = backlog_page_rule;
    // The new line after the page end is a start, but the clear follows at once with no text
    // between. The later of the two is returned, so no empty page comes up.
    EXPECT_EQ(backlog_next_start(at[0]), at[4]);
}

// A backward walk steps by the stored sizes and a forward walk by the NULs, so each has its own
// kind of damage to survive.
TEST_F(backlog, walks_over_damaged_bytes_stop) {
    std::vector<int32_t> at = record({"\\w", "一", "\\w", "二"});
    backlog_bytes& b = backlog_buffer();
    struct {
        const char* why;
        uint16_t last_size;
    } cases[] = {
        {"a size below 3", 2},
        {"a size reaching before the buffer", 50000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Overwrites the size of the newest entry, low byte first, which is the first thing a walk
        // from the end reads.
        b[backlog_size - 2] = uint8_t(c.last_size);
        b[backlog_size - 1] = uint8_t(c.last_size >> 8);
        // With the newest entry unreadable no page start is found, and the end of the buffer is
        // the answer. 50000 is more than the 40,000 bytes there are, so following it would leave
        // the buffer.
        EXPECT_EQ(backlog_prev_start(-1), backlog_size);
    }
    // A forward walk over an entry without its NUL stops at the end of the buffer.
    b.fill('x');
    // Without a NUL anywhere the entry has no end, so the walk finds no next page and gives back
    // the offset it was started from.
    EXPECT_EQ(backlog_next_start(at[0]), at[0]);
    EXPECT_FALSE(backlog_entry_at(at[0]).valid);
}

// Calls a backlog built-in with int arguments: its result.
int32_t call(const char* name, std::vector<int32_t> args = {}) {
    // Pushed in reverse, so that the first argument ends on top of the stack. The built-in
    // replaces the arguments by its result, which is popped here.
    for (auto it = args.rbegin(); it != args.rend(); ++it) vm_push_int(*it);
    builtin_invoke(crc32_str("$" + std::string(name) + "@BRIVEL_INTER"), int32_t(args.size()), false);
    int32_t r = slot_int(*vm_top());
    vm_pop();
    return r;
}

TEST_F(backlog, paging_built_ins) {
    backlog_builtins_register();
    // An empty backlog still counts as one page, so a script never has to handle a count of 0.
    EXPECT_EQ(call("backlog_window_count"), 1) << "an empty backlog";
    EXPECT_EQ(call("backlog_page_count"), 1);
    std::vector<int32_t> at = record({"\\w", "一", "\\p", "\\n", "二", "\\w", "三"});
    // Two clears give two window pages; the new line after the page end adds a third start under
    // the page rule.
    EXPECT_EQ(call("backlog_window_count"), 2);
    EXPECT_EQ(call("backlog_page_count"), 3);
    // Counted from the end: 1 is the start of the last page itself, 2 the page before it.
    EXPECT_EQ(call("backlog_page_back", {1}), at[5]);
    EXPECT_EQ(call("backlog_page_back", {2}), at[3]);
    EXPECT_EQ(call("backlog_page_back", {2000000000}), at[0]) << "no further back than the first";
    EXPECT_EQ(call("backlog_prev_page", {at[5]}), at[3]);
    EXPECT_EQ(call("backlog_prev_window", {at[5]}), at[0]);
    EXPECT_EQ(call("backlog_next_page", {at[0]}), at[3]);
    EXPECT_EQ(call("backlog_next_window", {at[0]}), at[5]);

    // Dropping keeps what lies before the window page that the last one follows, and its clear entry,
    // moved to the end.
    std::vector<uint8_t> kept(backlog_buffer().begin() + at[0], backlog_buffer().begin() + at[0] + 5);
    EXPECT_EQ(call("backlog_drop_last_page"), 0);
    EXPECT_EQ(tail(kept.size()), kept);
    EXPECT_EQ(backlog_buffer()[backlog_size - kept.size() - 1], 0);

    // Suspends are counted, not just noted. Two suspends and one resume leave 1, two more resumes
    // give -1, and one suspend returns it to 0. Only at exactly 0 is anything recorded.
    EXPECT_EQ(call("backlog_suspend"), 0);
    EXPECT_EQ(call("backlog_suspend"), 0);
    EXPECT_EQ(call("backlog_resume"), 0);
    EXPECT_FALSE(backlog_recording());
    EXPECT_EQ(call("backlog_resume"), 0);
    EXPECT_EQ(call("backlog_resume"), 0);
    EXPECT_FALSE(backlog_recording()) << "more resumes than suspends keep recording off";
    EXPECT_EQ(call("backlog_suspend"), 0);
    EXPECT_TRUE(backlog_recording());

    EXPECT_EQ(call("backlog_clear"), 0);
    EXPECT_EQ(std::count(backlog_buffer().begin(), backlog_buffer().end(), 0), backlog_size);
}

TEST_F(backlog, a_reset_after_the_first_zeroes_it) {
    text_install();
    record({"一"});
    script_state_reset();
    // The text is two bytes long, so its entry has size 5 and the low byte of that size stands
    // second from the end.
    EXPECT_EQ(backlog_buffer()[backlog_size - 2], 5) << "the first reset keeps what start-up recorded";
    script_state_reset();
    EXPECT_EQ(std::count(backlog_buffer().begin(), backlog_buffer().end(), 0), backlog_size);
    // The resets took the machine's state with them, so the scene's main is set to the thread that
    // is current now.
    main = current_thread;
}

// What a replay did, run by run: the texts the message step laid out and the events raised.
std::vector<std::string> laid_out;

// Stands in for the real message step and keeps its contract with the replay. A pending text is
// logged, emptied and the call repeated by moving ip back; the next run finds it empty, drops it
// and returns 0, which lets the replay go on to the next entry.
int fake_message_step(uint32_t length) {
    std::string* pending = console_pending_text();
    if (!pending) return 0;
    if (pending->empty()) {
        console_drop_pending();
        return 0;
    }
    laid_out.push_back("text " + *pending);
    pending->clear();
    current_frame->ip -= length;
    return 1;
}

// Drives a replay as the dispatcher would, one run of the built-in after another, and collects
// what each run produced.
class backlog_replay : public text_scene {
protected:
    void SetUp() override {
        text_scene::SetUp();
        backlog_builtins_register();
        // Replaced after the scene's own setup, so that no later installation there can put
        // another step in its place.
        text_services.message_step = fake_message_step;
        laid_out.clear();
        watch_events();
    }
    // Runs the built-in until it finishes: every text laid out and event raised, in order.
    std::vector<std::string> replay(const char* name, int32_t offset) {
        constexpr uint32_t call_at = 0x1000;
        // Pushed once only: a run that goes on leaves the argument on the stack for the next one.
        vm_push_int(offset);
        for (int runs = 0; runs < 100; ++runs) {
            // The position right after the call. A built-in that wants to run again moves ip back
            // by the length of a call, to call_at; any other value means it has finished. The
            // limit of 100 runs ends a replay that never does.
            main->frames[0].ip = call_at + builtin_call_length;
            stop_code = stop_run;
            builtin_invoke(crc32_str("$" + std::string(name) + "@BRIVEL_INTER"), 1, false);
            for (const std::string& e : raised()) laid_out.push_back(e);
            if (main->frames[0].ip != call_at) break;
            EXPECT_NE(stop_code, stop_run) << "a run that goes on ends the thread's turn";
        }
        EXPECT_EQ(slot_int(*vm_top()), 0);
        vm_pop();
        EXPECT_EQ(main->frames[0].sp, 1u) << "the argument went with the result";
        // The global list keeps growing, so a test that replays twice has to clear it in between.
        return laid_out;
    }
};

TEST_F(backlog_replay, the_last_window_page_comes_back_through_the_message_step) {
    std::vector<int32_t> at =
        record({"\\w", "古い", "\\p", "\\w", "\\c0x000000ff0xffffffff", "一行目", "\\n", "二行目", "\\p",
                "\\g0x00000001"
                "0xffffff9d0xffffff9d0xffffff9d0xffffff9d0xffffff9d"});
    // A value the recorded colour escape would overwrite if the replay ran it.
    console.style.colour = 7;
    const backlog_bytes before = backlog_buffer();
    // -1 selects the last window page, which starts at entry 3, so the older text before it is
    // absent. The new line, the page end and the closing escape come back as events in their
    // recorded order.
    EXPECT_EQ(replay("backlog_replay", -1),
              (std::vector<std::string>{"text 一行目", "new_line", "text 二行目", "replayed_page", "script 1"}));
    EXPECT_EQ(console.style.colour, 7) << "colours are not replayed";
    // Both the global state and the cursor in the frame have to be cleared, or the next replay
    // would start as a continuation of this one.
    EXPECT_EQ(console.replay_state, 0);
    EXPECT_EQ(main->frames[0].backlog_cursor, 0);
    EXPECT_EQ(backlog_prev_start(-1), at[3]);
    EXPECT_TRUE(backlog_buffer() == before) << "nothing was recorded";
}

TEST_F(backlog_replay, the_page_rule_ends_at_the_new_line_after_a_page) {
    std::vector<int32_t> at = record({"\\w", "一", "\\p", "\\n", "二", "\\p", "\\n", "三"});
    // Starts at the new line of entry 3, which raises no event of its own, and ends at the one in
    // entry 6, where the next page begins.
    EXPECT_EQ(replay("backlog_replay", at[3]), (std::vector<std::string>{"text 二", "replayed_page"}));
    laid_out.clear();
    // The last page has no page end recorded yet, so its text comes back without the replayed_page
    // event.
    EXPECT_EQ(replay("backlog_replay", -2), (std::vector<std::string>{"text 三"}));
}

TEST_F(backlog_replay, voices_are_logged_and_played_unless_no_wait) {
    // Static, because the hook is a plain function pointer and its lambda can't capture a local
    // variable.
    static int played;
    played = 0;
    text_escape_hooks.voice_slot_play = [](const char*, int32_t, int32_t, int32_t, int32_t) { ++played; };
    record({"\\w", "\\v0a01", "\\v0a02", "\\v0a03"});
    replay("backlog_replay", -1);
    EXPECT_EQ(played, 3);
    // The three voices belong to one page of the log: the first is given by voicelog_voice, the
    // rest by voicelog_voices, joined with commas.
    EXPECT_EQ(voicelog_voice(0), "a01");
    EXPECT_EQ(voicelog_voices(0), "a02,a03");
    EXPECT_EQ(voicelog_voice(20), "");
    EXPECT_EQ(voicelog_top(-1), 0);
    laid_out.clear();
    replay("backlog_replay_nowait", -1);
    // The count is unchanged, so the variant without waiting went through the same entries and
    // played none of the voices.
    EXPECT_EQ(played, 3);
    EXPECT_EQ(console.style.no_wait, 0) << "no_wait goes when the replay ends";
}

TEST_F(backlog_replay, offsets_that_start_no_entry_replay_nothing) {
    record({"\\w", "一"});
    // The two entries fill only the last 10 bytes, so 0 and 2 point into the zeros in front. The
    // others are the end, an offset past it and a negative one without a special meaning like -1
    // and -2. replay() also checks that each call finishes and leaves the stack balanced.
    for (int32_t offset : {0, 2, backlog_size, 99999, -5}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(replay("backlog_replay", offset), std::vector<std::string>{});
        EXPECT_EQ(console.replay_state, 0);
    }
}

}  // namespace
}  // namespace text_test
