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
// A quick test of a {key, line} pair against the list: one bit per hash of the pair, so a line
// almost never needs the list itself.
uint64_t pair_filter[4] = {};
// The code range of the line before: the object's key without a search while the code stays in it,
// and whether any breakpoint is in that object at all.
const code_range* last_range = nullptr;
bool last_range_has_breakpoints = false;
int32_t continue_counter = 0;
bool waiting_at_break = false;
debugger_step_state step{false, false, false, 0, 0};
bool exit_step_registered = false;

constexpr uint32_t pair_bit(uint32_t key, int32_t line) { return (key * 0x9E3779B1u + uint32_t(line) * 0x85EBCA6Bu) >> 24; }

void filter_rebuild() {
    last_range = nullptr;
    std::memset(pair_filter, 0, sizeof pair_filter);
    for (const breakpoint& b : breakpoints) {
        uint32_t bit = pair_bit(b.key, b.line);
        pair_filter[bit >> 6] |= 1ull << (bit & 63);
    }
}

bool filter_may_hold(uint32_t key, int32_t line) {
    uint32_t bit = pair_bit(key, line);
    return (pair_filter[bit >> 6] >> (bit & 63)) & 1;
}

// The object whose code holds the current position.
const script_object* position_object() {
    if (!current_frame) return nullptr;
    uint32_t ip = current_frame->ip;
    if (!last_range || ip - last_range->start >= last_range->size) {
        last_range = code_locate(ip);
        last_range_has_breakpoints = false;
        if (last_range && last_range->object)
            for (const breakpoint& b : breakpoints) last_range_has_breakpoints |= b.key == last_range->object->name_crc;
    }
    return last_range ? last_range->object : nullptr;
}

int breakpoint_find(uint32_t key, int32_t line) {
    for (std::size_t i = 0; i < breakpoints.size(); ++i)
        if (breakpoints[i].key == key && breakpoints[i].line == line) return int(i);
    return -1;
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
    const thread* t = current_thread;
    if (!t) return;
    bool stop = debugger_step_breaks(step, t->id, t->depth);
    const script_object* object = nullptr;
    if (!stop && !breakpoints.empty()) {
        object = position_object();
        stop = object && last_range_has_breakpoints && filter_may_hold(object->name_crc, line) &&
               breakpoint_find(object->name_crc, line) >= 0;
    }
    if (!stop) return;
    if (!object) object = position_object();
    std::array<uint8_t, 72> record = debugger_stop_record(object ? std::string_view(object->name) : "", line);
    link_report(report_stopped, record.data(), record.size());
    continue_counter = 0;
    step.break_next = step.step_over = step.step_deeper = false;
    waiting_at_break = true;
    wait_for_continue(false);
    waiting_at_break = false;
}

int debugger_link_handler(uint32_t, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
        case msg_continue: ++continue_counter; return 0;
        case msg_add: msg_handler_result(debugger_breakpoint_add(uint32_t(wparam), int32_t(lparam))); return 1;
        case msg_clear:
            breakpoints.clear();
            filter_rebuild();
            return 0;
        case msg_step_over:
        case msg_step:
        case msg_step_deeper:
            if (!waiting_at_break || !current_thread) return 0;
            step.depth = current_thread->depth;
            step.thread_id = current_thread->id;
            step.step_over = msg == msg_step_over;
            step.break_next = msg == msg_step;
            step.step_deeper = msg == msg_step_deeper;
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
                filter_rebuild();
            }
            msg_handler_result(at >= 0 ? 0 : 1);
            return 1;
        }
        case msg_pause:
            step.break_next = true;
            step.thread_id = -1;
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
    filter_rebuild();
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
    filter_rebuild();
    step = {false, false, false, 0, 0};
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
    last_range = nullptr;
    breakpoints.clear();
    filter_rebuild();
    continue_counter = 0;
    waiting_at_break = false;
    step = {false, false, false, 0, 0};
}
