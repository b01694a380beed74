#include "shell/devtools/debugger_link.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/vm/interpreter.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "core/vm/value.h"
#include "core/vm/variables.h"
#include "platform/os_dialogs.h"
#include "platform/os_link.h"
#include "platform/os_process.h"
#include "shell/app/startup.h"
#include "shell/window/main_window_handler.h"

namespace {

constexpr uint32_t msg_attach = 0xA000, msg_detach = 0xA001, msg_ask_breakpoints = 0xA002, msg_continue = 0xA003,
                   msg_add = 0xA004, msg_clear = 0xA005, msg_step_over = 0xA007, msg_step = 0xA008,
                   msg_step_deeper = 0xA009, msg_go = 0xA00A, msg_quit = 0xA00B, msg_remove = 0xA00C,
                   msg_pause = 0xA00D, msg_value = 0xA00E, msg_text = 0xA00F, msg_local_report = 0xA011,
                   msg_local_value = 0xA012, msg_value_word = 0xA013;
constexpr uint32_t report_stopped = 0, report_value = 1, report_text = 2;
constexpr std::size_t breakpoint_max = 64;
constexpr uint32_t send_timeout_ms = 10000;
constexpr int idle_cycles_per_question = 10000;

struct breakpoint {
    uint32_t key;
    int32_t line;
};

os_link debugger = -1;
std::vector<breakpoint> breakpoints;

// The line step's view of the code the last line ran in: its address range, and the lines of that
// object that hold a breakpoint as a bitmap (empty when it has none). A breakpoint on a line the
// bitmap does not cover is found in the list.
struct line_view {
    uint32_t start = 0, size = 0;  // size 0: nothing cached
    const script_object* object = nullptr;
    std::vector<uint64_t> lines;
    bool far_lines = false;
};
constexpr uint32_t line_bitmap_lines = 1u << 20;
line_view view;
// The addresses whose lines need no look at all: no step is armed and no breakpoint lies in the code
// there (every address when there are no breakpoints). A line in it costs one range test; size 0
// sends every line to the full look, which sets the range again.
uint32_t quiet_start = 0, quiet_size = 0;

int32_t continue_counter = 0;
bool waiting_at_break = false;
debugger_step_state step{false, false, false, 0, 0};
// Whether the step above can stop a line at all.
bool step_armed = false;
bool exit_step_registered = false;

void step_set(const debugger_step_state& s) {
    step = s;
    step_armed = s.break_next || s.step_over || s.step_deeper;
    quiet_size = 0;
}

void view_forget() {
    view.size = 0;
    quiet_size = 0;
}

// The range that holds the address, and the breakpoint lines of its object.
[[gnu::noinline]] void view_locate(uint32_t ip) {
    view = {};
    const code_range* range = code_locate(ip);
    if (!range) return;
    view.start = range->start;
    view.size = range->size;
    view.object = range->object;
    if (!view.object) return;
    for (const breakpoint& b : breakpoints) {
        if (b.key != view.object->name_crc) continue;
        uint32_t line = uint32_t(b.line);
        if (line >= line_bitmap_lines) {
            view.far_lines = true;
            continue;
        }
        if (line / 64 >= view.lines.size()) view.lines.resize(line / 64 + 1);
        view.lines[line / 64] |= 1ull << (line % 64);
    }
}

int breakpoint_find(uint32_t key, int32_t line) {
    for (std::size_t i = 0; i < breakpoints.size(); ++i)
        if (breakpoints[i].key == key && breakpoints[i].line == line) return int(i);
    return -1;
}

// The object whose code holds the current position.
const script_object* position_object() {
    if (!current_frame) return nullptr;
    uint32_t ip = current_frame->ip;
    if (ip - view.start >= view.size) view_locate(ip);
    return view.object;
}

// Whether a breakpoint stands on this line of the object at the current position.
bool breakpoint_here(int32_t line) {
    const script_object* object = position_object();
    if (!object) return false;
    uint32_t l = uint32_t(line);
    if (l / 64 < view.lines.size()) return (view.lines[l / 64] >> (l % 64)) & 1;
    return view.far_lines && breakpoint_find(object->name_crc, line) >= 0;
}

// A message to the debugger; a hang-up or no answer detaches the debugger.
void link_send(uint32_t id, uint64_t wparam) {
    if (debugger < 0) return;
    if (!os_link_send(debugger, id, wparam, 0, nullptr, send_timeout_ms)) {
        std::fputs("brivel: the debugger went away; the run goes on without it\n", stderr);
        debugger_link_detach();
    }
}

void link_report(uint32_t kind, const void* bytes, std::size_t size) {
    if (debugger < 0) return;
    if (!os_link_copydata(debugger, kind, {static_cast<const uint8_t*>(bytes), size}) && os_link_broken(debugger))
        debugger_link_detach();
}

void value_report(const value_slot& v) {
    uint8_t record[16];
    const uint32_t words[4] = {v.name_hash, v.type, v.scope, v.value};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) record[w * 4 + b] = uint8_t(words[w] >> (8 * b));
    link_report(report_value, record, sizeof record);
}

// The local of the current frame, when the index lies inside the frame's part of the stack.
const value_slot* local_at(uintptr_t wparam) {
    if (!current_thread || !current_frame) return nullptr;
    uint32_t index = uint32_t(wparam) & 0xFFFF;
    uint64_t at = uint64_t(current_frame->base) + index;
    if (at >= current_frame->sp || at >= current_thread->stack.capacity) return nullptr;
    return &current_thread->stack.slots[at];
}

bool holds_string(const value_slot* slots, int64_t count, uint32_t handle) {
    for (int64_t i = 0; i < count; ++i)
        if (slots[i].type == type_string && slots[i].value == handle) return true;
    return false;
}

// Whether a string handle is the value of a variable that lives now: of the system or save scope,
// the current thread's or a local of its stack.
bool live_string(uint32_t handle) {
    if (handle == 0) return false;
    if (holds_string(system_vars.entries, system_vars.count, handle)) return true;
    if (holds_string(save_vars.entries, save_vars.count, handle)) return true;
    if (!current_thread) return false;
    if (holds_string(current_thread->vars, current_thread->var_count, handle)) return true;
    uint32_t top = current_frame ? current_frame->sp : 0;
    return holds_string(current_thread->stack.slots, std::min(top, current_thread->stack.capacity), handle);
}

// Serves the window and the debugger until the continue counter moves or the debugger goes. The handshake
// asks after every 10,000 idle cycles whether to wait on.
void wait_for_continue(bool handshake) {
    int idle = 0;
    while (continue_counter == 0 && debugger >= 0) {
        if (pump_messages() > 0) continue;
        if (debugger < 0) break;
        if (os_link_pump(1) > 0) continue;
        if (os_link_broken(debugger)) {
            std::fputs("brivel: the debugger hung up; the run goes on without it\n", stderr);
            debugger_link_detach();
            break;
        }
        if (handshake && ++idle >= idle_cycles_per_question) {
            idle = 0;
            std::string caption = main_window_title();
            os_box_answer a = os_message_box(main_window(), "デバッガが応答していません。もう１０秒待ちますか？",
                                             caption.c_str(), os_box_buttons::yesno, os_box_icon::error, false);
            if (a != os_box_answer::yes) os_exit(1);
        }
    }
}

// Reports the stop and serves the debugger until it lets the run go on. Kept out of line: the line
// step itself stays a few tests.
[[gnu::noinline]] void stop_at_line(int32_t line) {
    const script_object* object = position_object();
    std::array<uint8_t, 72> record = debugger_stop_record(object ? std::string_view(object->name) : "", line);
    link_report(report_stopped, record.data(), record.size());
    continue_counter = 0;
    step_set({false, false, false, step.depth, step.thread_id});
    waiting_at_break = true;
    wait_for_continue(false);
    waiting_at_break = false;
}

// The line step outside the quiet range: a step or a breakpoint stops the line; a line that could not
// stop for either makes its code (or all code) the quiet range.
[[gnu::noinline]] void line_look(int32_t line) {
    const thread* t = current_thread;
    if (!t) return;
    if (step_armed) {
        if (debugger_step_breaks(step, t->id, t->depth)) return stop_at_line(line);
    } else if (breakpoints.empty()) {
        quiet_start = 0;
        quiet_size = ~0u;
        return;
    }
    if (breakpoints.empty() || !position_object()) return;
    if (!step_armed && view.lines.empty() && !view.far_lines) {
        quiet_start = view.start;
        quiet_size = view.size;
        return;
    }
    if (breakpoint_here(line)) stop_at_line(line);
}

void detach_at_exit() {
    if (debugger < 0) return;
    link_send(msg_detach, 0);
    debugger_link_detach();
}

}  // namespace

std::array<uint8_t, 72> debugger_stop_record(std::string_view object_name, int32_t line) {
    std::array<uint8_t, 72> record{};
    std::size_t n = std::min<std::size_t>(object_name.size(), 63);
    std::memcpy(record.data(), object_name.data(), n);
    for (int b = 0; b < 4; ++b) record[68 + b] = uint8_t(uint32_t(line) >> (8 * b));
    return record;
}

bool debugger_step_breaks(const debugger_step_state& s, int32_t thread_id, int32_t depth) {
    if (s.thread_id != -1 && s.thread_id != thread_id) return false;
    return s.break_next || (s.step_over && s.depth >= depth) || (s.step_deeper && s.depth < depth);
}

void debugger_link_open() {
    uint32_t number = debugger_switch_number(program_arguments());
    if (number == 0 || debugger >= 0) return;
    debugger = os_link_connect(number);
    if (debugger < 0) {
        std::fprintf(stderr, "brivel: no debugger of ours listens as debug-%u\n", unsigned(number));
        return;
    }
    os_window window = main_window();
    os_link_attach_window(debugger, window);
    if (!exit_step_registered) {
        os_at_exit(detach_at_exit);
        exit_step_registered = true;
    }
    msg_handler_add(debugger_link_handler);
    link_send(msg_attach, window);
    // The handshake: the list emptied, the debugger's list taken, its go-ahead awaited.
    continue_counter = 0;
    os_send_message(window, msg_clear, 0, 0);
    link_send(msg_ask_breakpoints, 0);
    wait_for_continue(true);
    if (debugger >= 0) os_send_message(window, msg_pause, 0, 0);
}

void debugger_line_break(int32_t line) {
    if (debugger < 0) return;
    const call_frame* f = current_frame;
    if (f && f->ip - quiet_start < quiet_size) return;
    line_look(line);
}

int debugger_link_handler(uint32_t, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
        case msg_continue: ++continue_counter; return 0;
        case msg_add: msg_handler_result(debugger_breakpoint_add(uint32_t(wparam), int32_t(lparam))); return 1;
        case msg_clear:
            breakpoints.clear();
            view_forget();
            return 0;
        case msg_step_over:
        case msg_step:
        case msg_step_deeper:
            if (!waiting_at_break || !current_thread) return 0;
            step_set({msg == msg_step, msg == msg_step_over, msg == msg_step_deeper, current_thread->depth,
                      current_thread->id});
            ++continue_counter;
            return 0;
        case msg_go:
            if (waiting_at_break) ++continue_counter;
            return 0;
        case msg_quit:
            // Only the debugger at the other end of the debugger ends the run.
            if (os_link_serving()) debugger_quit();
            return 0;
        case msg_remove: {
            int at = breakpoint_find(uint32_t(wparam), int32_t(lparam));
            if (at >= 0) {
                breakpoints.erase(breakpoints.begin() + at);
                view_forget();
            }
            msg_handler_result(at >= 0 ? 0 : 1);
            return 1;
        }
        case msg_pause:
            step_set({true, step.step_over, step.step_deeper, step.depth, -1});
            return 0;
        case msg_value: {
            const value_slot* v = current_thread ? var_find_global(uint32_t(wparam)) : var_find_persistent(uint32_t(wparam));
            if (v) value_report(*v);
            msg_handler_result(v ? 0 : -1);
            return 1;
        }
        case msg_text:
            if (live_string(uint32_t(wparam))) {
                const char* text = string_text(uint32_t(wparam));
                link_report(report_text, text, std::strlen(text) + 1);
            }
            return 0;
        case msg_local_report:
            if (const value_slot* v = local_at(wparam)) value_report(*v);
            return 0;
        case msg_local_value: {
            const value_slot* v = local_at(wparam);
            msg_handler_result(v ? int32_t(v->value) : 0);
            return 1;
        }
        case msg_value_word: {
            const value_slot* v = current_thread ? var_find_global(uint32_t(wparam)) : var_find_persistent(uint32_t(wparam));
            msg_handler_result(v ? int32_t(v->value) : 0);
            return 1;
        }
        default: return 0;
    }
}

int debugger_breakpoint_add(uint32_t key, int32_t line) {
    if (breakpoint_find(key, line) >= 0) return 1;
    if (breakpoints.size() >= breakpoint_max) {
        error_box("BreakPointが多すぎます。");
        return 1;
    }
    breakpoints.push_back({key, line});
    view_forget();
    return 0;
}

void debugger_link_poll() {
    if (debugger >= 0 && os_link_broken(debugger)) {
        std::fputs("brivel: the debugger hung up; the run goes on without it\n", stderr);
        debugger_link_detach();
    }
}

bool debugger_attached() { return debugger >= 0; }
int debugger_breakpoint_count() { return int(breakpoints.size()); }

void debugger_link_detach() {
    if (debugger < 0) return;
    os_link_close(debugger);
    debugger = -1;
    msg_handler_remove(debugger_link_handler);
    breakpoints.clear();
    view_forget();
    step_set({false, false, false, 0, 0});
    // A waiting break goes on.
    ++continue_counter;
}

void debugger_link_attach_for_test(int l) {
    debugger = l;
    os_link_attach_window(l, main_window());
    msg_handler_add(debugger_link_handler);
}

void debugger_link_state_clear() {
    if (debugger >= 0) debugger_link_detach();
    breakpoints.clear();
    view = {};
    quiet_size = 0;
    continue_counter = 0;
    waiting_at_break = false;
    step_set({false, false, false, 0, 0});
}
