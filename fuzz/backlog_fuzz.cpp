// A backlog of arbitrary bytes (the input, right-aligned in the 40,000 bytes, the front zero), as a
// damaged or hostile save file would load it: every walker from the end and along the page starts it
// finds, the counting, dropping the last page, and the replay from the end under both rules and from
// an offset the input picks, laid out by the line breaker. The walkers must stay inside the buffer and
// move the way they promise, every replay must end, and a replay records nothing.
#include <algorithm>
#include <cstring>

#include "core/files/crc.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/stop_code.h"
#include "core/vm/value_stack.h"
#include "fuzz/text_fuzz_support.h"
#include "graphics/text/line_break.h"

namespace {

// One line of the pending text per run, as the message step lays it out.
int message_step(uint32_t length) {
    std::string* pending = console_pending_text();
    if (!pending) return 0;
    if (pending->empty()) {
        console_drop_pending();
        return 0;
    }
    std::string line;
    int unread = 0;
    text_break_line(&console.style, *pending, line, 0, unread);
    console_new_line();
    current_frame->ip -= length;
    return 1;
}

// Steps back from the end with the walker until it stays, checking each step.
int32_t walk_back(int32_t from_end) {
    int32_t a = backlog_prev_start(from_end);
    if (a != backlog_size && (a <= 2 || a > backlog_size)) __builtin_trap();
    for (int steps = 0;; ++steps) {
        if (steps > backlog_size / 3) __builtin_trap();
        int32_t n = backlog_next_start(a);
        if (n != a && (n <= a || n >= backlog_size)) __builtin_trap();
        int32_t b = backlog_prev_start(a);
        if (b == a) return steps;
        if (b <= 2 || b >= a) __builtin_trap();
        a = b;
    }
}

void replay(int32_t offset) {
    constexpr uint32_t call_at = 0x1000;
    const uint32_t id = crc32_str("$backlog_replay@BRIVEL_INTER");
    vm_push_int(offset);
    for (int runs = 0;; ++runs) {
        if (runs > 4 * backlog_size) __builtin_trap();  // every run uses up an entry or a line
        current_frame->ip = call_at + builtin_call_length;
        stop_code = stop_run;
        builtin_invoke(id, 1, false);
        if (current_frame->ip != call_at) break;
    }
    vm_pop();
    if (console.replay_state != 0 || current_frame->backlog_cursor != 0) __builtin_trap();
    text_fuzz::check_console();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    text_fuzz::start("backlog_fuzz");
    backlog_builtins_register();
    text_services.message_step = message_step;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int32_t picked = int32_t(data[0] | data[1] << 8) * 2 - 1000;
    data += 2, size -= 2;
    text_fuzz::begin("");
    console.style.area_width = 200;
    console.style.pitch = 25;
    size = std::min<std::size_t>(size, backlog_size);
    backlog_bytes& b = backlog_buffer();
    std::memcpy(b.data() + (backlog_size - size), data, size);
    const backlog_bytes loaded = b;

    walk_back(-1);
    walk_back(-2);
    console.page_rule = picked & 1;
    int32_t n = backlog_next_start(picked);
    if (n != picked && (n <= picked || n >= backlog_size)) __builtin_trap();

    for (int32_t offset : {-1, -2, picked}) replay(offset);
    if (b != loaded) __builtin_trap();

    backlog_drop_last_page();
    walk_back(-1);
    text_fuzz::end();
    return 0;
}
