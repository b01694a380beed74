// The windows table, the message queue and the timers: common to both backends.
#include "platform/os_window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os_backend.h"
#include "platform/os_drop.h"
#include "platform/os_process.h"

namespace {

// Everything kept about one window. The state is the copy handed to the backend on each update;
// paint_pending is a flag, so several invalidations before the next paint give one OS_MSG_PAINT.
struct window_record {
    os_window_state state;
    os_window_proc proc;
    bool paint_pending;
};

// Keyed by window and id together. next_due is an absolute time on the backend's 32-bit
// millisecond clock, which wraps.
struct timer_record {
    os_window window;
    uint32_t id;
    uint32_t interval;
    uint32_t next_due;
};

const os_backend* backend = nullptr;
std::thread::id main_thread;
uint32_t next_window_id = 1;
// Used without a lock, like timers, so both stay with the main thread; only the queue has a mutex.
std::map<os_window, window_record> windows;
std::vector<timer_record> timers;

// Posted messages may come from any thread.
std::mutex queue_lock;
std::deque<os_message> queue;

// The pointer stays valid while other windows come and go, since map nodes do not move, but not
// past the erasure of this window.
window_record* find_window(os_window w) {
    auto it = windows.find(w);
    return it == windows.end() ? nullptr : &it->second;
}

}  // namespace

// Defined in os_dialogs.cpp: shows boxes that other threads handed to the main thread.
void os_dialogs_serve_pending();

// The calling thread becomes the main thread. Records are dropped without window_close or
// OS_MSG_DESTROY, and next_window_id runs on, so an id from before does not match a new window.
void os_backend_install(const os_backend* b) {
    backend = b;
    os_workers_install(nullptr);
    main_thread = std::this_thread::get_id();
    windows.clear();
    timers.clear();
    os_drop_clear();
    std::lock_guard guard(queue_lock);
    queue.clear();
}

const os_backend* os_backend_active() { return backend; }

bool os_is_main_thread() { return std::this_thread::get_id() == main_thread; }

os_window os_window_create(const char* title, os_rect rect, uint32_t style, os_window_proc proc) {
    os_window id = next_window_id++;
    window_record rec{{title ? title : "", rect, style, (style & OS_WINDOW_HIDDEN) == 0, false}, proc, true};
    // On failure nothing has entered the table; only the id is used up.
    if (!backend->window_open(id, rec.state)) return 0;
    windows.emplace(id, rec);
    // Sent after the record is stored, so the procedure can already use the window functions on
    // its own id.
    os_send_message(id, OS_MSG_CREATE, 0, 0);
    return id;
}

void os_window_destroy(os_window window) {
    if (!find_window(window)) return;
    // The record, native window and timers still exist here, so the handler can query them.
    // Messages still queued for the window are dropped later, when dispatch finds no record.
    os_send_message(window, OS_MSG_DESTROY, 0, 0);
    backend->window_close(window);
    windows.erase(window);
    std::erase_if(timers, [&](const timer_record& t) { return t.window == window; });
}

bool os_window_exists(os_window window) { return find_window(window) != nullptr; }

// Ids count upwards and the map is sorted by id, so the first entry is the oldest window.
os_window os_window_first() { return windows.empty() ? 0 : windows.begin()->first; }

void os_window_set_title(os_window window, const char* title) {
    window_record* w = find_window(window);
    if (!w) return;
    w->state.title = title ? title : "";
    backend->window_update(window, w->state, OS_UPDATE_TITLE);
}

std::string os_window_title(os_window window) {
    window_record* w = find_window(window);
    return w ? w->state.title : std::string();
}

os_rect os_window_rect(os_window window) {
    window_record* w = find_window(window);
    return w ? w->state.rect : os_rect{0, 0, 0, 0};
}

void os_window_client_size(os_window window, int* width, int* height) {
    *width = *height = 0;
    if (window_record* w = find_window(window)) backend->window_client_size(window, w->state, width, height);
}

void os_window_move(os_window window, os_rect rect) {
    window_record* w = find_window(window);
    if (!w) return;
    w->state.rect = rect;
    backend->window_update(window, w->state, OS_UPDATE_RECT);
}

void os_window_show(os_window window, bool visible) {
    window_record* w = find_window(window);
    if (!w || w->state.visible == visible) return;
    w->state.visible = visible;
    backend->window_update(window, w->state, OS_UPDATE_VISIBLE);
}

bool os_window_is_minimised(os_window window) {
    window_record* w = find_window(window);
    if (!w) return false;
    int cw, ch;
    // Called for its side effect: the backend may refresh state.minimised here. The size itself is
    // discarded.
    backend->window_client_size(window, w->state, &cw, &ch);
    return w->state.minimised;
}

void os_window_to_front(os_window window) {
    if (find_window(window)) backend->window_to_front(window);
}

void os_window_invalidate(os_window window) {
    if (window_record* w = find_window(window)) w->paint_pending = true;
}

intptr_t os_send_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    window_record* w = find_window(window);
    if (!w || !w->proc) return 0;
    // The record is not touched after the call, because the procedure may destroy its own window.
    return w->proc(window, id, wparam, lparam);
}

bool os_post_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    // The windows table belongs to the main thread; other threads may post only to windows that
    // exist, which the receiving side checks again at dispatch.
    if (window != 0 && os_is_main_thread() && !find_window(window)) return false;
    uint32_t now = backend ? backend->time_ms() : 0;
    std::lock_guard guard(queue_lock);
    queue.push_back({window, id, wparam, lparam, now});
    return true;
}

void os_post_quit(int code) { os_post_message(0, OS_MSG_QUIT, uintptr_t(intptr_t(code)), 0); }

bool os_peek_message(os_message* out) {
    os_dialogs_serve_pending();
    if (backend->collect_events) backend->collect_events();
    // An exit signal closes the main window, as its close box does.
    if (os_exit_request_take()) {
        if (windows.empty())
            os_post_quit(0);
        else
            os_post_message(windows.begin()->first, OS_MSG_CLOSE, 0, 0);
    }
    {
        // Taken only after the posts above, since os_post_message locks the same non-recursive
        // mutex.
        std::lock_guard guard(queue_lock);
        if (!queue.empty()) {
            *out = queue.front();
            queue.pop_front();
            return true;
        }
    }
    uint32_t now = backend->time_ms();
    for (timer_record& t : timers) {
        // The signed difference survives clock wrap: due at 0xFFFFFFF0 and now 0x10 gives 32, so
        // the timer is due.
        if (int32_t(now - t.next_due) >= 0) {
            // Counted from now, so missed periods are not made up: interval 100, due 1000, seen at
            // 1350 gives one message and the next at 1450.
            t.next_due = now + t.interval;
            *out = {t.window, OS_MSG_TIMER, t.id, 0, now};
            return true;
        }
    }
    for (auto& [id, w] : windows) {
        // A hidden window keeps its request until it is shown. Clearing the flag before returning
        // lets an invalidation made during painting ask for another paint.
        if (w.paint_pending && w.state.visible) {
            w.paint_pending = false;
            *out = {id, OS_MSG_PAINT, 0, 0, now};
            return true;
        }
    }
    return false;
}

intptr_t os_dispatch_message(const os_message& msg) {
    // Thread messages such as OS_MSG_QUIT have no procedure; the caller's loop must act on them
    // itself.
    if (msg.window == 0) return 0;
    return os_send_message(msg.window, msg.id, msg.wparam, msg.lparam);
}

intptr_t os_default_window_proc(os_window window, uint32_t id, uintptr_t, intptr_t) {
    if (id == OS_MSG_CLOSE) os_window_destroy(window);
    return 0;
}

void os_set_timer(os_window window, uint32_t id, uint32_t ms) {
    // Setting an existing timer replaces it and restarts its interval.
    os_kill_timer(window, id);
    // An interval of 0 would be due at every peek and keep paints from being reached.
    if (ms == 0) ms = 1;
    timers.push_back({window, id, ms, backend->time_ms() + ms});
}

void os_kill_timer(os_window window, uint32_t id) {
    std::erase_if(timers, [&](const timer_record& t) { return t.window == window && t.id == id; });
}
