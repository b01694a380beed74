// Message boxes: the hand-over of boxes asked for off the main thread.
#include "platform/os_dialogs.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "platform/os_backend.h"
#include "platform/os_init.h"
#include "platform/os_input.h"

namespace {

// Requests from other threads wait in a first-in, first-out queue of pointers, and the thread that
// calls os_dialogs_serve_pending shows them one at a time. Each asker sleeps on a shared condition
// variable until its own request is marked done, then returns the answer stored in it. On the main
// thread os_message_box skips the queue and shows the box directly. The start-up notice is
// separate state, kept here only as a record to be read back.
struct box_request {
    os_window owner;
    std::string text, caption;
    os_box_buttons buttons;
    os_box_icon icon;
    bool topmost;
    os_box_answer answer;
    bool done;
};

std::mutex pending_lock;
std::condition_variable pending_done;
std::deque<box_request*> pending;

std::optional<os_notice> notice;

// A box never finds the pointer captured or clipped by the game: it is set free first (main thread).
os_box_answer show_box(os_window owner, const char* text, const char* caption, os_box_buttons buttons, os_box_icon icon,
                       bool topmost) {
    os_mouse_capture(false);
    os_mouse_clip(nullptr);
    return os_backend_active()->message_box(owner, text, caption, buttons, icon, topmost);
}

}  // namespace

void os_dialogs_serve_pending() {
    // Looks at the queue again after each box, so a request queued while one was up is served in
    // the same call.
    for (;;) {
        box_request* r;
        {
            std::lock_guard guard(pending_lock);
            if (pending.empty()) return;
            r = pending.front();
            pending.pop_front();
        }
        // No lock is held while the box is up.
        os_box_answer a = show_box(r->owner, r->text.c_str(), r->caption.c_str(), r->buttons, r->icon, r->topmost);
        // The answer and the done flag change under the lock the asker's wait tests them with, so
        // the wake-up cannot be missed. Once this guard is released the asker may return and its
        // request is gone, so r must not be touched after that.
        std::lock_guard guard(pending_lock);
        r->answer = a;
        r->done = true;
        // Several askers may share this condition, and waking just one could pick a thread whose
        // request is still waiting.
        pending_done.notify_all();
    }
}

os_box_answer os_message_box(os_window owner, const char* text, const char* caption, os_box_buttons buttons,
                             os_box_icon icon, bool topmost) {
    // The request copies both texts into std::string, which must not be built from a null pointer.
    if (!text) text = "";
    if (!caption) caption = "";
    if (os_is_main_thread()) return show_box(owner, text, caption, buttons, icon, topmost);
    box_request r{owner, text, caption, buttons, icon, topmost, os_box_default_answer(buttons), false};
    std::unique_lock guard(pending_lock);
    // The queue holds a pointer into this stack frame, which stays valid because the function
    // cannot return before done is set.
    pending.push_back(&r);
    pending_done.wait(guard, [&] { return r.done; });
    return r.answer;
}

os_box_answer os_box_default_answer(os_box_buttons buttons) {
    switch (buttons) {
        case os_box_buttons::ok: return os_box_answer::ok;
        case os_box_buttons::yesno: return os_box_answer::no;
        case os_box_buttons::okcancel:
        case os_box_buttons::yesnocancel:
        case os_box_buttons::retrycancel: return os_box_answer::cancel;
    }
    // Reached only by a value outside the enumerators.
    return os_box_answer::cancel;
}

const char* os_box_buttons_name(os_box_buttons buttons) {
    switch (buttons) {
        case os_box_buttons::ok: return "ok";
        case os_box_buttons::okcancel: return "okcancel";
        case os_box_buttons::yesno: return "yesno";
        case os_box_buttons::yesnocancel: return "yesnocancel";
        case os_box_buttons::retrycancel: return "retrycancel";
    }
    return "ok";
}

const char* os_box_answer_name(os_box_answer answer) {
    switch (answer) {
        case os_box_answer::ok: return "ok";
        case os_box_answer::cancel: return "cancel";
        case os_box_answer::yes: return "yes";
        case os_box_answer::no: return "no";
        case os_box_answer::retry: return "retry";
    }
    return "ok";
}

void os_notice_show(os_window owner, const char* caption, const char* text) {
    notice = os_notice{owner, caption ? caption : "", text ? text : ""};
}

void os_notice_close() { notice.reset(); }

std::optional<os_notice> os_notice_shown() { return notice; }
