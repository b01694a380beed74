// Message boxes.
//
// A box belongs to its owner window (0: none) and is modal. A box asked for off the main thread is
// handed to the main thread, which shows it the next time it takes messages; the asking thread waits.
// Never call with a lock held that the main thread may need.
#pragma once
#include <optional>
#include <string>

#include "platform/os_window.h"

enum class os_box_buttons { ok, okcancel, yesno, yesnocancel, retrycancel };
enum class os_box_icon { none, error, warning, question, information };
enum class os_box_answer { ok, cancel, yes, no, retry };

// Texts are Shift-JIS. Returns the button pressed.
os_box_answer os_message_box(os_window owner, const char* text, const char* caption, os_box_buttons buttons,
                             os_box_icon icon, bool topmost);

// The answer a box takes when nobody answers it: cancel where there is a cancel button, no for a yes/no
// box, ok for an ok box. The headless backend answers with it once its queue is used up.
os_box_answer os_box_default_answer(os_box_buttons buttons);

const char* os_box_buttons_name(os_box_buttons buttons);  // "ok", "okcancel", ...
const char* os_box_answer_name(os_box_answer answer);     // "ok", "cancel", "yes", "no", "retry"

// The modeless start-up notice: a small box with a caption and one line of text (Shift-JIS) shown over
// the owner window (0: the main window) while start-up does long work. It takes no input and stays
// until closed; showing another replaces it. The sdl backend draws it inside the main window, or in
// a small window of its own while none exists; the headless backend only keeps it, for
// os_notice_shown.
void os_notice_show(os_window owner, const char* caption, const char* text);
void os_notice_close();
struct os_notice {
    os_window owner;
    std::string caption, text;  // Shift-JIS
};
// The notice shown now, if any.
std::optional<os_notice> os_notice_shown();
