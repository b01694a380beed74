// The sdl backend in a real window (run under xvfb-run): a window with a Japanese title, SDL events
// injected with SDL_PushEvent and checked as the messages they become, the clipboard round trip, and
// the window's updates. Prints each failed check and exits 1 when there was one.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/os_backend.h"
#include "platform/os_clipboard.h"
#include "platform/os_clock.h"
#include "platform/os_drop.h"
#include "platform/os_keys.h"
#include "platform/os_menu.h"
#include "platform/os_system.h"
#include "platform/os_window.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_internal.h"
#include "tests/support/pump.h"

namespace {

// One message as record_proc received it. The window is left out, so messages of different windows
// cannot be told apart here.
struct seen_message {
    uint32_t id;
    uintptr_t wparam;
    intptr_t lparam;
    // Compares id and both parameters; the vector comparison in expect_messages depends on it.
    bool operator==(const seen_message&) const = default;
};

// Filled by record_proc for every window created with it, in order of arrival. It grows until
// someone clears it, so a check sees everything since the last clear.
std::vector<seen_message> seen;
int failures = 0;

// Counts a failure and carries on, so one run reports all the failed checks; main turns the count
// into the exit code.
void check(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
}

// u8 literals have type char8_t in C++20 and do not convert to const char*. They stay UTF-8, which
// is what SDL uses, while the plain literals here are Shift-JIS at run time.
const char* utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Records before passing the message on, so messages sent from inside the default handling land
// after the one that caused them.
intptr_t record_proc(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    seen.push_back({id, wparam, lparam});
    if (id == OS_MSG_CLOSE) return 0;  // stays open for the next checks
    return os_default_window_proc(window, id, wparam, lparam);
}

bool has(uint32_t id) {
    for (const seen_message& m : seen)
        if (m.id == id) return true;
    return false;
}

// The messages seen whose ids occur in the expected list, in order.
std::vector<seen_message> seen_among(const std::vector<seen_message>& expected) {
    std::vector<seen_message> out;
    for (const seen_message& m : seen) {
        for (const seen_message& e : expected) {
            // Only the id is compared: a message with wrong parameters stays in the result and
            // shows up as a mismatch, while unrelated messages are dropped.
            if (e.id == m.id) {
                out.push_back(m);
                // An id may be expected several times, as the three CHAR entries of the text
                // check; without the break each CHAR seen would be added three times.
                break;
            }
        }
    }
    return out;
}

std::string describe(const std::vector<seen_message>& list) {
    std::string s;
    for (const seen_message& m : list) {
        char buf[64];
        // The longest entry with 64-bit values takes 51 characters and the terminator, so 64 bytes
        // are enough.
        std::snprintf(buf, sizeof buf, " {0x%x 0x%lx 0x%lx}", m.id, (unsigned long)m.wparam, (unsigned long)m.lparam);
        s += buf;
    }
    return s.empty() ? " (none)" : s;
}

// Pushes the events, then pumps until the expected messages have arrived (at most a second).
void expect_messages(const char* name, const std::function<void()>& push, const std::vector<seen_message>& expected) {
    // Cleared before the push, so that messages recorded by an earlier check cannot satisfy this
    // one.
    seen.clear();
    push();
    // The deadline is tested through the signed difference, which survives a wrap of the 32-bit
    // clock: at 0xFFFFFF00 the end is 0x2E8, and the difference is still -1000.
    uint32_t end = os_time_ms() + 1000;
    while (seen_among(expected).size() < expected.size() && int32_t(os_time_ms() - end) < 0) pump_for(10);
    // The wait ends on the number of messages, not on their content, so a wrong parameter fails at
    // once instead of using up the second. Order counts in the comparison, and so does a surplus
    // message that came in the same pump.
    std::vector<seen_message> got = seen_among(expected);
    check(got == expected, std::string(name) + ": expected" + describe(expected) + ", got" + describe(got));
}

// Set in main once the window exists, and needed by the push functions that address a window.
// Until then it is 0, which names no SDL window.
Uint32 sdl_id = 0;

// SDL_PushEvent only queues the event and leaves SDL's own keyboard state alone, so every call
// states the modifiers that count as held.
void push_key(SDL_Scancode sc, bool down, Uint16 mod, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = sdl_id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// clicks is SDL's running count of quick presses in a row: 1 for a single click, 2 for a double
// click.
void push_button(Uint8 button, bool down, Uint8 clicks, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = sdl_id;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// The meaning of data1 and data2 depends on the event: width and height for SIZE_CHANGED, x and y
// for MOVED.
void push_window_event(Uint8 event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = sdl_id;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}

void push_drop(Uint32 type, const char* file) {
    SDL_Event e{};
    e.type = type;
    e.drop.windowID = sdl_id;
    // The receiver of a drop event owns the file name and releases it with SDL_free, so it gets a
    // heap copy and never the literal. The begin and complete events carry no name.
    e.drop.file = file ? SDL_strdup(file) : nullptr;
    SDL_PushEvent(&e);
}

// For events without a window id, such as SDL_QUIT and SDL_CLIPBOARDUPDATE.
void push_type(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

// Expected lparam of a key message: the repeat count 1 in the low bits, bit 29 for Alt held, bit
// 30 for a key that was already down, bit 31 for a release. The unsigned parameter keeps bit 31
// from being sign-extended into a 64-bit intptr_t.
constexpr intptr_t key_lp(uint32_t bits) { return intptr_t(bits); }

// Needs sdl_id set and the window open. The checks run in a fixed order, since the mouse checks
// carry the held buttons over from one to the next.
void check_injected_events() {
    expect_messages("A down", [] { push_key(SDL_SCANCODE_A, true, KMOD_NUM); }, {{OS_MSG_KEYDOWN, OS_VK_A, key_lp(1)}});
    expect_messages("A repeat", [] { push_key(SDL_SCANCODE_A, true, KMOD_NUM, true); },
                    {{OS_MSG_KEYDOWN, OS_VK_A, key_lp(1 | 1u << 30)}});
    // A release always counts as previously down, so bits 30 and 31 are both set: 0xC0000001.
    expect_messages("A up", [] { push_key(SDL_SCANCODE_A, false, KMOD_NUM); },
                    {{OS_MSG_KEYUP, OS_VK_A, key_lp(1 | 1u << 30 | 1u << 31)}});
    expect_messages("digit 0", [] { push_key(SDL_SCANCODE_0, true, 0); }, {{OS_MSG_KEYDOWN, OS_VK_0, key_lp(1)}});
    expect_messages("F4", [] { push_key(SDL_SCANCODE_F4, true, 0); }, {{OS_MSG_KEYDOWN, 115, key_lp(1)}});
    // F10 comes as a system key without Alt, so bit 29 stays clear, unlike in the two Alt checks
    // below.
    expect_messages("F10 is a system key", [] { push_key(SDL_SCANCODE_F10, true, 0); },
                    {{OS_MSG_SYSKEYDOWN, OS_VK_F10, key_lp(1)}});
    expect_messages("Alt itself", [] { push_key(SDL_SCANCODE_LALT, true, KMOD_LALT); },
                    {{OS_MSG_SYSKEYDOWN, OS_VK_MENU, key_lp(1 | 1u << 29)}});
    expect_messages("Alt+Enter", [] { push_key(SDL_SCANCODE_RETURN, true, KMOD_LALT); },
                    {{OS_MSG_SYSKEYDOWN, OS_VK_RETURN, key_lp(1 | 1u << 29)}});
    // No text event is pushed here, so the CHAR with 0x0D has to come from the key press itself,
    // after its KEYDOWN.
    expect_messages("Enter with its character", [] { push_key(SDL_SCANCODE_RETURN, true, 0); },
                    {{OS_MSG_KEYDOWN, OS_VK_RETURN, key_lp(1)}, {OS_MSG_CHAR, 0x0D, 1}});
    expect_messages("right Shift", [] { push_key(SDL_SCANCODE_RSHIFT, true, KMOD_RSHIFT); },
                    {{OS_MSG_KEYDOWN, OS_VK_SHIFT, key_lp(1)}});
    expect_messages("keypad 8 with Num Lock", [] { push_key(SDL_SCANCODE_KP_8, true, KMOD_NUM); },
                    {{OS_MSG_KEYDOWN, OS_VK_NUMPAD8, key_lp(1)}});
    expect_messages("keypad 8 without Num Lock", [] { push_key(SDL_SCANCODE_KP_8, true, 0); },
                    {{OS_MSG_KEYDOWN, OS_VK_UP, key_lp(1)}});
    expect_messages("Yen key", [] { push_key(SDL_SCANCODE_INTERNATIONAL3, true, 0); },
                    {{OS_MSG_KEYDOWN, OS_VK_OEM_5, key_lp(1)}});

    expect_messages("text as Shift-JIS bytes",
                    [] {
                        SDL_Event e{};
                        e.type = SDL_TEXTINPUT;
                        e.text.windowID = sdl_id;
                        // Three bytes for the kana, one for the letter and the terminator fit
                        // SDL's fixed text array. The kana is 0x82 0xA0 in Shift-JIS and arrives
                        // as two CHAR messages, lead byte first.
                        std::strcpy(e.text.text, utf8(u8"あa"));
                        SDL_PushEvent(&e);
                    },
                    {{OS_MSG_CHAR, 0x82, 1}, {OS_MSG_CHAR, 0xA0, 1}, {OS_MSG_CHAR, 'a', 1}});

    expect_messages("mouse motion",
                    [] {
                        SDL_Event e{};
                        e.type = SDL_MOUSEMOTION;
                        e.motion.windowID = sdl_id;
                        e.motion.x = 5;
                        e.motion.y = 6;
                        SDL_PushEvent(&e);
                    },
                    {{OS_MSG_MOUSEMOVE, 0, os_make_point(5, 6)}});
    expect_messages("left click, double click",
                    [] {
                        push_button(SDL_BUTTON_LEFT, true, 1, 10, 20);
                        push_button(SDL_BUTTON_LEFT, false, 1, 10, 20);
                        push_button(SDL_BUTTON_LEFT, true, 2, 11, 21);
                        push_button(SDL_BUTTON_LEFT, false, 2, 11, 21);
                        // A third quick press is an ordinary LBUTTONDOWN again, not a second
                        // double click. It has no release here: the next check starts with the
                        // left button held.
                        push_button(SDL_BUTTON_LEFT, true, 3, 11, 21);
                    },
                    {{OS_MSG_LBUTTONDOWN, OS_MK_LBUTTON, os_make_point(10, 20)},
                     {OS_MSG_LBUTTONUP, 0, os_make_point(10, 20)},
                     {OS_MSG_LBUTTONDBLCLK, OS_MK_LBUTTON, os_make_point(11, 21)},
                     {OS_MSG_LBUTTONUP, 0, os_make_point(11, 21)},
                     {OS_MSG_LBUTTONDOWN, OS_MK_LBUTTON, os_make_point(11, 21)}});
    // The pushed events hold no button mask, so the expected one follows from earlier presses and
    // releases. A press includes its own button and a release no longer does: the right release
    // leaves left and middle, and the last left release leaves 0.
    expect_messages("right and middle buttons while left is held",
                    [] {
                        push_button(SDL_BUTTON_RIGHT, true, 1, 3, 4);
                        push_button(SDL_BUTTON_MIDDLE, true, 1, 3, 4);
                        push_button(SDL_BUTTON_RIGHT, false, 1, 3, 4);
                        push_button(SDL_BUTTON_MIDDLE, false, 1, 3, 4);
                        push_button(SDL_BUTTON_LEFT, false, 1, 3, 4);
                    },
                    {{OS_MSG_RBUTTONDOWN, OS_MK_LBUTTON | OS_MK_RBUTTON, os_make_point(3, 4)},
                     {OS_MSG_MBUTTONDOWN, OS_MK_LBUTTON | OS_MK_RBUTTON | OS_MK_MBUTTON, os_make_point(3, 4)},
                     {OS_MSG_RBUTTONUP, OS_MK_LBUTTON | OS_MK_MBUTTON, os_make_point(3, 4)},
                     {OS_MSG_MBUTTONUP, OS_MK_LBUTTON, os_make_point(3, 4)},
                     {OS_MSG_LBUTTONUP, 0, os_make_point(3, 4)}});
    expect_messages("wheel",
                    [] {
                        // One wheel step is 120, placed in the high word of wparam. Two steps back
                        // are -240, which as uint16_t is 0xFF10 and gives 0xFF100000; without that
                        // cast the sign would spread over the upper bits.
                        for (int y : {1, -2}) {
                            SDL_Event e{};
                            e.type = SDL_MOUSEWHEEL;
                            e.wheel.windowID = sdl_id;
                            e.wheel.y = y;
                            e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
                            e.wheel.mouseX = 7;
                            e.wheel.mouseY = 8;
                            SDL_PushEvent(&e);
                        }
                    },
                    {{OS_MSG_MOUSEWHEEL, uintptr_t(120) << 16, os_make_point(7, 8)},
                     {OS_MSG_MOUSEWHEEL, uintptr_t(uint16_t(-240)) << 16, os_make_point(7, 8)}});

    expect_messages("close request", [] { push_window_event(SDL_WINDOWEVENT_CLOSE); }, {{OS_MSG_CLOSE, 0, 0}});
    // SDL_QUIT names no window and must still reach this one as a close request that the window
    // procedure can refuse.
    expect_messages("quit", [] { push_type(SDL_QUIT); }, {{OS_MSG_CLOSE, 0, 0}});
    // The expected size is the one in the event; the real window still has its 640x480.
    expect_messages("size", [] { push_window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600); },
                    {{OS_MSG_SIZE, 0, os_make_point(800, 600)}});
    expect_messages("move", [] { push_window_event(SDL_WINDOWEVENT_MOVED, -5, 30); },
                    {{OS_MSG_MOVE, 0, os_make_point(-5, 30)}});
    expect_messages("minimised", [] { push_window_event(SDL_WINDOWEVENT_MINIMIZED); }, {{OS_MSG_SIZE, 1, 0}});
    expect_messages(
        "focus",
        [] {
            // Both events are pushed together, so the check also covers their order: on loss
            // ACTIVATE 0 comes before KILLFOCUS, on gain ACTIVATE 1 before SETFOCUS.
            push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
            push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
        },
        {{OS_MSG_ACTIVATE, 0, 0}, {OS_MSG_KILLFOCUS, 0, 0}, {OS_MSG_ACTIVATE, 1, 0}, {OS_MSG_SETFOCUS, 0, 0}});
    expect_messages("mouse leave", [] { push_window_event(SDL_WINDOWEVENT_LEAVE); }, {{OS_MSG_MOUSELEAVE, 0, 0}});
    expect_messages("exposed", [] { push_window_event(SDL_WINDOWEVENT_EXPOSED); }, {{OS_MSG_PAINT, 0, 0}});

    // Read before the push; only a change is required, not a particular step.
    uint32_t sequence = os_clipboard_sequence();
    expect_messages("clipboard changed", [] { push_type(SDL_CLIPBOARDUPDATE); }, {{OS_MSG_CLIPBOARDUPDATE, 0, 0}});
    check(os_clipboard_sequence() != sequence, "the clipboard sequence moves on an outside change");

    expect_messages("one drop of two files",
                    [] {
                        push_drop(SDL_DROPBEGIN, nullptr);
                        push_drop(SDL_DROPFILE, utf8(u8"/tmp/ゲーム/a.bvs"));
                        push_drop(SDL_DROPFILE, "/tmp/b.txt");
                        push_drop(SDL_DROPCOMPLETE, nullptr);
                    },
                    {{OS_MSG_DROPFILES, 0, 0}});
    // expect_messages returns as soon as the first DROPFILES is in. Pumping on gives a second one
    // time to arrive, and seen is not cleared in between, so the count below covers both.
    pump_for(50);
    int drops = 0;
    for (const seen_message& m : seen) drops += m.id == OS_MSG_DROPFILES;
    check(drops == 1, "one DROPFILES message per drop");
    std::vector<std::string> names = os_take_dropped_files();
    // The names went in as UTF-8 and must come out as Shift-JIS, in the order of the drop events.
    check(names == std::vector<std::string>{"/tmp/ゲーム/a.bvs", "/tmp/b.txt"}, "dropped names as Shift-JIS");
    check(os_take_dropped_files().empty(), "the drop is taken once");
}

}  // namespace

// A failed check does not stop the run. Only a missing backend, window or SDL window ends it
// early, because everything after would need them.
int main() {
    std::string error;
    if (!sdl_backend_install(&error)) {
        std::fprintf(stderr, "the sdl backend does not start: %s\n", error.c_str());
        return 1;
    }
    uint32_t t0 = os_time_ms();
    // 2^24 is 16777216; the upper bound leaves ten seconds for starting up.
    check(t0 >= (1u << 24) && t0 < (1u << 24) + 10000, "the clock starts at 2^24 ms");
    os_local_time now = os_now();
    check(now.year >= 2024 && now.month >= 1 && now.month <= 12 && now.weekday >= 0 && now.weekday <= 6, "local time");

    const char* title = "日本語のタイトル";  // Shift-JIS at run time
    // The rectangle is given by its edges: 740 - 100 and 580 - 100 make the 640x480 client area
    // checked below.
    os_window w = os_window_create(title, {100, 100, 740, 580}, 0, record_proc);
    check(w != 0, "window created");
    if (!w) return 1;
    SDL_Window* sw = sdl_window_handle(w);
    check(sw != nullptr, "the window has an SDL window");
    if (!sw) return 1;
    sdl_id = SDL_GetWindowID(sw);
    check(std::strcmp(SDL_GetWindowTitle(sw), utf8(u8"日本語のタイトル")) == 0, "the title reaches SDL as UTF-8");
    // Nothing has been pumped yet, so CREATE must have been sent from within os_window_create.
    check(has(OS_MSG_CREATE), "CREATE sent");

    pump_for(300);
    check(has(OS_MSG_PAINT), "the new window is painted");
    int cw = 0, ch = 0;
    os_window_client_size(w, &cw, &ch);
    check(cw == 640 && ch == 480, "client size " + std::to_string(cw) + "x" + std::to_string(ch));
    check(!os_window_is_minimised(w), "not minimised");
    int sw_w = 0, sw_h = 0;
    os_screen_size(&sw_w, &sw_h);
    check(sw_w > 0 && sw_h > 0, "screen size " + std::to_string(sw_w) + "x" + std::to_string(sw_h));

    check_injected_events();

    const char* text = "クリップボードの日本語 abc";
    check(os_clipboard_set(text), "clipboard set");
    std::optional<std::string> back = os_clipboard_get();
    check(back && *back == text, "clipboard read back as Shift-JIS");
    // The round trip alone would also pass if neither direction converted the text, so the bytes
    // SDL holds are checked as well. SDL returns an allocated copy, which has to be released with
    // SDL_free.
    char* raw = SDL_GetClipboardText();
    check(raw && std::strcmp(raw, utf8(u8"クリップボードの日本語 abc")) == 0, "clipboard holds UTF-8");
    SDL_free(raw);

    os_window_set_title(w, "新しい題名");
    check(std::strcmp(SDL_GetWindowTitle(sw), utf8(u8"新しい題名")) == 0, "title update");
    // 370 - 50 and 300 - 60 make 320x240. The pump lets the resize come through before the size is
    // read.
    os_window_move(w, {50, 60, 370, 300});
    pump_for(100);
    os_window_client_size(w, &cw, &ch);
    check(cw == 320 && ch == 240, "client size after a move " + std::to_string(cw) + "x" + std::to_string(ch));
    // A menu bar takes a line above the client area: the window grows, the client area keeps its size.
    os_menu menu = os_menu_create();
    os_menu_append_command(menu, 40001, "終了(&X)\tAlt+F4");
    os_window_set_menu(w, menu);
    pump_for(200);
    os_window_client_size(w, &cw, &ch);
    int real_w = 0, real_h = 0;
    SDL_GetWindowSize(sw, &real_w, &real_h);
    // SDL's height covers the bar and the client area: 20 for the bar plus the unchanged 240 make
    // 260.
    check(cw == 320 && ch == 240 && real_h == 260, "with a bar: client " + std::to_string(cw) + "x" +
                                                       std::to_string(ch) + ", window height " +
                                                       std::to_string(real_h));
    // The menu is taken off the window before it is destroyed, so the window never refers to a
    // menu that is gone.
    os_window_set_menu(w, 0);
    os_menu_destroy(menu);
    pump_for(50);
    os_window_show(w, false);
    check((SDL_GetWindowFlags(sw) & SDL_WINDOW_HIDDEN) != 0, "hidden");
    os_window_show(w, true);
    check((SDL_GetWindowFlags(sw) & SDL_WINDOW_SHOWN) != 0, "shown again");

    // Shares record_proc with the first window, so its messages go into the same list.
    os_window hidden = os_window_create("隠れた窓", {0, 0, 200, 100}, OS_WINDOW_HIDDEN, record_proc);
    check(hidden != 0 && (SDL_GetWindowFlags(sdl_window_handle(hidden)) & SDL_WINDOW_HIDDEN) != 0,
          "a second window, created hidden");
    os_window_destroy(hidden);
    // The old handle is used on purpose: looking up a destroyed window must give null.
    check(sdl_window_handle(hidden) == nullptr, "the second window is gone");

    // Without this the DESTROY of the second window could satisfy the check meant for the first.
    seen.clear();
    os_window_destroy(w);
    check(has(OS_MSG_DESTROY), "DESTROY sent");
    check(sdl_window_handle(w) == nullptr, "the SDL window is gone");

    os_backend_active()->exiting(0);
    if (failures)
        std::fprintf(stderr, "%d checks failed\n", failures);
    else
        std::printf("sdl_smoke: all checks passed\n");
    // Returns 1 and not the count, since an exit status keeps only its low 8 bits on POSIX systems
    // and 256 failures would read as success.
    return failures ? 1 : 0;
}
