// The debugger link's cost. The interpreter's loops with a line instruction in every pass, run
// detached, attached with a full list of 64 breakpoints that never hit, and the same loop in Lua 5.4
// under a line hook (debug.sethook); and one SEND answered by a REPLY over the link against a bare
// ping-pong of one byte each way over a socket pair. Prints attached / detached (target: at most
// 1.10) and the round trip / ping-pong (target: at most 1.5).
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/min_time_reporter.h"
#include "core/files/crc.h"
#include "core/vm/interpreter.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "core/vm/variables.h"
#include "platform/headless/headless_control.h"
#include "platform/os_link.h"
#include "shell/devtools/debugger_link.h"
#include "tools/bvo_assembler.h"

namespace {

// sum = sum + i * 3 % 7 for i below 100000, the pass's own line first.
constexpr const char* loop_script = R"(
    .lines 10
    .function $run@B
        locals int int
    loop:
        line 5
        load int local 0
        push 100000
        lt
        jf done
        load int local 1
        load int local 0
        push 3
        mul
        push 7
        mod
        add
        set_pop int local 1
        load int local 0
        push 1
        add
        set_pop int local 0
        jmp loop
    done:
        load int local 1
        ret
)";

// The hook belongs to the Lua state, so it stays active after this chunk ends and fires inside
// later calls of run. It fires for each source line reached, hence more than once per pass, where
// loop_script has a single line instruction per pass.
constexpr const char* loop_lua = R"(
    function run()
        local i, sum = 0, 0
        while i < 100000 do
            sum = sum + i * 3 % 7
            i = i + 1
        end
        return sum
    end
    debug.sethook(function() end, "l")
)";

// One interpreter set-up shared by the loop benchmarks. If assembly fails, object stays null,
// which main checks before the first run. The debugger's line hook is installed for detached runs
// too, so the two cases differ in the link's state, not in the hook.
struct machine {
    machine() {
        headless_install();
        bvo_assembly a = bvo_assemble(loop_script);
        if (!a.ok) std::fprintf(stderr, "loop: %s\n", a.error.c_str());
        object = a.ok ? script_object_load_bytes("loop", a.file) : nullptr;
        save_vars_reset();
        main = thread_alloc(0);
        set_current_thread(main);
        line_hooks.debugger_line = debugger_line_break;
    }
    int32_t run() {
        thread_clear(main);
        // The thread was just cleared, so the entry point has to be set again for each run.
        main->frames[0].ip = lookup_function_in(object, crc32_of("$run@B"));
        while (main->state == thread_running) vm_run();
        // The function's return value is the top stack slot, one below sp.
        int32_t result = slot_int(main->stack.slots[main->frames[0].sp - 1]);
        // The loop above ends only when the state is no longer running; it is put back for the
        // next call, whose loop needs it.
        main->state = thread_running;
        return result;
    }
    script_object* object = nullptr;
    thread* main = nullptr;
};

machine& vm() {
    // Built on the first call, which main makes before any benchmark is timed.
    static machine m;
    return m;
}

void loop_detached(benchmark::State& state) {
    machine& m = vm();
    // Makes the result independent of whether an attached run came before.
    debugger_link_state_clear();
    for (auto _ : state) benchmark::DoNotOptimize(m.run());
}

void loop_attached(benchmark::State& state) {
    machine& m = vm();
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds);
    debugger_link_attach_for_test(fds[0]);
    // Every breakpoint on a line the loop runs, in other objects: the quick test passes each time.
    for (int k = 0; k < 64; ++k) debugger_breakpoint_add(crc32_str("OTHER.BVO") + uint32_t(k), 5 + 256 * (k % 4));
    // The 64 object keys are consecutive values, so no two breakpoints are duplicates and the
    // count must be exact. The lines cycle through 5, 261, 517 and 773. After SkipWithError the
    // timed loop makes no passes.
    if (!debugger_attached() || debugger_breakpoint_count() != 64) state.SkipWithError("not attached");
    for (auto _ : state) benchmark::DoNotOptimize(m.run());
    debugger_link_state_clear();
    ::close(fds[1]);
}

void loop_lua_hooked(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, loop_lua) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
    for (auto _ : state) {
        // lua_call consumes the pushed function and leaves one result; without the pop below, the
        // stack would grow by a slot per pass.
        lua_getglobal(L, "run");
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}

int64_t answer(const os_link_frame&) { return 0; }

void round_trip_link(benchmark::State& state) {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds);
    // Answers each packet with one reply. SOCK_SEQPACKET keeps message boundaries, so one recv
    // takes one packet and no reassembly is needed.
    std::thread peer([fd = fds[1]] {
        for (;;) {
            uint8_t buffer[64];
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            std::vector<uint8_t> reply = os_link_encode({os_link_frame_type::reply, 0, 0, 1, {}});
            ::send(fd, reply.data(), reply.size(), 0);
        }
    });
    for (auto _ : state) benchmark::DoNotOptimize(os_link_send(fds[0], 0xA00E, 1, 0, answer, 10000));
    ::shutdown(fds[0], SHUT_RDWR);
    // The shutdown before this makes the peer's blocking recv return 0 and its thread end; joining
    // first would wait forever.
    peer.join();
    os_link_close(fds[0]);
    ::close(fds[1]);
}

// The baseline for round_trip_link: the same socket type and a peer thread as well, but no
// framing. Each pass waits for its echo, so only one byte is in flight.
void round_trip_bare(benchmark::State& state) {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds);
    std::thread peer([fd = fds[1]] {
        uint8_t b;
        while (::recv(fd, &b, 1, 0) == 1) ::send(fd, &b, 1, 0);
    });
    for (auto _ : state) {
        uint8_t b = 1;
        ::send(fds[0], &b, 1, 0);
        ::recv(fds[0], &b, 1, 0);
        benchmark::DoNotOptimize(b);
    }
    ::shutdown(fds[0], SHUT_RDWR);
    peer.join();
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace

int main(int argc, char** argv) {
    // i * 3 % 7 repeats 0, 3, 6, 2, 5, 1, 4, which sums to 21. 100000 passes are 14285 full cycles
    // (299985) plus 0 + 3 + 6 + 2 + 5 = 16, giving 300001. The null test must come first, as run
    // looks its function up in object.
    if (!vm().object || vm().run() != 300001) {
        std::fprintf(stderr, "the loop does not give its result\n");
        return 1;
    }
    benchmark::RegisterBenchmark("loop/detached", loop_detached)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("loop/attached", loop_attached)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("loop/lua_line_hook", loop_lua_hooked)->Unit(benchmark::kMicrosecond);
    // Round trips mostly wait for another thread, which this thread's CPU time would not show.
    // UseRealTime also appends "/real_time" to the name, which the lookups below must include.
    benchmark::RegisterBenchmark("round_trip/link", round_trip_link)->UseRealTime();
    benchmark::RegisterBenchmark("round_trip/socketpair", round_trip_bare)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    min_time_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.times();
    // Prints nothing if either result is missing, as with a filter. A target of 0 or less means
    // none is set: 120 against 100 prints 1.20, and adds "missed" only if a target such as 1.10 is
    // given.
    auto ratio = [&](const char* a, const char* b, double target) {
        auto x = t.find(a), y = t.find(b);
        if (x == t.end() || y == t.end()) return;
        double r = x->second / y->second;
        std::string pair = std::string(a) + " / " + b;
        if (target <= 0) std::printf("  %-62s %5.2f\n", pair.c_str(), r);
        else std::printf("  %-62s %5.2f  (target: at most %.2f%s)\n", pair.c_str(), r, target, r <= target ? "" : ", missed");
    };
    std::printf("\n");
    ratio("loop/attached", "loop/detached", 1.10);
    ratio("loop/attached", "loop/lua_line_hook", 0);
    ratio("round_trip/link/real_time", "round_trip/socketpair/real_time", 1.5);
    benchmark::Shutdown();
    return 0;
}
