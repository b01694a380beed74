#include "core/diag/main_window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "platform/os_init.h"
#include "platform/os_process.h"
#include "platform/sjis.h"

namespace {

constexpr std::size_t max_title_bytes = 259;

std::atomic<os_window> main_window_handle{0};

// The title the main thread read last, for boxes raised by other threads.
std::mutex title_lock;
std::string last_title;

// Used slots first, in the order they were added; the rest are empty. version changes with every
// add and remove, so a dispatch in progress notices that the slots moved.
struct handler_chain {
    std::array<msg_handler, msg_handler_slots> slots{};
    int used = 0;
    uint32_t version = 0;
    intptr_t result = 0;
};

handler_chain message_handler_chain;

int slot_of(msg_handler handler) {
    auto& c = message_handler_chain;
    auto it = std::find(c.slots.begin(), c.slots.begin() + c.used, handler);
    return it == c.slots.begin() + c.used ? -1 : int(it - c.slots.begin());
}

}  // namespace

void main_window_set(os_window window) {
    main_window_handle = window;
    main_window_title();
}

os_window main_window() { return main_window_handle; }

std::string main_window_title() {
    std::lock_guard guard(title_lock);
    if (os_is_main_thread()) last_title = std::string(sjis_cut(os_window_title(main_window_handle), max_title_bytes));
    return last_title;
}

int msg_handler_add(msg_handler handler) {
    auto& c = message_handler_chain;
    if (!handler || c.used == msg_handler_slots || slot_of(handler) >= 0) return 1;
    c.slots[std::size_t(c.used++)] = handler;
    ++c.version;
    return 0;
}

int msg_handler_remove(msg_handler handler) {
    auto& c = message_handler_chain;
    int i = slot_of(handler);
    if (i < 0) return 1;
    std::copy(c.slots.begin() + i + 1, c.slots.begin() + c.used, c.slots.begin() + i);
    c.slots[std::size_t(--c.used)] = nullptr;
    ++c.version;
    return 0;
}

int msg_handler_slot(msg_handler handler) { return slot_of(handler); }

void msg_handler_result(intptr_t value) { message_handler_chain.result = value; }

intptr_t main_window_proc(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    auto& c = message_handler_chain;
    // A handler may send a message to the window itself; the outer message's result word is kept.
    intptr_t outer_result = c.result;
    c.result = 0;
    if (msg == OS_MSG_DESTROY) {
        os_post_quit(0);
        c.result = outer_result;
        return 1;
    }

    bool handled = false;
    intptr_t kept = 0;
    // The handlers already called for this message, looked at only after the chain has changed.
    std::array<msg_handler, msg_handler_slots> called;
    std::size_t called_count = 0;
    auto was_called = [&](msg_handler h) {
        return std::find(called.begin(), called.begin() + called_count, h) != called.begin() + called_count;
    };
    uint32_t version = c.version;
    int i = 0;
    while (i < c.used && called_count < called.size()) {
        msg_handler h = c.slots[std::size_t(i)];
        called[called_count++] = h;
        c.result = 0;
        if (h(window, msg, wparam, lparam) != 0) {
            handled = true;
            kept = c.result;
        }
        if (c.version == version) {
            ++i;
            continue;
        }
        // The chain changed under us: go on with the first handler in slot order not yet called.
        version = c.version;
        i = 0;
        while (i < c.used && was_called(c.slots[std::size_t(i)])) ++i;
    }
    c.result = outer_result;
    if (handled) return kept;
    return os_default_window_proc(window, msg, wparam, lparam);
}

int pump_messages() {
    int count = 0;
    os_message m;
    while (os_peek_message(&m)) {
        if (m.id == OS_MSG_QUIT) os_exit(int(intptr_t(m.wparam)));
        os_dispatch_message(m);
        ++count;
    }
    return count;
}
