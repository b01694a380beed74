#include "core/vm/thread.h"

#include <new>
#include <vector>

#include "core/diag/memory.h"
#include "core/diag/message_box.h"
#include "core/diag/report_error.h"
#include "core/vm/events.h"
#include "core/vm/random.h"
#include "core/vm/script_object.h"
#include "core/vm/stop_code.h"
#include "core/vm/variables.h"
#include "platform/os_process.h"

namespace {

// The counter never hands out 0 (the main thread), -2 or -1 (none); after -3 it goes on at 1.
constexpr uint32_t last_counter_id = 0xFFFFFFFDu;

thread* list_head = nullptr;
thread* list_tail = nullptr;
int live_count = 0;

bool ids_seeded = false;
bool ids_wrapped = false;
uint32_t id_counter = 0;

uint32_t next_after(uint32_t id) { return id == last_counter_id ? 1u : id + 1u; }

void seed_ids() {
    if (ids_seeded) return;
    ids_seeded = true;
    uint32_t start = uint32_t(random_below(16386)) * 65536u;
    id_counter = start ? start : 1u;
}

int32_t new_thread_id() {
    if (!ids_wrapped) {
        uint32_t id = id_counter;
        if (id == last_counter_id) {
            id_counter = 1;
            ids_wrapped = true;
        } else {
            ++id_counter;
        }
        return int32_t(id);
    }
    uint32_t id = id_counter;
    while (thread_find(int32_t(id))) id = next_after(id);
    id_counter = next_after(id);
    return int32_t(id);
}

void list_unlink(thread* t) {
    if (t->prev) t->prev->next = t->next;
    else list_head = t->next;
    if (t->next) t->next->prev = t->prev;
    else list_tail = t->prev;
    t->prev = t->next = nullptr;
}

// Frame 0 of a fresh or cleared stack: entry 0 holds int 0, base and sp 1.
void reset_bottom(thread* t) {
    value_slot& s = t->stack.slots[0];
    slot_set_int(s, 0);
    slot_set_scope(s, scope_local);
    t->frames[0].base = 1;
    t->frames[0].sp = 1;
}

// The frame t will run next: its top frame.
call_frame& top_frame(thread* t) { return t->frames[t->depth]; }

// Housekeeping of a thread in state 1: unwinds every frame, through its return hook when it has one.
// True when a hook was found (the thread then runs its hooks, state 2).
bool unwind_to_hooks(thread* t) {
    bool hooked = false;
    for (int32_t k = 0; k <= t->depth; ++k) {
        call_frame& f = t->frames[k];
        if (f.return_hook) {
            f.ip = f.return_hook;
            f.return_hook = 0;
            f.wait_deadline = 0;
            f.wait_frame_count = 0;
            hooked = true;
        } else {
            f.ip = 0;
        }
    }
    return hooked;
}

// An ended thread with a restart address starts again above what it left on its stack.
void restart(thread* t) {
    uint32_t s = top_frame(t).sp;
    if (s + 1 >= t->stack.capacity) s = t->stack.capacity - 2;
    value_slot& v = t->stack.slots[s];
    slot_set_int(v, 0);
    slot_set_scope(v, scope_local);
    t->depth = 0;
    t->frames[0] = call_frame{};
    t->frames[0].base = s + 1;
    t->frames[0].sp = s + 1;
    t->frames[0].ip = t->restart_address;
    t->restart_address = 0;
    t->state = thread_restarted;
    if (t == current_thread) thread_sync_current_frame();
}

void unbind_if_current(thread* t) {
    if (t != current_thread) return;
    current_thread = nullptr;
    current_frame = nullptr;
    vm_set_active_stack(nullptr, nullptr);
}

}  // namespace

thread* current_thread = nullptr;
call_frame* current_frame = nullptr;
thread_extension_hook_table thread_extension_hooks = thread_extension_hooks_fallbacks;

void thread_extension_hooks_reset() { thread_extension_hooks = thread_extension_hooks_fallbacks; }

// --- The list.

thread* thread_alloc(int32_t id) {
    seed_ids();
    void* block = mem_alloc(sizeof(thread));
    if (!block) return nullptr;
    thread* t = new (block) thread{};
    if (!value_stack_create(&t->stack)) {
        mem_free(block);
        return nullptr;
    }
    if (!thread_vars_create(t)) {
        value_stack_destroy(&t->stack, 1);
        mem_free(block);
        return nullptr;
    }
    t->id = id == -1 ? new_thread_id() : id;
    reset_bottom(t);
    t->next = list_head;
    if (list_head) list_head->prev = t;
    else list_tail = t;
    list_head = t;
    ++live_count;
    return t;
}

void thread_free(thread* t) {
    if (!thread_in_list(t)) return;
    thread_clear(t);
    thread_vars_free(t);
    list_unlink(t);
    unbind_if_current(t);
    value_stack_destroy(&t->stack, t->frames[0].sp);
    t->~thread();
    mem_free(t);
    --live_count;
}

void thread_clear(thread* t) {
    uint32_t sp = top_frame(t).sp;
    if (sp > t->stack.capacity) sp = t->stack.capacity;
    for (uint32_t i = 0; i < sp; ++i) value_release(&t->stack.slots[i]);
    thread_extension_hooks.free_text_styles(t);
    thread_extension_hooks.free_hit_areas(t);
    event_remove_thread(t->id);
    t->depth = 0;
    t->state = thread_running;
    for (call_frame& f : t->frames) f = call_frame{};
    reset_bottom(t);
    if (t == current_thread) thread_sync_current_frame();
}

thread* thread_find(int32_t id) {
    for (thread* t = list_head; t; t = t->next)
        if (t->id == id) return t;
    return nullptr;
}

thread* thread_in_list(const thread* t) {
    if (!t) return nullptr;
    for (thread* u = list_head; u; u = u->next)
        if (u == t) return u;
    return nullptr;
}

thread* thread_list_head() { return list_head; }
int thread_count() { return live_count; }

std::vector<thread*> thread_snapshot() {
    std::vector<thread*> threads;
    threads.reserve(std::size_t(live_count));
    for (thread* t = list_head; t; t = t->next) threads.push_back(t);
    return threads;
}

thread* set_current_thread(thread* t) {
    thread* previous = current_thread;
    current_thread = t;
    if (t) {
        thread_sync_current_frame();
    } else {
        current_frame = nullptr;
        vm_set_active_stack(nullptr, nullptr);
    }
    return previous;
}

void thread_sync_current_frame() {
    thread* t = current_thread;
    current_frame = &t->frames[t->depth];
    vm_set_active_stack(&t->stack, &current_frame->sp);
}

// --- Frames.

void call_frame_push(thread* t) {
    if (t->depth + 1 >= max_call_frames) {
        fatal_error_box_text("スタックオーバーフロー : ネストが深すぎます");
        os_exit(-1);
    }
    call_frame_init(t->frames[t->depth + 1], t->frames[t->depth]);
    ++t->depth;
    if (t == current_thread) thread_sync_current_frame();
}

void call_script_function(uint32_t function_hash, int32_t argc) {
    thread* t = current_thread;
    current_frame->discard_result = 0;
    vm_push_int(argc);
    // Resolved while the caller is on top, so the caller's own script is searched first.
    uint32_t address = find_function(function_hash);
    call_frame_push(t);
    t->frames[t->depth - 1].sp -= uint32_t(argc) + 1;
    current_frame->ip = address;
}

// --- Ending, restarting and freeing.

int thread_reap_orphans() {
    int any = 0;
    for (thread* t = list_head; t; t = t->next) {
        if (t->parent) {
            thread* parent = thread_in_list(t->parent);
            if (!parent) {
                t->parent = nullptr;
                if (t->state == thread_running) t->state = thread_end_requested;
            } else if (parent->state != thread_running && t->state == thread_running) {
                t->state = thread_end_requested;
                t->parent = nullptr;
            }
        }
        if (t->state != thread_running) any = 1;
    }
    return any;
}

void thread_housekeeping() {
    thread* main = thread_find(0);
    bool main_gone = !main || main->state == thread_dead || main->state == thread_end_requested;
    for (thread* t : thread_snapshot()) {
        if (!thread_in_list(t)) continue;
        if (t->state == thread_dead) {
            thread_free(t);
            continue;
        }
        if (t->state == thread_end_requested) {
            if (unwind_to_hooks(t)) {
                t->state = thread_hooks_running;
                continue;
            }
            t->state = thread_ended;
        }
        if (t->state == thread_ended) {
            if (t->restart_address) restart(t);
            else thread_free(t);
        }
    }
    if (!main_gone) return;
    for (thread* t = list_head; t; t = t->next)
        if (t->id != 0 && t->state == thread_running) t->state = thread_end_requested;
}

int thread_idle_delay(int32_t now) {
    int32_t delay = 1;
    for (thread* t = list_head; t; t = t->next) {
        int32_t deadline = top_frame(t).wait_deadline;
        if (deadline == 0) return 0;
        if (deadline == -1) continue;
        int32_t left = int32_t(uint32_t(deadline) - uint32_t(now));
        if (left < delay) delay = left < 0 ? 0 : left;
    }
    return delay;
}

// --- The thread built-ins.

int32_t thread_create_call(int argc, bool child) {
    thread* creator = current_thread;
    uint32_t hash = uint32_t(slot_int(*vm_top()));
    uint32_t address = find_function(hash);
    uint32_t sp = creator->frames[creator->depth].sp;
    if (argc < 1) argc = 1;
    if (uint32_t(argc) > sp) argc = int(sp);
    int count = argc - 1;
    thread* t = thread_alloc(-1);
    if (!t) return 0;
    // The arguments below the hash, deepest first, so that the second built-in argument ends on top
    // and becomes the function's first argument.
    value_slot* args = creator->stack.slots + (sp - uint32_t(argc));
    thread* previous = set_current_thread(t);
    for (int i = 0; i < count; ++i) {
        value_slot copy;
        value_copy_ref(&copy, &args[i]);
        vm_push_value(copy);
        // A grown stack of t never moves the creator's stack: args stays valid.
    }
    vm_push_int(count);
    t->frames[0].base = t->frames[0].sp;
    t->frames[0].ip = address;
    if (child) t->parent = creator;
    set_current_thread(previous);
    return t->id;
}

int32_t thread_end_call(int argc) {
    thread* t = current_thread;
    if (argc >= 1) t = thread_find(slot_int(*vm_top()));
    if (!t) return 0;
    if (t->id == 0) {
        report_error("thread(0)の終了には$system_end()を使用してください");
        return 0;
    }
    if (t->state == thread_running) t->state = thread_end_requested;
    else if (t == current_thread) t->state = thread_dead;
    if (t == current_thread) set_stop_code(stop_yield);
    return 0;
}

int32_t thread_exists_call(int32_t id) { return thread_find(id) ? 1 : 0; }

int32_t thread_set_restart_call(uint32_t function_hash) {
    current_thread->restart_address = find_function(function_hash);
    return 0;
}

void stop_all_threads() {
    for (thread* t = list_head; t; t = t->next)
        if (t->state == thread_running) t->state = thread_end_requested;
    set_stop_code(stop_yield);
}

// --- Test hooks.

void thread_ids_reset() {
    ids_seeded = false;
    ids_wrapped = false;
    id_counter = 0;
}

void thread_ids_set(uint32_t counter, bool wrapped) {
    ids_seeded = true;
    id_counter = counter;
    ids_wrapped = wrapped;
}
