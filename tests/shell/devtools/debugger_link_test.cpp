// The debugger link: its frames, a SEND that serves the peer while it waits, the "/DEBUG:" switch,
// the step decisions, and the link's handler answering a debugger at the other end of a socket pair.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "core/config/run_mode.h"
#include "core/diag/main_window.h"
#include "core/files/crc.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "core/vm/variables.h"
#include "platform/headless/headless_control.h"
#include "platform/os_link.h"
#include "platform/os_process.h"
#include "shell/devtools/debugger_link.h"
#include "shell/devtools/devtools.h"
#include "tests/core/script_machine_reset.h"
#include "tests/support/temp_folder.h"
#include "tools/bvo_assembler.h"

namespace {

// The peer's side of a socket pair, by hand: whole packets in and out.
void raw_send(int fd, const os_link_frame& f) {
    // The ASSERT leaves only this helper when the send fails; the calling test goes on.
    std::vector<uint8_t> bytes = os_link_encode(f);
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
}
// Blocks until a packet comes. A closed or failed socket, or a packet that does not decode, gives
// a frame of type 0, which no test takes for a real one. Because of the blocking, tests that
// expect silence send a marker frame and check that it is the first to arrive.
os_link_frame raw_read(int fd) {
    // Larger than the biggest frame the tests exchange, since recv on a packet socket drops
    // whatever does not fit the buffer.
    uint8_t buffer[70000];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    std::optional<os_link_frame> f = n > 0 ? os_link_decode({buffer, std::size_t(n)}) : std::nullopt;
    return f ? *f : os_link_frame{os_link_frame_type(0), 0, 0, 0, {}};
}

// Both ends of a connected pair: ours goes to the os_link functions, theirs is driven by hand. The
// destructor closes both, so a test that closes theirs early sets it to -1 to keep the descriptor
// from being closed twice.
struct socket_pair {
    int ours = -1, theirs = -1;
    socket_pair() {
        int fds[2];
        // SOCK_SEQPACKET keeps packet bounds, so one send arrives as one recv and a frame never
        // has to be pieced together.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
        ours = fds[0];
        theirs = fds[1];
    }
    ~socket_pair() {
        if (theirs >= 0) ::close(theirs);
        os_link_close(ours);
    }
};

TEST(os_link, frames_round_trip_and_damaged_packets_are_refused) {
    const os_link_frame frames[] = {
        {os_link_frame_type::send, 0xA004, 0xFFFFFFFFFFFFFFFFull, -12, {}},
        {os_link_frame_type::reply, 0, 0, -1, {}},
        {os_link_frame_type::copydata, 2, 0, 0, {'a', 'b', 0}},
        {os_link_frame_type::copydata, 0, 0, 0, {}},
    };
    for (const os_link_frame& f : frames) {
        std::vector<uint8_t> bytes = os_link_encode(f);
        std::optional<os_link_frame> back = os_link_decode(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->type, f.type);
        EXPECT_EQ(back->lparam, f.lparam);
        EXPECT_EQ(back->bytes, f.bytes);
        // A reply is not checked for its id. The sender waits for one answer at a time, and the
        // frames compared here carry the answer in lparam.
        if (f.type != os_link_frame_type::reply) {
            EXPECT_EQ(back->id, f.id);
        }
        // One byte too many: for a copydata it is simply one more byte of payload, while the other
        // types have a fixed length and must be refused.
        bytes.push_back(0);
        EXPECT_EQ(os_link_decode(bytes).has_value(), f.type == os_link_frame_type::copydata);
        // The buffer is one byte longer than the frame by now, so taking two off leaves it one
        // byte short of the original. A copydata with a payload may still decode, with less
        // payload; the fixed-length types may not.
        bytes.resize(bytes.size() - 2);
        EXPECT_FALSE(os_link_decode(bytes) && f.type != os_link_frame_type::copydata);
    }
    EXPECT_FALSE(os_link_decode({}));
    // The leading 9 matches no frame type, so the packet is refused whatever follows it.
    const uint8_t unknown[] = {9, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(os_link_decode(unknown));
    // One byte above 65536 is not encoded at all: the result is an empty vector, not a shortened
    // frame.
    EXPECT_TRUE(os_link_encode({os_link_frame_type::copydata, 1, 0, 0, std::vector<uint8_t>(65537)}).empty());
}

// Answers 7 only to the peer's SEND of id 2, so a 7 read by the peer proves that this handler ran
// for that very frame.
int64_t answer_seven(const os_link_frame& f) { return f.type == os_link_frame_type::send && f.id == 2 ? 7 : 0; }

TEST(os_link, a_send_serves_the_peers_sends_before_its_reply) {
    socket_pair pair;
    int64_t nested_reply = 0;
    // The peer needs its own thread because os_link_send holds the calling thread until the reply
    // arrives. It sends its own SEND first and replies 42 only after that one is answered, so a
    // sender that merely waited for its reply would leave both sides waiting.
    std::thread peer([&] {
        os_link_frame asked = raw_read(pair.theirs);
        EXPECT_EQ(asked.id, 1u);
        raw_send(pair.theirs, {os_link_frame_type::send, 2, 0, 0, {}});
        nested_reply = raw_read(pair.theirs).lparam;
        raw_send(pair.theirs, {os_link_frame_type::reply, 0, 0, 42, {}});
    });
    std::optional<int64_t> r = os_link_send(pair.ours, 1, 5, 6, answer_seven, 5000);
    // The join also makes the peer's write to nested_reply visible here, so the value may be read
    // only after it.
    peer.join();
    EXPECT_EQ(r, 42);
    EXPECT_EQ(nested_reply, 7);
    EXPECT_FALSE(os_link_broken(pair.ours));
}

TEST(os_link, silence_or_a_hang_up_breaks_the_link) {
    socket_pair silent;
    // The peer's end is open but never answers, so the wait of 30 ms runs out. That alone marks
    // the link as broken.
    EXPECT_FALSE(os_link_send(silent.ours, 1, 0, 0, nullptr, 30));
    EXPECT_TRUE(os_link_broken(silent.ours));
    EXPECT_FALSE(os_link_send(silent.ours, 1, 0, 0, nullptr, 30)) << "a broken link stays broken";

    socket_pair gone;
    ::close(gone.theirs);
    gone.theirs = -1;
    EXPECT_FALSE(os_link_send(gone.ours, 1, 0, 0, nullptr, 5000));
    EXPECT_TRUE(os_link_broken(gone.ours));
}

TEST(os_link, only_a_socket_of_ours_in_the_private_folder_is_joined) {
    temp_folder run;
    ::chmod(run.host_path().c_str(), 0700);
    os_single_instance_folder_set(run.host_path());
    // Fails while no socket of that number exists. The same number connects below, once
    // os_link_listen has created it.
    EXPECT_EQ(os_link_connect(77), -1) << "nobody listens";
    int listener = os_link_listen(77);
    ASSERT_GE(listener, 0);
    os_link runtime = os_link_connect(77);
    ASSERT_GE(runtime, 0);
    os_link debugger = os_link_accept(listener, 1000);
    ASSERT_GE(debugger, 0);
    EXPECT_TRUE(os_link_copydata(runtime, 2, std::vector<uint8_t>{'x', 0}));
    os_link_unlisten(listener, 77);
    os_link_close(runtime);
    os_link_close(debugger);
    // A file of that name that is not a socket is neither joined nor replaced.
    run.write("debug-78", "not a socket");
    EXPECT_EQ(os_link_connect(78), -1);
    EXPECT_EQ(os_link_listen(78), -1);
    ::symlink((run.host_path() + "/debug-78").c_str(), (run.host_path() + "/debug-79").c_str());
    // debug-79 is a symbolic link to the plain file debug-78, so following the link finds no
    // socket either.
    EXPECT_EQ(os_link_connect(79), -1);
    os_single_instance_folder_set("");
}

TEST(debugger_link, switch_number_reads_13_characters_after_debug) {
    struct row {
        const char* command_line;
        uint32_t number;
    };
    // The switch is found anywhere in the line but only in capitals. Leading blanks and a plus
    // sign are accepted, reading stops at the first character that is no digit, and a negative or
    // too large number gives 0. In the last row the 13 characters are eleven zeros and "12", hence
    // 12 and not 12345.
    const row rows[] = {
        {"", 0},
        {"/DEBUG:0", 0},
        {"/DEBUG:1234", 1234},
        {"game /x /DEBUG:  +56 more", 56},
        {"/DEBUG:12ab", 12},
        {"/DEBUG:4294967295", 4294967295u},
        {"/DEBUG:4294967296", 0},
        {"/DEBUG:-5", 0},
        {"/DEBUG:", 0},
        {"/debug:5", 0},
        {"/DEBUG:0000000000012345", 12},  // only 13 characters are read
    };
    for (const row& r : rows) EXPECT_EQ(debugger_switch_number(r.command_line), r.number) << r.command_line;
}

TEST(debugger_link, step_decisions_per_depth_and_thread) {
    struct row {
        // The values in a row are the three flags, the depth at which the step began and the
        // thread it belongs to, where -1 stands for any thread.
        debugger_step_state step;
        int32_t thread_id, depth;
        bool breaks;
    };
    // With a starting depth of 3, stepping over breaks at depth 3 or 2 but not at 4, stepping into
    // breaks at 4 but not at 3, and a plain step ignores the depth. A step of thread 0 does not
    // break in thread 1 or 2.
    const row rows[] = {
        {{true, false, false, 3, 0}, 0, 5, true},     // step: any depth of the thread
        {{true, false, false, 3, 0}, 2, 3, false},    // not in another thread
        {{true, false, false, 0, -1}, 2, 0, true},    // a pause stops any thread
        {{false, true, false, 3, 0}, 0, 4, false},    // over: not inside a call
        {{false, true, false, 3, 0}, 0, 3, true},     // the next line at the same depth
        {{false, true, false, 3, 0}, 0, 2, true},     // after the return
        {{false, true, false, 3, 0}, 1, 3, false},
        {{false, false, true, 3, 0}, 0, 3, false},    // into: only deeper
        {{false, false, true, 3, 0}, 0, 4, true},
        {{false, false, false, 3, 0}, 0, 3, false},   // no step
    };
    for (const row& r : rows)
        EXPECT_EQ(debugger_step_breaks(r.step, r.thread_id, r.depth), r.breaks)
            << r.step.break_next << r.step.step_over << r.step.step_deeper << " thread " << r.thread_id << " depth "
            << r.depth;
}

TEST(debugger_link, stop_record_holds_the_name_and_the_line) {
    std::array<uint8_t, 72> r = debugger_stop_record("START.BVO", 12);
    EXPECT_EQ(std::memcmp(r.data(), "START.BVO", 9), 0);
    for (int i = 9; i < 68; ++i) EXPECT_EQ(r[i], 0) << i;
    EXPECT_EQ(r[68], 12);
    EXPECT_EQ(r[69] | r[70] | r[71], 0);
    // A name of 100 characters is cut to 63, so byte 63 still ends it with a zero. The line -1
    // shows as 0xFF up to the last byte of the record.
    std::array<uint8_t, 72> long_name = debugger_stop_record(std::string(100, 'N'), -1);
    EXPECT_EQ(long_name[62], 'N');
    EXPECT_EQ(long_name[63], 0);
    EXPECT_EQ(long_name[71], 0xFF);
}

// Runs the link's handler without a real debugger: the window is a headless one with the main
// window's procedure, and the link is one end of a socket pair. Messages go in through send(), and
// what the handler reports is read from pair.theirs.
class debugger_handler : public testing::Test {
protected:
    void SetUp() override {
        script_machine_clear();
        script_machine_start();
        run_mode = 0;
        window = os_window_create("game", {0, 0, 64, 64}, 0, main_window_proc);
        main_window_set(window);
        // Hands our end to the debugger link, which uses it until debugger_link_state_clear.
        debugger_link_attach_for_test(pair.ours);
        headless_clear_boxes();
    }
    void TearDown() override {
        debugger_link_state_clear();
        // The link state has let go of this descriptor, so the pair's destructor must not get the
        // same number again.
        pair.ours = -1;
        main_window_set(0);
        os_window_destroy(window);
        script_machine_clear();
    }
    // Goes through the window procedure and returns its result, so a test sees the handler's
    // answer as the return value.
    static intptr_t send(uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0) {
        return os_send_message(main_window(), msg, wparam, lparam);
    }
    socket_pair pair;
    os_window window = 0;
};

TEST_F(debugger_handler, breakpoints_are_kept_once_and_at_most_64) {
    // 0xA004 adds a breakpoint from an object's name checksum and a line. It answers 0 when the
    // breakpoint is added and 1 when it is not, as for the repeat on the next line.
    EXPECT_EQ(send(0xA004, 0x1234, 12), 0);
    EXPECT_EQ(send(0xA004, 0x1234, 12), 1);
    EXPECT_EQ(debugger_breakpoint_count(), 1);
    for (int line = 1; line < 64; ++line) EXPECT_EQ(send(0xA004, 0x99, line), 0);
    EXPECT_TRUE(headless_boxes().empty());
    EXPECT_EQ(send(0xA004, 0x99, 100), 1);
    EXPECT_EQ(debugger_breakpoint_count(), 64);
    ASSERT_EQ(headless_boxes().size(), 1u);
    EXPECT_EQ(headless_boxes()[0].text, "BreakPointが多すぎます。");
    // 0xA00C removes one breakpoint and answers 0, or 1 when there is none to remove. One of 64
    // goes, so 63 remain until 0xA005 clears them all.
    EXPECT_EQ(send(0xA00C, 0x1234, 12), 0);
    EXPECT_EQ(send(0xA00C, 0x1234, 12), 1);
    EXPECT_EQ(debugger_breakpoint_count(), 63);
    EXPECT_EQ(send(0xA005), 0);
    EXPECT_EQ(debugger_breakpoint_count(), 0);
}

TEST_F(debugger_handler, values_are_reported_and_only_live_strings_read) {
    value_slot* count = var_find_or_create({crc32_str("#count@GLOBAL"), 0, scope_save, 0}, nullptr);
    count->value = 3;
    uint32_t text = string_create("hello");
    value_slot* name = var_find_or_create({crc32_str("#name@GLOBAL"), 0, scope_save, 0}, nullptr);
    name->type = type_string;
    name->value = text;

    // 0xA00E looks a variable up by the checksum of its full name and sends its slot as a copydata
    // of id 1. An unknown name gives -1.
    EXPECT_EQ(send(0xA00E, crc32_str("#count@GLOBAL")), 0);
    os_link_frame report = raw_read(pair.theirs);
    ASSERT_EQ(report.type, os_link_frame_type::copydata);
    EXPECT_EQ(report.id, 1u);
    ASSERT_EQ(report.bytes.size(), 16u);
    // The 16 bytes are four 32-bit fields, with the type at 4, the scope at 8 and the value at 12.
    // The values here are small, so checking the lowest byte of each is enough.
    EXPECT_EQ(report.bytes[4], type_int);
    EXPECT_EQ(report.bytes[8], scope_save);
    EXPECT_EQ(report.bytes[12], 3);
    EXPECT_EQ(send(0xA00E, crc32_str("#nobody@GLOBAL")), -1);
    // 0xA013 gives the value as the result of the message and sends no report. An unknown name
    // gives 0, so the result alone cannot tell it from a variable holding 0.
    EXPECT_EQ(send(0xA013, crc32_str("#count@GLOBAL")), 3);
    EXPECT_EQ(send(0xA013, crc32_str("#nobody@GLOBAL")), 0);

    // 0xA00F takes a string handle, not a name. The text comes back as a copydata of id 2 with its
    // closing zero byte.
    send(0xA00F, text);
    report = raw_read(pair.theirs);
    EXPECT_EQ(report.id, 2u);
    EXPECT_EQ(report.bytes, (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', 0}));
    // A handle no variable holds is not read: nothing comes.
    uint32_t loose = string_create("secret");
    send(0xA00F, loose);
    send(0xA00F, 0x7FFFFFF);
    // Packets arrive in order, so if the marker 9 is the next one read, neither of the two
    // requests before it sent anything. Without a marker the read would block forever.
    EXPECT_TRUE(os_link_copydata(pair.ours, 9, {}));
    EXPECT_EQ(raw_read(pair.theirs).id, 9u) << "only the marker came";
    // No variable holds this string, so a slot is put together by hand for value_release to give
    // it up.
    value_slot held{0, type_string, scope_local, loose};
    value_release(&held);
}

TEST_F(debugger_handler, locals_are_read_inside_the_frame_only) {
    vm_push_int(11);
    vm_push_int(22);
    EXPECT_EQ(send(0xA012, 0), int32_t(current_thread->stack.slots[current_frame->base].value));
    // The frame's slots run from base up to but not including sp, so the last valid index is count
    // - 1, which holds the 22 pushed last.
    uint32_t count = current_frame->sp - current_frame->base;
    EXPECT_EQ(send(0xA012, count - 1), 22);
    EXPECT_EQ(send(0xA012, 0x10000 + count - 1), 22) << "the low 16 bits are the index";
    EXPECT_EQ(send(0xA012, count), 0);
    // The request past the top goes first. If it sent a report, that one would be read below in
    // place of the 22.
    send(0xA011, count);
    send(0xA011, count - 1);
    os_link_frame report = raw_read(pair.theirs);
    ASSERT_EQ(report.bytes.size(), 16u);
    EXPECT_EQ(report.bytes[12], 22) << "the index past the top sent nothing";
}

// The line step at a position inside an object: a stop report (the object's name, the line) for each
// line that holds a breakpoint of that object, nothing for others, as breakpoints come and go and the
// position moves between objects.
TEST_F(debugger_handler, lines_stop_at_breakpoints_of_the_object_that_runs) {
    const char* source = ".lines 10\n.function $f@X\n line 1\n push 0\n ret\n";
    bvo_assembly a = bvo_assemble(source);
    ASSERT_TRUE(a.ok) << a.error;
    // The same bytes are loaded under two names, so the objects share their lines and differ only
    // in name. A stop in the wrong one can then only come from mixing up the objects.
    script_object* first = script_object_load_bytes("first", a.file);
    script_object* second = script_object_load_bytes("second", a.file);
    ASSERT_TRUE(first && second);
    // One line step; the stops it reported, as "NAME line". A continue waits in the link beforehand,
    // so a stop goes on at once; a marker after the step ends the reading.
    auto stops = [&](const script_object* at, int32_t line) {
        // The line step takes the running object from the frame's position, so moving ip is what
        // switches between the two objects.
        current_frame->ip = code_address(at, 0);
        raw_send(pair.theirs, {os_link_frame_type::send, 0xA003, 0, 0, {}});
        debugger_line_break(line);
        EXPECT_TRUE(os_link_copydata(pair.ours, 9, {}));
        std::vector<std::string> got;
        for (;;) {
            os_link_frame f = raw_read(pair.theirs);
            if (f.type == os_link_frame_type::copydata && f.id == 9) break;
            // Other packets are passed over, such as the reply to the continue. A stop report is a
            // copydata of id 0 and exactly 72 bytes.
            if (f.type != os_link_frame_type::copydata || f.id != 0 || f.bytes.size() != 72) continue;
            // The top byte is widened to unsigned before the shift, so a negative line comes back
            // whole: four bytes FD FF FF FF give -3.
            int32_t l = int32_t(f.bytes[68] | f.bytes[69] << 8 | f.bytes[70] << 16 | uint32_t(f.bytes[71]) << 24);
            got.push_back(std::string(reinterpret_cast<const char*>(f.bytes.data())) + " " + std::to_string(l));
        }
        // A continue no stop took is served here, so none is left over for the next step.
        os_link_pump(0);
        return got;
    };
    using names = std::vector<std::string>;
    EXPECT_EQ(stops(first, 7), names{});
    // The lines reach far beyond the 10 the object declares, and below zero. Each must stop at its
    // own line and not at a neighbour, as 8 and 5000001 show.
    EXPECT_EQ(send(0xA004, first->name_crc, 7), 0);
    EXPECT_EQ(send(0xA004, first->name_crc, 200), 0);
    EXPECT_EQ(send(0xA004, first->name_crc, 5000000), 0);
    EXPECT_EQ(send(0xA004, first->name_crc, -3), 0);
    EXPECT_EQ(stops(first, 7), names{"FIRST.BVO 7"});
    EXPECT_EQ(stops(first, 8), names{});
    EXPECT_EQ(stops(first, 200), names{"FIRST.BVO 200"});
    EXPECT_EQ(stops(first, 5000000), names{"FIRST.BVO 5000000"});
    EXPECT_EQ(stops(first, -3), names{"FIRST.BVO -3"});
    EXPECT_EQ(stops(first, 5000001), names{});
    EXPECT_EQ(stops(second, 7), names{}) << "the breakpoint is the other object's";
    // The position was last set inside the second object, so whatever the step remembers about
    // that object's breakpoints must be refreshed when one is added or removed.
    EXPECT_EQ(send(0xA004, second->name_crc, 8), 0);
    EXPECT_EQ(stops(second, 8), names{"SECOND.BVO 8"}) << "added while the position stood in it";
    EXPECT_EQ(send(0xA00C, second->name_crc, 8), 0);
    EXPECT_EQ(stops(second, 8), names{});
    EXPECT_EQ(stops(first, 7), names{"FIRST.BVO 7"});
    send(0xA005);
    EXPECT_EQ(stops(first, 7), names{});
    send(0xA00D);
    EXPECT_EQ(stops(second, 3), names{"SECOND.BVO 3"}) << "a pause stops any line";
    EXPECT_EQ(stops(second, 3), names{}) << "once";
}

TEST_F(debugger_handler, a_hang_up_detaches_and_a_break_goes_on) {
    EXPECT_EQ(send(0xA004, 1, 1), 0);
    send(0xA007);  // not at a break: no step
    debugger_line_break(1);
    EXPECT_TRUE(debugger_attached());
    // The pause is requested before the peer hangs up, so the next line step does enter a break
    // and has to find its way out without a continue.
    send(0xA00D);
    ::close(pair.theirs);
    pair.theirs = -1;
    debugger_line_break(2);  // the pause stops here; the hang-up lets it go on
    EXPECT_FALSE(debugger_attached());
    // The breakpoint set at the start is gone too: detaching drops the table, so a later debugger
    // starts with none.
    EXPECT_EQ(debugger_breakpoint_count(), 0);
}

TEST_F(debugger_handler, a_hang_up_between_breaks_is_found_by_the_main_loop) {
    ::close(pair.theirs);
    pair.theirs = -1;
    // No line step runs in this test, so the pump and the poll of the main loop must be enough to
    // notice the closed peer and detach.
    os_link_pump(10);
    devtools_poll();
    EXPECT_FALSE(debugger_attached());
}

}  // namespace
