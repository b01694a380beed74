// Script threads and their call frames.
//
// Scripts run in cooperative threads: records that the main loop gives one turn per pass. Each thread
// owns a value stack, its thread-scope variables and up to 256 call frames. Code addresses in frames
// (ip, click targets, break target, return hook) are 32-bit positions in the engine's code space
// (script_object.h): 0 means none, and an address stays valid for the whole run.
#pragma once
#include <cstdint>
#include <vector>

#include "core/hook_table.h"
#include "core/vm/value.h"
#include "core/vm/value_stack.h"

struct read_mark_record;

constexpr int max_call_frames = 256;

struct call_frame {
    uint32_t ip;              // next instruction; 0: the frame returns as soon as it resumes
    uint32_t base;            // stack index of local 0; argc at base - 1, argument k at base - 1 - k
    uint32_t sp;              // first free stack entry while this frame is on top
    int32_t line;             // current source line
    // Everything from here on starts at zero in a new frame: kept together, so a push clears it
    // with a few wide stores.
    uint32_t discard_result;  // set by a call from this frame: drop the callee's return value
    uint32_t on_decide;       // click targets for buttons 130, 131, 136 (0 = none)
    uint32_t on_cancel;
    uint32_t on_skip;
    uint32_t break_target;
    uint32_t return_hook;
    uint32_t hit_words[7];    // owned by the hit-area polling
    // The read marks of the frame's script: unset (not looked up yet), none, or the record.
    enum class marks_state : uint8_t { unset, none, record } marks_kind;
    read_mark_record* marks;
    int32_t wait_deadline;    // script-clock time at which a wait ends; 0 none; -1 without end
    uint32_t wait_frame_count;  // drawn-frame counter when a frame wait began
    int32_t backlog_cursor;     // the backlog replay running in this frame: its next offset; 0 none
};

// The per-thread state of later subsystems, owned and freed by them through thread_extension_hooks.
struct text_style_stack;
struct hit_area_list;

struct thread {
    int32_t depth;  // index of the top frame, 0 .. 255
    int32_t id;     // 0 is the main thread
    // Thread-scope variables.
    value_slot* vars;
    int32_t var_count;
    int32_t var_capacity;
    value_stack stack;
    thread* parent;
    thread* prev;
    thread* next;
    call_frame frames[max_call_frames];
    text_style_stack* text_styles;
    hit_area_list* hit_areas;
    int32_t hit_offset_x, hit_offset_y;
    uint32_t restart_address;  // 0 = none
    int32_t state;             // thread_state
    uint32_t stamp_decide;     // pending click press times, 0 = none
    uint32_t stamp_cancel;
    uint32_t stamp_skip;
};

enum thread_state : int32_t {
    thread_running = 0,
    thread_end_requested = 1,
    thread_hooks_running = 2,
    thread_ended = 3,
    thread_restarted = 4,
    thread_dead = -1,
};

// The current thread and frame: every stack and variable operation works on them.
extern thread* current_thread;
extern call_frame* current_frame;

// --- The thread list. Threads are linked newest first: a pass runs the newest thread first and the
// main thread, made first, last. Records are checked by membership (thread_in_list) before any use
// of a pointer that was kept across a call that may free threads.

// Makes a thread and links it at the head: id -1 asks for a new id from the run-wide counter, any
// other id is used as given (0 is the main thread). Depth 0, a stack of 1024 entries with entry 0 =
// int 0, frame 0 with ip 0, base 1 and sp 1, 1024 thread-variable slots, state 0, no parent.
// nullptr when memory ran out (mem_alloc has shown its box).
thread* thread_alloc(int32_t id);
// thread_clear, releases its variables, unlinks and frees it. When it was the current thread there is
// no current thread afterwards.
void thread_free(thread* t);
// Releases the stack entries below the top frame's sp, frees the text styles and hit areas, removes
// the thread's event registrations, zeroes every frame and the depth and state, and leaves entry 0 =
// int 0 with frame 0's base and sp at 1. The variables survive.
void thread_clear(thread* t);
thread* thread_find(int32_t id);
// t when the record is in the list, else nullptr.
thread* thread_in_list(const thread* t);
thread* thread_list_head();
int thread_count();
// The threads in list order, taken now: threads made or freed later do not change it, so check an
// entry with thread_in_list before use. Empty when no thread exists.
std::vector<thread*> thread_snapshot();

// Makes t (or nobody, for nullptr) the current thread with its top frame as the current frame, and
// binds the value-stack operations to its stack and that frame's sp. Returns the previous thread.
thread* set_current_thread(thread* t);
// Re-binds the current frame and the stack's sp word after the current thread's depth changed.
void thread_sync_current_frame();

// A new frame that starts at ip with its locals at sp (base = sp) on source line `line`, every
// other field zero, each field written once. Field by field: every script call pushes a frame, and
// zeroing the record as a whole compiles to a slow string instruction. A field added to call_frame
// must be added here.
inline void call_frame_start(call_frame& f, uint32_t ip, uint32_t sp, int32_t line) {
    static_assert(sizeof(call_frame) == 96);
    f.ip = ip;
    f.base = sp;
    f.sp = sp;
    f.line = line;
    f.discard_result = 0;
    f.on_decide = f.on_cancel = f.on_skip = 0;
    f.break_target = 0;
    f.return_hook = 0;
    // Word by word: GCC makes a loop over them a call of memset.
    static_assert(std::size(call_frame{}.hit_words) == 7);
    f.hit_words[0] = f.hit_words[1] = f.hit_words[2] = f.hit_words[3] = 0;
    f.hit_words[4] = f.hit_words[5] = f.hit_words[6] = 0;
    f.marks_kind = call_frame::marks_state::unset;
    f.marks = nullptr;
    f.wait_deadline = 0;
    f.wait_frame_count = 0;
    f.backlog_cursor = 0;
}
// A frame pushed above below: it starts at below's stack top with below's ip and line.
inline void call_frame_init(call_frame& f, const call_frame& below) { call_frame_start(f, below.ip, below.sp, below.line); }

// Pushes a zeroed frame on t holding the ip, sp and line of the frame below, base = sp; it becomes
// the current frame when t is current. A push beyond 256 frames shows the fatal box "スタックオー
// バーフロー : ネストが深すぎます" and ends the program with exit code -1, whatever the answer.
void call_frame_push(thread* t);
// Calls a script function from native code on the current thread; its argc arguments are already
// pushed (the last first). The call runs when the thread next runs; its result is then left on the
// caller's stack as after a script call.
void call_script_function(uint32_t function_hash, int32_t argc);

// Flags the children of a missing or ending parent as ending (running ones get state 1 and lose their
// parent). 1 when any thread is not running afterwards, else 0.
int thread_reap_orphans();
// Thread housekeeping of a pass: frees dead threads, unwinds ending ones through their return hooks,
// restarts ended ones that have a restart address and frees the rest, and asks every other thread to
// end once the main thread has gone or is ending.
void thread_housekeeping();
// How long the main loop may sleep at script time now, in ms: 0 when some thread does not wait; else
// the time to the nearest deadline, 0 or 1.
int thread_idle_delay(int32_t now);

// --- The thread built-ins' semantics, for the system built-ins to call. Each reads its arguments in
// the calling convention (argument 1 on top) and leaves the stack to the dispatcher.

// thread_create / thread_create_child (function hash, arguments ...): a new thread with a new id runs
// the function with the remaining argc - 1 arguments; the child's parent is the current thread.
// Returns the new id (0 when no thread could be made).
int32_t thread_create_call(int argc, bool child);
// thread_end ([thread id]): without an argument the current thread. Thread 0 is refused with a
// report; a running thread is asked to end; a current thread already ending dies. A current thread's
// turn ends (stop code 4). Returns 0.
int32_t thread_end_call(int argc);
// thread_exists (thread id): 1 or 0.
int32_t thread_exists_call(int32_t id);
// thread_set_restart (function hash): the current thread's restart address. Returns 0.
int32_t thread_set_restart_call(uint32_t function_hash);
// Every running thread is asked to end; stop code 4 ends the current thread's turn.
void stop_all_threads();

// The per-thread state of later subsystems, freed by them when a thread is cleared (the shape:
// core/hook_table.h).
struct thread_extension_hook_table {
    // The thread's text-style stack (text). Fallback: nothing.
    void (*free_text_styles)(thread* t);
    // The thread's hit areas (input). Fallback: nothing.
    void (*free_hit_areas)(thread* t);
};
inline constexpr thread_extension_hook_table thread_extension_hooks_fallbacks = {
    .free_text_styles = hook_nothing<void, thread*>,
    .free_hit_areas = hook_nothing<void, thread*>,
};
inline constexpr std::array thread_extension_hooks_members = {"free_text_styles", "free_hit_areas"};
static_assert(hook_members_match<thread_extension_hook_table>(thread_extension_hooks_members));
extern thread_extension_hook_table thread_extension_hooks;
void thread_extension_hooks_reset();

// Test hooks: forget the thread-id counter (the next allocation seeds it again), or put it at a value.
void thread_ids_reset();
void thread_ids_set(uint32_t counter, bool wrapped);
