// The backlog built-ins: paging over the backlog, counting its pages, dropping the last one, replaying
// it through the message step, clearing it and suspending its recording. Each pushes one int.
#include <array>

#include "core/builtins/builtins_internal.h"
#include "core/vm/builtin_dispatch.h"
#include "core/vm/stop_code.h"
#include "core/vm/thread.h"
#include "graphics/text/backlog.h"
#include "graphics/text/console.h"
#include "graphics/text/control_escape.h"
#include "graphics/text/text_services.h"

namespace {

using builtins::result;
using builtins::arg_int;
using builtins::names_unique;

// The walkers under a rule.
int walk(const builtin_call& call, int32_t rule, int32_t (*walker)(int32_t)) {
    console.page_rule = rule;
    return result(walker(arg_int(call, 1)));
}

int backlog_next_page(const builtin_call& call) { return walk(call, backlog_page_rule, backlog_next_start); }
int backlog_next_window(const builtin_call& call) { return walk(call, backlog_window_rule, backlog_next_start); }
int backlog_prev_page(const builtin_call& call) { return walk(call, backlog_page_rule, backlog_prev_start); }
int backlog_prev_window(const builtin_call& call) { return walk(call, backlog_window_rule, backlog_prev_start); }

int backlog_page_back(const builtin_call& call) {
    int32_t a = backlog_prev_start(-2);
    for (int32_t n = arg_int(call, 1); n > 1; --n) {
        int32_t b = backlog_prev_start(a);
        if (b == a) break;  // no page further back: every further step gives the same
        a = b;
    }
    return result(a);
}

// Steps back from the end until a step stays where it is, counting that last step too.
int32_t count_pages(int32_t from_end) {
    int32_t count = 0;
    for (int32_t a = backlog_prev_start(from_end);;) {
        int32_t b = backlog_prev_start(a);
        ++count;
        if (b == a) return count;
        a = b;
    }
}

int backlog_window_count(const builtin_call&) { return result(count_pages(-1)); }
int backlog_page_count(const builtin_call&) { return result(count_pages(-2)); }

int backlog_drop_last_page(const builtin_call&) {
    ::backlog_drop_last_page();
    return result(0);
}

int backlog_clear(const builtin_call&) {
    backlog_clear_all();
    return result(0);
}

int backlog_suspend(const builtin_call&) {
    console.backlog_suspend = int32_t(uint32_t(console.backlog_suspend) + 1);
    return result(0);
}

int backlog_resume(const builtin_call&) {
    console.backlog_suspend = int32_t(uint32_t(console.backlog_suspend) - 1);
    return result(0);
}

// --- The replay: one backlog entry per run. It moves its own call back to run again, keeping its
// arguments; its position lives in the calling frame, which stays the frame to move even when an
// escape it ran has put an event handler on top of it.

// The turn ends and the call runs again on the next pass.
int run_again(call_frame* caller) {
    caller->ip -= builtin_call_length;
    if (stop_code == stop_run) set_stop_code(stop_yield);
    return 1;
}

int replay_finish(const builtin_call& call, call_frame* caller) {
    voice_line_log_close_height();
    console.replay_state = 0;
    caller->backlog_cursor = 0;
    console.style.no_wait = 0;
    if (current_frame == caller) {
        for (int k = 0; k < call.argc; ++k) vm_pop();
        if (!call.discard) vm_push_int(0);
    }
    return 0;
}

// The escape of a replayed entry, by its letter.
void replay_escape(std::string_view escape) {
    switch (escape[0]) {
        case 'p':
            console.page_escape_seen = 1;
            run_text_escape("P", 0);
            break;
        case 'c':
        case 'w': break;
        case 'v':
            voice_line_log_add_voice(escape.size() > 2 ? escape.substr(2) : "");  // nothing past 20 entries
            if (!console.style.no_wait) run_text_escape(escape, 0);
            break;
        default: run_text_escape(escape, 0); break;
    }
}

int replay(const builtin_call& call, bool nowait) {
    call_frame* caller = current_frame;
    if (nowait) console.style.no_wait = 1;
    if (console_pending_text()) {
        if (text_services.message_step(builtin_call_length)) {
            if (stop_code == stop_run) set_stop_code(stop_yield);
            return 1;
        }
    }
    const bool first = caller->backlog_cursor == 0;
    if (first) {
        console.page_escape_seen = 0;
        console.page_rule = backlog_page_rule;
        console.replay_state = 1;
        int32_t start = arg_int(call, 1);
        if (start == -1 || start == -2) {
            start = backlog_prev_start(start);
            console.replay_state = -1;
        }
        // An offset that cannot start an entry replays nothing.
        if (start < 3 || start >= backlog_size) return replay_finish(call, caller);
        caller->backlog_cursor = start;
    }
    backlog_entry entry = backlog_entry_at(caller->backlog_cursor);
    if (!entry.valid) return replay_finish(call, caller);
    if (!entry.escape) {
        console_set_pending(entry.text);
        caller->backlog_cursor += entry.size;
        return run_again(caller);
    }
    std::string_view escape = entry.text;
    const bool clear = escape == "w";
    const bool new_line = !escape.empty() && escape[0] == 'n';
    if (!first && clear) return replay_finish(call, caller);
    if (console.page_rule == backlog_page_rule && new_line && !first && console.page_escape_seen)
        return replay_finish(call, caller);
    const bool passed_over = escape.empty() || (console.page_rule == backlog_page_rule && new_line && first);
    if (!passed_over) replay_escape(escape);
    caller->backlog_cursor += entry.size;
    return run_again(caller);
}

int backlog_replay(const builtin_call& call) { return replay(call, false); }
int backlog_replay_nowait(const builtin_call& call) { return replay(call, true); }

constexpr auto backlog_builtin_table = std::to_array<builtin_entry>({
    builtin("backlog_next_page", backlog_next_page),
    builtin("backlog_next_window", backlog_next_window),
    builtin("backlog_prev_page", backlog_prev_page),
    builtin("backlog_prev_window", backlog_prev_window),
    builtin("backlog_page_back", backlog_page_back),
    builtin("backlog_window_count", backlog_window_count),
    builtin("backlog_page_count", backlog_page_count),
    builtin("backlog_drop_last_page", backlog_drop_last_page),
    builtin("backlog_replay", backlog_replay, true),
    builtin("backlog_replay_nowait", backlog_replay_nowait, true),
    builtin("backlog_clear", backlog_clear),
    builtin("backlog_suspend", backlog_suspend),
    builtin("backlog_resume", backlog_resume),
});
static_assert(names_unique(backlog_builtin_table));

}  // namespace

std::span<const builtin_entry> backlog_builtins() { return backlog_builtin_table; }

void backlog_builtins_register() { builtin_register_table(backlog_builtin_table); }
