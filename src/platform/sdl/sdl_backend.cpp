// The sdl backend: real windows, SDL events turned into our messages, SDL message boxes, clipboard
// and display facts.
//
// What maps to what:
// - Start-up: SDL's own choice of video driver, except that its invisible drivers (offscreen, dummy)
//   are refused unless SDL_VIDEODRIVER names them; without a display the backend does not start and
//   the reason points to BRIVEL_PLATFORM=headless.
// - Clock: CLOCK_MONOTONIC in milliseconds, reading 2^24 at install and wrapping at 32 bits; sleeps
//   are SDL_Delay (a yield for 0); local time comes from localtime_r.
// - Windows: one SDL window per os_window, created at the rectangle's position with its size. The
//   rectangle is the outer one in screen pixels, but SDL places and sizes the client area, so the
//   client area gets the rectangle's size and the frame lies outside it. Titles are converted from
//   Shift-JIS to UTF-8. A window that the user moves or resizes keeps the rectangle the engine last
//   set; its client size is asked of SDL.
// - Events, each posted to the window it happened in (events that name no window go to the main
//   window, the oldest one still open):
//     SDL_QUIT (SIGINT, SIGTERM)     CLOSE to the main window
//     window close request           CLOSE
//     exposed, shown                 a paint (the window is invalidated, so paints coalesce)
//     size changed                   SIZE, wparam 0 (2 while maximised), lparam os_make_point(w, h)
//     minimised                      SIZE, wparam 1, lparam 0
//     restored, maximised            SIZE, wparam 0 or 2, with the client size
//     moved                          MOVE, lparam os_make_point(x, y) of the client area
//     focus gained / lost            ACTIVATE (wparam 1 / 0), then SETFOCUS / KILLFOCUS
//     mouse left the window          MOUSELEAVE
//     key down / up                  KEYDOWN / KEYUP with the virtual key (sdl_keys.h); SYSKEYDOWN /
//                                    SYSKEYUP for Alt itself, F10 and any key while Alt is held.
//                                    lparam: repeat count 1, bit 29 Alt held, bit 30 the key was
//                                    down before (repeats and releases), bit 31 a release.
//     Enter, Backspace, Tab, Esc     also CHAR 0x0D, 0x08, 0x09, 0x1B after the key-down, unless
//                                    Ctrl or Alt is held (text input never carries these)
//     text input                     CHAR per byte of its Shift-JIS form (a double-byte character
//                                    is a lead byte message, then a trail byte message); none while
//                                    the left Alt is held
//     mouse motion, buttons          MOUSEMOVE, L/R/MBUTTONDOWN/UP; the second of each pair of quick
//                                    clicks is a DBLCLK. lparam: client position; wparam: OS_MK flags
//     wheel                          MOUSEWHEEL, notches * 120 in the high 16 bits of wparam (positive
//                                    away from the user), OS_MK flags in the low bits, lparam the
//                                    client position
//     files dropped                  one DROPFILES per drop; the names wait in os_drop.h's queue
//     clipboard changed              os_clipboard_changed_outside, then CLIPBOARDUPDATE to the main
//                                    window
// - Message boxes: drawn by the ImGui layer inside the main window (sdl_imgui.h) while one is shown;
//   before that SDL_ShowMessageBox with Japanese button captions. Either way Enter presses the first
//   button, Esc the one os_box_default_answer names (closing SDL's box answers the same). "topmost"
//   has no SDL counterpart. When SDL cannot show a box, the caption and text go to stderr and the box
//   takes its default answer.
// - Menu bar, status strip and start-up notice: the ImGui layer, which also takes the SDL events
//   meant for it before they become messages. A window with a bar is taller than its rectangle by
//   the bar's room; client sizes, SIZE messages and mouse positions leave the room out.
// - Clipboard: SDL's text, converted between UTF-8 and Shift-JIS (lossy: "?" for what has no form).
// - Screen size: the desktop display mode of the main window's display (display 0 without one).
// - Sound: sdl_audio.cpp, one SDL audio device pulling the common mixer.
// - Presentation, display modes and full screen: sdl_present.cpp. While a window is in full screen
//   its rectangle places its client area in a virtual display of the chosen mode's size: rectangle
//   changes do not move the SDL window, SDL's size changes are not posted, the client size is the
//   rectangle's and mouse positions are mapped into the client area.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "platform/os_backend.h"
#include "platform/os_drop.h"
#include "platform/os_keys.h"
#include "platform/os_input.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_dialogs.h"
#include "platform/sdl/sdl_imgui.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sjis.h"

// Defined in os_clipboard.cpp.

namespace {

constexpr uint32_t clock_start_ms = 1u << 24;

constexpr uintptr_t size_restored = OS_SIZE_RESTORED, size_minimised = OS_SIZE_MINIMISED,
                    size_maximised = OS_SIZE_MAXIMISED;

// Key message lparam bits.
constexpr uint32_t key_alt_held = 1u << 29, key_was_down = 1u << 30, key_released = 1u << 31;

// CLOCK_MONOTONIC at install, in ms.
uint64_t clock_start = 0;

uint64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

std::map<os_window, SDL_Window*> windows;
std::map<Uint32, os_window> windows_by_sdl_id;

// Names of a drop in progress (between SDL_DROPBEGIN and SDL_DROPCOMPLETE), for this window.
bool drop_open = false;
os_window drop_window = 0;
std::vector<std::string> drop_names;

// The OS_MK button bits held, as the events told them.
uint32_t mouse_buttons = 0;

os_window main_window() { return windows.empty() ? 0 : windows.begin()->first; }

// The window an event belongs to: 0 (no window) means the main window; a window we do not know
// (already closed) gets nothing.
os_window target_of(Uint32 sdl_id) {
    if (sdl_id == 0) return main_window();
    auto it = windows_by_sdl_id.find(sdl_id);
    return it == windows_by_sdl_id.end() ? 0 : it->second;
}

void post(os_window w, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    if (w != 0) os_post_message(w, id, wparam, lparam);
}

uint32_t s_time_ms() { return uint32_t(clock_start_ms + (monotonic_ms() - clock_start)); }

void s_sleep_ms(uint32_t ms) {
    if (ms == 0)
        std::this_thread::yield();
    else
        SDL_Delay(ms);
}

os_local_time s_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return {tm.tm_year + 1900,         tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            int(ts.tv_nsec / 1000000), tm.tm_wday};
}

// ---- Windows ----

bool s_window_open(os_window window, const os_window_state& s) {
    Uint32 flags = s.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (s.style & OS_WINDOW_RESIZABLE) flags |= SDL_WINDOW_RESIZABLE;
    std::string title = sjis_to_utf8(s.title);
    SDL_Window* w = SDL_CreateWindow(title.c_str(), s.rect.left, s.rect.top, std::max(1, s.rect.width()),
                                     std::max(1, s.rect.height()), flags);
    if (!w) return false;
    windows[window] = w;
    windows_by_sdl_id[SDL_GetWindowID(w)] = window;
    return true;
}

void s_window_update(os_window window, const os_window_state& s, uint32_t what) {
    SDL_Window* w = sdl_window_handle(window);
    if (!w) return;
    if (what & OS_UPDATE_TITLE) SDL_SetWindowTitle(w, sjis_to_utf8(s.title).c_str());
    // In full screen the rectangle places the client area in the virtual display (sdl_present.cpp).
    if ((what & OS_UPDATE_RECT) && !sdl_present_fullscreen_owns(window)) {
        SDL_SetWindowPosition(w, s.rect.left, s.rect.top);
        SDL_SetWindowSize(w, std::max(1, s.rect.width()), std::max(1, s.rect.height()) + sdl_imgui_room(window));
    }
    if (what & OS_UPDATE_VISIBLE) {
        if (s.visible)
            SDL_ShowWindow(w);
        else
            SDL_HideWindow(w);
    }
}

void s_window_close(os_window window) {
    SDL_Window* w = sdl_window_handle(window);
    if (!w) return;
    sdl_present_window_closing(window);
    windows_by_sdl_id.erase(SDL_GetWindowID(w));
    windows.erase(window);
    if (drop_window == window) drop_window = 0;
    SDL_DestroyWindow(w);
}

void s_window_client_size(os_window window, os_window_state& s, int* width, int* height) {
    *width = *height = 0;
    SDL_Window* w = sdl_window_handle(window);
    if (!w) return;
    if (sdl_present_fullscreen_owns(window)) {
        *width = std::max(0, s.rect.width());
        *height = std::max(0, s.rect.height());
    } else {
        // The room for the bar lies above the client area.
        int room = sdl_imgui_room(window);
        SDL_GetWindowSize(w, width, height);
        *height = std::max(0, *height - room);
    }
    s.minimised = (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) != 0;
}

void s_window_to_front(os_window window) {
    if (SDL_Window* w = sdl_window_handle(window)) SDL_RaiseWindow(w);
}

// ---- Events ----

uintptr_t mouse_flags() {
    SDL_Keymod mod = SDL_GetModState();
    uintptr_t f = mouse_buttons;
    if (mod & KMOD_SHIFT) f |= OS_MK_SHIFT;
    if (mod & KMOD_CTRL) f |= OS_MK_CONTROL;
    return f;
}

uint32_t mk_of_button(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return OS_MK_LBUTTON;
        case SDL_BUTTON_RIGHT: return OS_MK_RBUTTON;
        case SDL_BUTTON_MIDDLE: return OS_MK_MBUTTON;
        default: return 0;
    }
}

uint32_t mk_of_motion_state(Uint32 state) {
    uint32_t f = 0;
    if (state & SDL_BUTTON_LMASK) f |= OS_MK_LBUTTON;
    if (state & SDL_BUTTON_RMASK) f |= OS_MK_RBUTTON;
    if (state & SDL_BUTTON_MMASK) f |= OS_MK_MBUTTON;
    return f;
}

void post_size(os_window w, SDL_Window* sw, uintptr_t kind) {
    int cw = 0, ch = 0;
    if (kind != size_minimised) SDL_GetWindowSize(sw, &cw, &ch);
    if (kind != size_minimised) ch = std::max(0, ch - sdl_imgui_room_now(w));
    post(w, OS_MSG_SIZE, kind, os_make_point(cw, ch));
}

void on_window_event(const SDL_WindowEvent& e) {
    os_window w = target_of(e.windowID);
    SDL_Window* sw = sdl_window_handle(w);
    if (e.windowID == 0 || !sw) return;
    // In full screen the client size is the rectangle's; SDL's size is the display's.
    bool own_size = sdl_present_fullscreen_owns(w);
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE: post(w, OS_MSG_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED: os_window_invalidate(w); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (own_size) break;
            post(w, OS_MSG_SIZE, (SDL_GetWindowFlags(sw) & SDL_WINDOW_MAXIMIZED) ? size_maximised : size_restored,
                 os_make_point(e.data1, std::max(0, e.data2 - sdl_imgui_room_now(w))));
            break;
        case SDL_WINDOWEVENT_MINIMIZED: post_size(w, sw, size_minimised); break;
        case SDL_WINDOWEVENT_MAXIMIZED: post_size(w, sw, size_maximised); break;
        case SDL_WINDOWEVENT_RESTORED:
            if (!own_size) post_size(w, sw, size_restored);
            os_window_invalidate(w);
            break;
        case SDL_WINDOWEVENT_MOVED: post(w, OS_MSG_MOVE, 0, os_make_point(e.data1, e.data2)); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            post(w, OS_MSG_ACTIVATE, 1, 0);
            post(w, OS_MSG_SETFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            os_input_release_all();
            post(w, OS_MSG_ACTIVATE, 0, 0);
            post(w, OS_MSG_KILLFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_LEAVE: post(w, OS_MSG_MOUSELEAVE, 0, 0); break;
        default: break;
    }
}

void on_key(const SDL_KeyboardEvent& e) {
    os_window w = target_of(e.windowID);
    uint32_t vk = sdl_scancode_to_vk(e.keysym.scancode, e.keysym.mod);
    if (w == 0 || vk == 0) return;
    bool down = e.type == SDL_KEYDOWN;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    bool sys = alt || vk == OS_VK_F10 || vk == OS_VK_MENU;
    uint32_t lp = 1;
    if (alt) lp |= key_alt_held;
    if (!down || e.repeat) lp |= key_was_down;
    if (!down) lp |= key_released;
    uint32_t id = down ? (sys ? OS_MSG_SYSKEYDOWN : OS_MSG_KEYDOWN) : (sys ? OS_MSG_SYSKEYUP : OS_MSG_KEYUP);
    os_input_note_key(vk, down, down && e.repeat);
    post(w, id, vk, intptr_t(lp));
    if (!down || (e.keysym.mod & (KMOD_CTRL | KMOD_ALT))) return;
    if (uint32_t c = os_vk_control_char(vk)) post(w, OS_MSG_CHAR, c, 1);
}

void on_text(const SDL_TextInputEvent& e) {
    os_window w = target_of(e.windowID);
    if (w == 0 || (SDL_GetModState() & KMOD_LALT)) return;
    for (char c : utf8_to_sjis(e.text)) post(w, OS_MSG_CHAR, uint8_t(c), 1);
}

void on_mouse_button(const SDL_MouseButtonEvent& e) {
    os_window w = target_of(e.windowID);
    uint32_t mk = mk_of_button(e.button);
    if (w == 0 || mk == 0) return;
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    if (down)
        mouse_buttons |= mk;
    else
        mouse_buttons &= ~mk;
    // Clicks 1, 3, 5 ... start a pair; 2, 4 ... finish one.
    bool dbl = down && e.clicks >= 2 && e.clicks % 2 == 0;
    int x = e.x, y = e.y;
    sdl_present_map_mouse(w, &x, &y);
    uint32_t id = 0;
    switch (e.button) {
        case SDL_BUTTON_LEFT: id = down ? (dbl ? OS_MSG_LBUTTONDBLCLK : OS_MSG_LBUTTONDOWN) : OS_MSG_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: id = down ? (dbl ? OS_MSG_RBUTTONDBLCLK : OS_MSG_RBUTTONDOWN) : OS_MSG_RBUTTONUP; break;
        default: id = down ? (dbl ? OS_MSG_MBUTTONDBLCLK : OS_MSG_MBUTTONDOWN) : OS_MSG_MBUTTONUP; break;
    }
    post(w, id, mouse_flags(), os_make_point(x, y));
}

void on_mouse_motion(const SDL_MouseMotionEvent& e) {
    os_window w = target_of(e.windowID);
    if (w == 0) return;
    mouse_buttons = mk_of_motion_state(e.state);
    int x = e.x, y = e.y;
    sdl_present_map_mouse(w, &x, &y);
    post(w, OS_MSG_MOUSEMOVE, mouse_flags(), os_make_point(x, y));
}

void on_wheel(const SDL_MouseWheelEvent& e) {
    os_window w = target_of(e.windowID);
    int notches = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
    if (w == 0 || notches == 0) return;
    int delta = std::clamp(notches * 120, -32768, 32767);
    uintptr_t wp = (uintptr_t(uint16_t(int16_t(delta))) << 16) | mouse_flags();
    int x = e.mouseX, y = e.mouseY;
    sdl_present_map_mouse(w, &x, &y);
    post(w, OS_MSG_MOUSEWHEEL, wp, os_make_point(x, y));
}

std::string dropped_name(const char* utf8) {
    if (std::optional<std::string> s = utf8_to_sjis_strict(utf8)) return *s;
    return utf8;
}

void finish_drop(os_window w, std::vector<std::string> names) {
    if (w == 0 || names.empty()) return;
    os_drop_push(std::move(names));
    post(w, OS_MSG_DROPFILES, 0, 0);
}

void on_drop(const SDL_DropEvent& e) {
    switch (e.type) {
        case SDL_DROPBEGIN:
            drop_open = true;
            drop_window = target_of(e.windowID);
            drop_names.clear();
            break;
        case SDL_DROPFILE:
            if (!e.file) break;
            // A file dropped without a begin event is a drop of its own.
            if (drop_open)
                drop_names.push_back(dropped_name(e.file));
            else
                finish_drop(target_of(e.windowID), {dropped_name(e.file)});
            break;
        case SDL_DROPCOMPLETE:
            if (drop_open) finish_drop(drop_window, std::move(drop_names));
            drop_open = false;
            drop_window = 0;
            drop_names.clear();
            break;
        default: break;
    }
    if (e.file) SDL_free(e.file);
}

void s_collect_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The ImGui layer takes what is meant for it: the bar's clicks, all input while a box is up.
        if (sdl_imgui_take_event(e)) continue;
        switch (e.type) {
            case SDL_QUIT: post(main_window(), OS_MSG_CLOSE, 0, 0); break;
            case SDL_WINDOWEVENT: on_window_event(e.window); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: on_key(e.key); break;
            case SDL_TEXTINPUT: on_text(e.text); break;
            case SDL_MOUSEMOTION: on_mouse_motion(e.motion); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: on_mouse_button(e.button); break;
            case SDL_MOUSEWHEEL: on_wheel(e.wheel); break;
            case SDL_DROPBEGIN:
            case SDL_DROPFILE:
            case SDL_DROPTEXT:
            case SDL_DROPCOMPLETE: on_drop(e.drop); break;
            case SDL_RENDER_DEVICE_RESET: sdl_present_device_lost(); break;
            case SDL_CLIPBOARDUPDATE:
                os_clipboard_changed_outside();
                post(main_window(), OS_MSG_CLIPBOARDUPDATE, 0, 0);
                break;
            default: break;
        }
    }
    sdl_imgui_step();
}

// ---- Message boxes ----

using box_button = sdl_box_button;

const char* utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

const box_button ok_button{os_box_answer::ok, "OK"};
const box_button cancel_button{os_box_answer::cancel, utf8(u8"キャンセル")};
const box_button yes_button{os_box_answer::yes, utf8(u8"はい")};
const box_button no_button{os_box_answer::no, utf8(u8"いいえ")};
const box_button retry_button{os_box_answer::retry, utf8(u8"再試行")};

// The buttons of each kind, left to right.
std::vector<box_button> buttons_of(os_box_buttons kind) {
    switch (kind) {
        case os_box_buttons::ok: return {ok_button};
        case os_box_buttons::okcancel: return {ok_button, cancel_button};
        case os_box_buttons::yesno: return {yes_button, no_button};
        case os_box_buttons::yesnocancel: return {yes_button, no_button, cancel_button};
        case os_box_buttons::retrycancel: return {retry_button, cancel_button};
    }
    return {ok_button};
}

Uint32 icon_flags(os_box_icon icon) {
    switch (icon) {
        case os_box_icon::error: return SDL_MESSAGEBOX_ERROR;
        case os_box_icon::warning: return SDL_MESSAGEBOX_WARNING;
        case os_box_icon::question:
        case os_box_icon::information: return SDL_MESSAGEBOX_INFORMATION;
        case os_box_icon::none: return 0;
    }
    return 0;
}

os_box_answer s_message_box(os_window owner, const char* text, const char* caption, os_box_buttons buttons,
                            os_box_icon icon, bool) {
    std::string text8 = sjis_to_utf8(text), caption8 = sjis_to_utf8(caption);
    os_box_answer fallback = os_box_default_answer(buttons);
    // Inside the main window while one is shown; SDL's own box only before (or while it is hidden).
    os_box_answer drawn;
    if (sdl_imgui_message_box(text8, caption8, buttons, icon, &drawn)) return drawn;
    std::vector<box_button> list = buttons_of(buttons);
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Uint32 flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (list[i].answer == fallback) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, int(list[i].answer), list[i].caption});
    }
    SDL_MessageBoxData box{};
    box.flags = icon_flags(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = sdl_window_handle(owner);
    box.title = caption8.c_str();
    box.message = text8.c_str();
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) < 0) {
        std::fprintf(stderr, "%s: %s\n", caption8.c_str(), text8.c_str());
        return fallback;
    }
    for (const box_button& b : list)
        if (int(b.answer) == pressed) return b.answer;
    return fallback;  // closed without a button
}

// ---- Clipboard, screen, exit ----

std::optional<std::string> s_clipboard_get() {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string s = utf8_to_sjis(text);
    SDL_free(text);
    return s;
}

bool s_clipboard_set(std::string_view text) { return SDL_SetClipboardText(sjis_to_utf8(text).c_str()) == 0; }

void s_screen_size(int* width, int* height) {
    *width = *height = 0;
    int display = 0;
    if (SDL_Window* w = sdl_window_handle(main_window())) display = std::max(0, SDL_GetWindowDisplayIndex(w));
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0 && SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
    *width = mode.w;
    *height = mode.h;
}

void s_exiting(int) {
    sdl_imgui_exiting();
    windows.clear();
    windows_by_sdl_id.clear();
    SDL_Quit();
}

os_rect s_virtual_screen() {
    int n = SDL_GetNumVideoDisplays();
    os_rect all{0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        os_rect d{r.x, r.y, r.x + r.w, r.y + r.h};
        if (all.right <= all.left) {
            all = d;
            continue;
        }
        all = {std::min(all.left, d.left), std::min(all.top, d.top), std::max(all.right, d.right),
               std::max(all.bottom, d.bottom)};
    }
    if (all.right <= all.left) {
        int w = 0, h = 0;
        s_screen_size(&w, &h);
        all = {0, 0, w, h};
    }
    return all;
}

const os_backend sdl_backend = {
    "sdl",
    s_time_ms,
    s_sleep_ms,
    s_now,
    s_collect_events,
    s_window_open,
    s_window_update,
    s_window_close,
    s_window_client_size,
    s_window_to_front,
    s_message_box,
    s_clipboard_get,
    s_clipboard_set,
    s_screen_size,
    s_exiting,
    os_desktop_open_with_xdg,
    s_virtual_screen,
    nullptr,
    sdl_dialog_loop,
    sdl_file_dialog,
};

// SDL's drivers that draw nowhere (evdev is the dummy driver with input). SDL falls back to them when
// no display answers, which would leave the game running where nobody sees it, so they are used only
// when SDL_VIDEODRIVER names them.
constexpr const char* invisible_video_drivers[] = {"offscreen", "dummy", "evdev"};

constexpr const char no_display_hint[] = "; to run without a display, set BRIVEL_PLATFORM=headless";

// True when SDL_VIDEODRIVER (one driver or a comma-separated list) names the driver.
bool video_driver_asked_for(std::string_view driver) {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string_view list = asked ? asked : "";
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string name(list.substr(0, comma));
        if (name.size() == driver.size() && SDL_strcasecmp(name.c_str(), std::string(driver).c_str()) == 0) return true;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

bool video_driver_invisible(std::string_view driver) {
    for (const char* d : invisible_video_drivers)
        if (driver == d) return true;
    return false;
}

}  // namespace

std::vector<sdl_box_button> sdl_box_buttons(os_box_buttons kind) { return buttons_of(kind); }

SDL_Window* sdl_window_handle(os_window window) {
    auto it = windows.find(window);
    return it == windows.end() ? nullptr : it->second;
}

bool sdl_backend_install(std::string* error) {
    // Windows close through CLOSE messages, never by SDL on its own; the screen saver stays the
    // system's business until the engine asks otherwise; a click that activates a window also counts
    // as a click in it.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SIGINT and SIGTERM are the platform layer's own (os_exit_signals_install).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window surface of the software path is the desktop's own framebuffer, never a renderer of
    // SDL's, so the accelerated path can have the window's renderer to itself.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("no display can be opened: ") + SDL_GetError() + no_display_hint;
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && video_driver_invisible(driver) && !video_driver_asked_for(driver)) {
        SDL_Quit();
        if (error) *error = std::string("no display can be opened: DISPLAY and WAYLAND_DISPLAY name none that answers") + no_display_hint;
        return false;
    }
    // The IME stays off while the game runs; text-entry dialogs switch it on.
    SDL_StopTextInput();
    for (auto& [id, w] : windows) SDL_DestroyWindow(w);
    windows.clear();
    windows_by_sdl_id.clear();
    drop_open = false;
    drop_window = 0;
    drop_names.clear();
    mouse_buttons = 0;
    os_drop_clear();
    clock_start = monotonic_ms();
    os_backend_install(&sdl_backend);
    sdl_imgui_install();
    sdl_present_install();
    sdl_input_install();
    sdl_audio_install();
    return true;
}
