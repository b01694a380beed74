#include "core/vm/events.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "core/diag/memory.h"
#include "core/diag/report_error.h"
#include "core/files/crc.h"
#include "core/vm/main_loop.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "platform/sjis.h"

namespace {

// The longest script name the file-call built-ins take.
constexpr std::size_t max_script_name = 259;

struct event_handler {
    int32_t owner;      // id of the registering thread
    int32_t is_protected;
    uint32_t key;       // crc32_str of the event name
    uint32_t handler;   // code address of the function
    event_handler* prev;
    event_handler* next;
};

event_handler* head = nullptr;
event_handler* tail = nullptr;
bool defer_removal = false;

// --- The list.

void link_first(event_handler* h) {
    h->prev = nullptr;
    h->next = head;
    if (head) head->prev = h;
    else tail = h;
    head = h;
}

void link_last(event_handler* h) {
    h->next = nullptr;
    h->prev = tail;
    if (tail) tail->next = h;
    else head = h;
    tail = h;
}

void unlink_free(event_handler* h) {
    if (h->prev) h->prev->next = h->next;
    else head = h->next;
    if (h->next) h->next->prev = h->prev;
    else tail = h->prev;
    mem_free(h);
}

event_handler* make(uint32_t key, uint32_t function_hash) {
    uint32_t address = find_function(function_hash);
    void* block = mem_alloc(sizeof(event_handler));
    if (!block) return nullptr;
    return new (block) event_handler{current_thread ? current_thread->id : 0, 0, key, address, nullptr, nullptr};
}

// Removes every registration the predicate selects, unless protected or while removal is deferred.
template <typename Pred>
void remove_where(Pred pred) {
    if (defer_removal) return;
    for (event_handler* h = head; h;) {
        event_handler* next = h->next;
        if (!h->is_protected && pred(*h)) unlink_free(h);
        h = next;
    }
}

// --- Raising.

// Moves the top n entries of the current stack out (their references go with them), deepest first.
std::vector<value_slot> take_top(int n) {
    uint32_t& sp = *vm_current_stack.sp;
    if (n < 0) n = 0;
    if (sp == 0) n = 0;
    else if (uint32_t(n) >= sp) n = int(sp) - 1;  // entry 0 is never an argument
    const value_slot* first = vm_current_stack.stack->slots + (sp - uint32_t(n));
    std::vector<value_slot> taken(first, first + n);
    sp -= uint32_t(n);
    return taken;
}

void release_all(std::vector<value_slot>& values) {
    for (value_slot& v : values) value_release(&v);
}

// Pushes, on top of whatever t is doing, a frame that runs the handler with the arguments, the first
// argument on top; the frame below drops the handler's return value.
void push_handler(thread* t, uint32_t handler, const std::vector<value_slot>& args) {
    thread* previous = set_current_thread(t);
    current_frame->discard_result = 1;
    call_frame_push(t);
    for (const value_slot& a : args) {
        value_slot copy;
        value_copy_ref(&copy, &a);
        vm_push_value(copy);
    }
    vm_push_int(int32_t(args.size()));
    current_frame->base = current_frame->sp;
    current_frame->ip = handler;
    set_current_thread(previous);
}

// --- Arguments of the built-ins (argument 1 on top).

value_slot* arg(int k) { return vm_top() - (k - 1); }
int32_t arg_int(int k) { return slot_int(*arg(k)); }
std::string arg_text(int k) {
    const value_slot* s = arg(k);
    return slot_type(*s) == type_string ? std::string(string_text(slot_handle(*s))) : std::string();
}

// Removes n entries from the top of the stack, releasing them.
void drop(int n) {
    for (int i = 0; i < n; ++i) vm_pop();
}

// The result of a self-tidying built-in that had nothing to do: int 0 in the keep form.
int tidy_result(const builtin_call& call, int remaining) {
    drop(remaining);
    if (!call.discard) vm_push_int(0);
    return 0;
}

// A script name argument, cut to the longest name a file call takes, removed from the stack.
std::string take_script_name() {
    std::string name(sjis_cut(arg_text(1), max_script_name));
    vm_pop();
    return name;
}

// The code address where a loaded script's functions are searched first and where it is entered:
// its entry, or none.
uint32_t entry_of(const char* name) {
    main_loop_hooks.load_object(name);
    script_object* object = load_script_object(name);
    return script_entry_address(object);
}

// Enters a function on the current thread with the count arguments that lie on top, the last
// argument deepest: as a script call does, the result stays on the caller's stack unless discarded.
void enter_call(int count, bool discard, uint32_t ip) {
    thread* t = current_thread;
    current_frame->discard_result = discard ? 1 : 0;
    vm_push_int(count);
    call_frame_push(t);
    t->frames[t->depth - 1].sp -= uint32_t(count) + 1;
    current_frame->ip = ip;
}

void report_no_entry(const std::string& name) { report_error("[%s]実行関数が設定されていません。", name.c_str()); }

// Puts the arguments back on the cleared current thread as its bottom function's arguments.
void restart_with(std::vector<value_slot>& args, uint32_t ip) {
    for (const value_slot& a : args) vm_push_value(a);
    vm_push_int(int32_t(args.size()));
    current_frame->base = current_frame->sp;
    if (ip) current_frame->ip = ip;
    set_stop_code(stop_rerun);
}

// --- The built-ins.

// A registration built-in given fewer than its two arguments: nothing is read from below them, and the
// result is 0.
int result_without_arguments() {
    vm_push_int(0);
    return 0;
}

int b_event_add_last(const builtin_call& call) {
    if (call.argc < 2) return result_without_arguments();
    event_add_last(crc32_str(arg_text(1)), uint32_t(arg_int(2)));
    vm_push_int(0);
    return 0;
}

int b_event_add_first(const builtin_call& call) {
    if (call.argc < 2) return result_without_arguments();
    event_add_first(crc32_str(arg_text(1)), uint32_t(arg_int(2)));
    vm_push_int(0);
    return 0;
}

int b_event_remove(const builtin_call& call) {
    if (call.argc < 2) return result_without_arguments();
    event_remove(crc32_str(arg_text(1)), uint32_t(arg_int(2)));
    vm_push_int(0);
    return 0;
}

int b_send_event(const builtin_call& call) {
    if (call.argc < 1) return tidy_result(call, 0);
    uint32_t key = crc32_str(arg_text(1));
    vm_pop();
    event_send(key, call.argc - 1, !call.discard);
    return 0;
}

int b_send_event_thread(const builtin_call& call) {
    if (call.argc < 2) return tidy_result(call, std::max(call.argc, 0));
    int32_t id = arg_int(1);
    if (id == -1) id = current_thread->id;
    uint32_t key = crc32_str(arg_text(2));
    drop(2);
    event_send_to_thread(key, id, call.argc - 2, !call.discard);
    return 0;
}

int b_call(const builtin_call& call) {
    if (call.argc < 1) return tidy_result(call, 0);
    std::string name = take_script_name();
    int count = call.argc - 1;
    uint32_t entry = entry_of(name.c_str());
    if (!entry) {
        report_no_entry(name);
        return tidy_result(call, count);
    }
    enter_call(count, call.discard, entry);
    return 0;
}

// call_func and call_func_name: the function is looked up in the loaded file first, then everywhere.
int call_function_in(const builtin_call& call, const std::string& name, uint32_t hash) {
    int count = call.argc - 2;
    main_loop_hooks.load_object(name.c_str());
    script_object* object = load_script_object(name.c_str());
    uint32_t address = lookup_function_in(object, hash);
    if (!address) address = lookup_function(hash);
    if (!address) {
        report_error("関数 [%08X] がメモリ上に発見できませんでした。\n関数が存在する場合には、$load_libraryを忘れていませんか？\nグループ指定(@～～)は正しく行われていますか？",
                     hash);
        return tidy_result(call, count);
    }
    enter_call(count, call.discard, address);
    return 0;
}

int b_call_func(const builtin_call& call) {
    if (call.argc < 2) return tidy_result(call, std::max(call.argc, 0));
    std::string name = take_script_name();
    uint32_t hash = uint32_t(arg_int(1));
    vm_pop();
    return call_function_in(call, name, hash);
}

int b_call_func_name(const builtin_call& call) {
    if (call.argc < 2) return tidy_result(call, std::max(call.argc, 0));
    std::string name = take_script_name();
    uint32_t hash = crc32_str(arg_text(1));
    vm_pop();
    return call_function_in(call, name, hash);
}

int b_goto_file(const builtin_call& call) {
    if (call.argc < 1) return tidy_result(call, 0);
    std::string name = take_script_name();
    std::vector<value_slot> args = take_top(call.argc - 1);
    main_loop_hooks.load_object(name.c_str());
    jump_to_script_entry(name.c_str());
    restart_with(args, 0);
    return 0;
}

int b_goto_func(const builtin_call& call) {
    if (call.argc < 1) return tidy_result(call, 0);
    uint32_t hash = uint32_t(arg_int(1));
    vm_pop();
    std::vector<value_slot> args = take_top(call.argc - 1);
    thread_clear(current_thread);
    restart_with(args, find_function(hash));
    return 0;
}

constexpr std::array event_table = {
    builtin("event_add_last", b_event_add_last),
    builtin("event_add_first", b_event_add_first),
    builtin("event_remove", b_event_remove),
    builtin("send_event", b_send_event, true),
    builtin("send_event_thread", b_send_event_thread, true),
    builtin("call", b_call, true),
    builtin("load_library", b_call, true),
    builtin("call_func", b_call_func, true),
    builtin("call_func_name", b_call_func_name, true),
    builtin("goto_file", b_goto_file, true),
    builtin("goto_func", b_goto_func, true),
};

constexpr bool ids_unique() {
    for (std::size_t i = 0; i < event_table.size(); ++i)
        for (std::size_t j = i + 1; j < event_table.size(); ++j)
            if (event_table[i].id == event_table[j].id || event_table[i].name == event_table[j].name) return false;
    return true;
}
static_assert(ids_unique());

}  // namespace

// --- Registration.

void event_add_first(uint32_t key, uint32_t function_hash) {
    if (event_handler* h = make(key, function_hash)) link_first(h);
}

void event_add_last(uint32_t key, uint32_t function_hash) {
    if (event_handler* h = make(key, function_hash)) link_last(h);
}

void event_remove(uint32_t key, uint32_t function_hash) {
    uint32_t address = find_function(function_hash);
    int32_t owner = current_thread ? current_thread->id : 0;
    remove_where([&](const event_handler& h) { return h.key == key && h.handler == address && h.owner == owner; });
}

void event_remove_thread(int32_t owner) {
    remove_where([&](const event_handler& h) { return h.owner == owner; });
}

void event_remove_unprotected() {
    remove_where([](const event_handler&) { return true; });
}

void event_protect_all() {
    for (event_handler* h = head; h; h = h->next) h->is_protected = 1;
}

void event_defer_removal(int flag) { defer_removal = flag != 0; }

// --- Raising.

void event_send(uint32_t key, int n, bool push) {
    std::vector<value_slot> args = take_top(n);
    if (push) vm_push_int(0);
    for (event_handler* h = head; h;) {
        event_handler* next = h->next;
        if (h->key == key) {
            if (thread* owner = thread_find(h->owner)) push_handler(owner, h->handler, args);
            else if (!defer_removal && !h->is_protected) unlink_free(h);
        }
        h = next;
    }
    release_all(args);
}

void event_send_to_thread(uint32_t key, int32_t thread_id, int n, bool push) {
    std::vector<value_slot> args = take_top(n);
    if (push) vm_push_int(0);
    if (thread* target = thread_find(thread_id)) {
        for (event_handler* h = tail; h; h = h->prev)
            if (h->key == key) push_handler(target, h->handler, args);
    }
    release_all(args);
}

// --- Inspection.

int event_registration_count() {
    int n = 0;
    for (event_handler* h = head; h; h = h->next) ++n;
    return n;
}

event_registration_info event_registration_at(int index) {
    event_handler* h = head;
    for (; h && index > 0; --index) h = h->next;
    if (!h) return {};
    return {h->owner, h->is_protected != 0, h->key, h->handler};
}

void event_clear_all() {
    while (head) unlink_free(head);
    defer_removal = false;
}

std::span<const builtin_entry> event_builtins() { return event_table; }
