/*
 * Turns a text and a box_style into a modal box. The public functions differ in how they get the
 * text and which style they pick; show_box then cuts the text, runs the callback, raises the main
 * window, fills the clipboard and opens the box, in that order. The question forms turn the answer
 * into 1 or 0, and the fatal forms pass it to fatal_answer, which may end the program.
 */
#include "core/diag/message_box.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/diag/format_text.h"
#include "core/diag/clipboard_text.h"
#include "core/diag/main_window.h"
#include "platform/os_dialogs.h"
#include "platform/os_init.h"
#include "platform/os_process.h"
#include "platform/sjis.h"

namespace {

constexpr std::size_t max_box_text = 1023;

struct box_style {
    os_box_buttons buttons;
    os_box_icon icon;
    bool topmost;
    bool before_dialog;  // the before-dialog callback runs first
    bool to_clipboard;   // the text goes to the clipboard first
};

// The three flags follow the field order topmost, before_dialog, to_clipboard: a warning is copied
// to the clipboard but does not run the callback.
constexpr box_style plain_style{os_box_buttons::ok, os_box_icon::none, true, false, false};
constexpr box_style question_style{os_box_buttons::yesno, os_box_icon::question, false, false, false};
constexpr box_style error_style{os_box_buttons::ok, os_box_icon::error, true, true, true};
constexpr box_style warning_style{os_box_buttons::ok, os_box_icon::warning, true, false, true};
constexpr box_style fatal_style{os_box_buttons::retrycancel, os_box_icon::error, true, true, true};


os_box_answer show_box(const box_style& style, std::string_view whole) {
    // Cutting comes first, so the clipboard and the box get the same text; the _text forms are cut
    // here too.
    std::string text(sjis_cut(whole, max_box_text));
    // This stands outside the thread check below, so the callback runs on whichever thread asked
    // for the box.
    if (style.before_dialog) before_dialog_hook();
    // The window and the clipboard belong to the main thread; a box asked for by another thread
    // (the streaming thread) is shown by the main thread without them.
    if (os_is_main_thread()) {
        os_window_to_front(main_window());
        // A text of 1023 bytes is still appended to a clipboard text of up to 3072 bytes, because
        // clipboard_add_text joins the two while their sum is below 4096.
        if (style.to_clipboard) clipboard_add_text(text.c_str());
    }
    return os_message_box(main_window(), text.c_str(), main_window_title().c_str(), style.buttons, style.icon,
                          style.topmost);
}

void fatal_answer(os_box_answer answer) {
    // Any answer but retry ends the program, not just cancel.
    if (answer == os_box_answer::retry) return;
    // The clean-up has to come before os_exit, which ends the program.
    message_box_hooks.before_exit();
    os_exit(-1);
}

}  // namespace

// Starting from the fallbacks lets the callbacks be called without a null check before a subsystem
// has set its own.
message_box_hook_table message_box_hooks = message_box_hooks_fallbacks;

void message_box_hooks_reset() { message_box_hooks = message_box_hooks_fallbacks; }

void before_dialog_hook() { message_box_hooks.before_dialog(); }

void message_box(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_text_v(format, args);
    va_end(args);
    show_box(plain_style, text);
}
// A null text shows an empty box; building a string_view from a null pointer would be undefined.
void message_box_text(const char* text) { show_box(plain_style, text ? text : ""); }

int ask_yes_no(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_text_v(format, args);
    va_end(args);
    return show_box(question_style, text) == os_box_answer::yes ? 1 : 0;
}
int ask_yes_no_text(const char* text) {
    return show_box(question_style, text ? text : "") == os_box_answer::yes ? 1 : 0;
}

void error_box(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_text_v(format, args);
    va_end(args);
    show_box(error_style, text);
}
void error_box_text(const char* text) { show_box(error_style, text ? text : ""); }

void warning_box(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_text_v(format, args);
    va_end(args);
    show_box(warning_style, text);
}
void warning_box_text(const char* text) { show_box(warning_style, text ? text : ""); }

void fatal_error_box(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_text_v(format, args);
    va_end(args);
    fatal_answer(show_box(fatal_style, text));
}
void fatal_error_box_text(const char* text) { fatal_answer(show_box(fatal_style, text ? text : "")); }
