// The script interpreter against Lua 5.4 on the same four small programs: an arithmetic loop, a loop
// of variable and array stores, recursive calls and string concatenation. Each program is written
// once in the assembler's text form and once in Lua with the same structure (while loops, the same
// operations in the same order), and runs to completion in every iteration. After the usual table the
// program prints, for each pair, how many times Lua's time the interpreter took, beside its target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/files/crc.h"
#include "core/vm/interpreter.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "core/vm/value.h"
#include "core/vm/variables.h"
#include "platform/headless/headless_control.h"
#include "tools/bvo_assembler.h"

namespace {

struct program {
    const char* name;
    const char* script;  // the driver function $run@B returns the program's result
    const char* lua;     // defines run(), which returns the same result
    double target;       // the most the interpreter's time may be, in Lua's times
};

const program programs[] = {
    {"arithmetic", R"(
        .function $run@B
            locals int int          ; local 0 = i, local 1 = sum
        loop:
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
            set_pop int local 1     ; sum = sum + i * 3 % 7
            load int local 0
            push 1
            add
            set_pop int local 0     ; i = i + 1
            jmp loop
        done:
            load int local 1
            ret
    )",
     R"(
        function run()
            local i, sum = 0, 0
            while i < 100000 do
                sum = sum + i * 3 % 7
                i = i + 1
            end
            return sum
        end
    )",
     0.8},
    {"stores", R"(
        .function $run@B
            locals int              ; local 0 = i
        loop:
            load int local 0
            push 100000
            lt
            jf done
            load int local 0
            load int local 0
            push 100
            mod
            setelem_pop int[1] save arr     ; arr[i % 100] = i
            load int local 0
            set_pop int save total          ; total = i
            load int local 0
            push 1
            add
            set_pop int local 0
            jmp loop
        done:
            load int save total
            ret
    )",
     R"(
        arr = {}
        for k = 0, 99 do arr[k] = 0 end
        function run()
            local i = 0
            while i < 100000 do
                arr[i % 100] = i
                total = i
                i = i + 1
            end
            return total
        end
    )",
     0.7},
    {"recursion", R"(
        .function $fib@B
            args int
            load int local -2
            push 2
            lt
            jf deeper
            load int local -2
            ret
        deeper:
            load int local -2
            push 1
            sub
            call $fib@B 1
            load int local -2
            push 2
            sub
            call $fib@B 1
            add
            ret
        .function $run@B
            push 20
            call $fib@B 1
            ret
    )",
     R"(
        local function fib(n)
            if n < 2 then return n end
            return fib(n - 1) + fib(n - 2)
        end
        function run() return fib(20) end
    )",
     1.0},
    {"strings", R"(
        .function $run@B
            locals int string string string     ; i, a, b, s
            pushs "hello, "
            sets_pop local 1
            pushs "world"
            sets_pop local 2
        loop:
            load int local 0
            push 100000
            lt
            jf done
            load string local 1
            load string local 2
            adds
            sets_pop local 3                    ; s = a .. b
            load int local 0
            push 1
            add
            set_pop int local 0
            jmp loop
        done:
            load string local 3
            ret
    )",
     R"(
        function run()
            local i, a, b, s = 0, "hello, ", "world", ""
            while i < 100000 do
                s = a .. b
                i = i + 1
            end
            return s
        end
    )",
     0.7},
};

// The script machine with the four programs loaded and a main thread to run them on.
struct machine {
    machine() {
        headless_install();
        for (const program& p : programs) {
            bvo_assembly a = bvo_assemble(p.script);
            if (!a.ok) std::fprintf(stderr, "%s: %s\n", p.name, a.error.c_str());
            objects[p.name] = a.ok ? script_object_load_bytes(p.name, a.file) : nullptr;
            ok = ok && objects[p.name];
        }
        save_vars_reset();
        value_slot arr{};
        slot_set_name_hash(arr, crc32_str("arr"));
        slot_set_scope(arr, scope_save);
        slot_set_object(arr, type_int_array, array_create(type_int_array, 1, 1, 100));
        var_set(arr, nullptr);
        main = thread_alloc(0);
        set_current_thread(main);
    }
    // Runs $run@B of the program's object to its end; returns the result left on the stack.
    value_slot run(const char* name) {
        thread_clear(main);
        main->frames[0].ip = lookup_function_in(objects[name], crc32_of("$run@B"));
        while (main->state == thread_running) vm_run();
        value_slot result = main->stack.slots[main->frames[0].sp - 1];
        main->state = thread_running;
        return result;
    }
    // Frees the thread, the objects and the save-scope values.
    void close() {
        set_current_thread(nullptr);
        thread_free(main);
        main = nullptr;
        script_objects_clear();
        var_table_release(save_vars);
    }
    std::map<std::string, script_object*> objects;
    thread* main = nullptr;
    bool ok = true;
};

machine& vm() {
    static machine m;
    return m;
}

// A Lua state with the program's run() defined; its errors go to the standard error.
lua_State* lua_with(const program& p) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, p.lua) != LUA_OK) std::fprintf(stderr, "%s: %s\n", p.name, lua_tostring(L, -1));
    return L;
}

void brivel_program(benchmark::State& state, const program* p) {
    machine& m = vm();
    for (auto _ : state) benchmark::DoNotOptimize(m.run(p->name));
}

void lua_program(benchmark::State& state, const program* p) {
    lua_State* L = lua_with(*p);
    for (auto _ : state) {
        lua_getglobal(L, "run");
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}

// The same results from both, so that the two sides do the same work.
bool results_agree() {
    machine& m = vm();
    if (!m.ok) return false;
    bool agree = true;
    for (const program& p : programs) {
        value_slot v = m.run(p.name);
        lua_State* L = lua_with(p);
        lua_getglobal(L, "run");
        std::string lua_text = lua_pcall(L, 0, 1, 0) == LUA_OK ? lua_tostring(L, -1) : "an error";
        std::string vm_text = slot_type(v) == type_string ? string_text(slot_handle(v)) : std::to_string(slot_int(v));
        lua_close(L);
        if (vm_text != lua_text) {
            std::fprintf(stderr, "%s: the interpreter gives %s, Lua %s\n", p.name, vm_text.c_str(), lua_text.c_str());
            agree = false;
        }
    }
    return agree;
}

// Keeps each benchmark's fastest time per iteration beside the usual console output. On a busy
// machine run it as `--benchmark_repetitions=10 --benchmark_enable_random_interleaving=true`: the two
// sides of a pair then take turns, and the ratio is that of their fastest repetitions.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            auto [it, fresh] = times.try_emplace(r.run_name.str(), r.GetAdjustedRealTime());
            if (!fresh) it->second = std::min(it->second, r.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    if (!results_agree()) {
        vm().close();
        return 1;
    }
    for (const program& p : programs) {
        benchmark::RegisterBenchmark((std::string("brivel/") + p.name).c_str(), brivel_program, &p)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("lua/") + p.name).c_str(), lua_program, &p)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ninterpreter time / Lua 5.4 time\n");
    for (const program& p : programs) {
        auto vm_time = reporter.times.find(std::string("brivel/") + p.name);
        auto lua_time = reporter.times.find(std::string("lua/") + p.name);
        if (vm_time == reporter.times.end() || lua_time == reporter.times.end()) continue;
        double ratio = vm_time->second / lua_time->second;
        std::printf("  %-12s %5.2f  (target: at most %.1f%s)\n", p.name, ratio, p.target, ratio <= p.target ? "" : ", missed");
    }
    benchmark::Shutdown();
    vm().close();
    return 0;
}
