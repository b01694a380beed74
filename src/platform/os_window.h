// The main window and its messages.
//
// Messages are records of our own. The ids of the standard messages keep the numbers the engine's
// tables and handlers are written against; the system's own numbered messages (0x9002, 0x9003,
// 0x9005, 0xA000-0xA013) are posted with their numbers unchanged. Mouse messages carry the client
// position in lparam (x in the low 16 bits, y in the high 16 bits, both signed); key messages carry a
// virtual-key code (os_keys.h) in wparam.
//
// Threads: windows are created, changed and dispatched on the main thread only. os_post_message and
// os_post_quit may be called from any thread.
#pragma once
#include <cstdint>
#include <string>

using os_window = uint32_t;  // 0 = none

enum : uint32_t {
    OS_MSG_NULL = 0x0000,
    OS_MSG_CREATE = 0x0001,
    OS_MSG_DESTROY = 0x0002,
    OS_MSG_MOVE = 0x0003,
    OS_MSG_SIZE = 0x0005,
    OS_MSG_ACTIVATE = 0x0006,
    OS_MSG_SETFOCUS = 0x0007,
    OS_MSG_KILLFOCUS = 0x0008,
    OS_MSG_PAINT = 0x000F,
    OS_MSG_CLOSE = 0x0010,
    OS_MSG_QUIT = 0x0012,
    OS_MSG_ACTIVATEAPP = 0x001C,
    OS_MSG_SETCURSOR = 0x0020,
    OS_MSG_COPYDATA = 0x004A,
    OS_MSG_DISPLAYCHANGE = 0x007E,
    OS_MSG_KEYDOWN = 0x0100,
    OS_MSG_KEYUP = 0x0101,
    OS_MSG_CHAR = 0x0102,
    OS_MSG_SYSKEYDOWN = 0x0104,
    OS_MSG_SYSKEYUP = 0x0105,
    OS_MSG_COMMAND = 0x0111,
    OS_MSG_SYSCOMMAND = 0x0112,
    OS_MSG_INITMENU = 0x0116,    // the menu bar opens; wparam: the bar's menu
    OS_MSG_MENUSELECT = 0x011F,  // the menu bar closed (wparam high 16 bits 0xFFFF, lparam 0)
    OS_MSG_TIMER = 0x0113,
    OS_MSG_MOUSEMOVE = 0x0200,
    OS_MSG_LBUTTONDOWN = 0x0201,
    OS_MSG_LBUTTONUP = 0x0202,
    OS_MSG_LBUTTONDBLCLK = 0x0203,
    OS_MSG_RBUTTONDOWN = 0x0204,
    OS_MSG_RBUTTONUP = 0x0205,
    OS_MSG_RBUTTONDBLCLK = 0x0206,
    OS_MSG_MBUTTONDOWN = 0x0207,
    OS_MSG_MBUTTONUP = 0x0208,
    OS_MSG_MBUTTONDBLCLK = 0x0209,
    OS_MSG_MOUSEWHEEL = 0x020A,  // wparam high 16 bits: signed wheel delta, 120 per notch
    OS_MSG_DROPFILES = 0x0233,
    OS_MSG_MOUSELEAVE = 0x02A3,
    OS_MSG_CLIPBOARDUPDATE = 0x031D,
    OS_MSG_USER = 0x0400,
};

// The wparam of a SIZE message; its lparam is the client size as a point.
enum : uintptr_t { OS_SIZE_RESTORED = 0, OS_SIZE_MINIMISED = 1, OS_SIZE_MAXIMISED = 2 };

// SYSCOMMAND codes in wparam.
enum : uint32_t { OS_SC_MINIMIZE = 0xF020, OS_SC_RESTORE = 0xF120 };

struct os_message {
    os_window window;  // 0 for a message posted to the thread
    uint32_t id;
    uintptr_t wparam;
    intptr_t lparam;
    uint32_t time;  // os_time_ms() when it was queued
};

// Packs and unpacks a client position the way mouse messages carry it.
constexpr intptr_t os_make_point(int x, int y) {
    return intptr_t(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16));
}
constexpr int os_point_x(intptr_t lp) { return int16_t(uint16_t(uint32_t(lp))); }
constexpr int os_point_y(intptr_t lp) { return int16_t(uint16_t(uint32_t(lp) >> 16)); }

// A window procedure: returns the message's result.
using os_window_proc = intptr_t (*)(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam);

struct os_rect {
    int32_t left, top, right, bottom;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

enum : uint32_t {
    OS_WINDOW_RESIZABLE = 1u << 0,
    OS_WINDOW_HIDDEN = 1u << 1,
    // The desktop's default place: the rectangle's left and top are ignored and the window is
    // centred on the screen.
    OS_WINDOW_DEFAULT_POSITION = 1u << 2,
};

// The lparam of an OS_MSG_CLOSE that an exit signal (SIGINT, SIGTERM) asks for: the program is to end
// in order without asking the player. The close box and the headless close send lparam 0.
constexpr intptr_t OS_CLOSE_BY_SIGNAL = 1;

// Creates a window with an outer rectangle in screen pixels; proc receives its messages (OS_MSG_CREATE
// first, sent before this returns). The title is Shift-JIS. 0 on failure. The window's rectangle
// follows the desktop's moves of it (OS_MSG_MOVE) while it is not in full screen.
os_window os_window_create(const char* title, os_rect rect, uint32_t style, os_window_proc proc);
// Destroys it: OS_MSG_DESTROY is sent to its procedure first.
void os_window_destroy(os_window window);
bool os_window_exists(os_window window);
// The oldest window still open: the main window (0 when none is open).
os_window os_window_first();
void os_window_set_title(os_window window, const char* title);
std::string os_window_title(os_window window);
os_rect os_window_rect(os_window window);
// The client area in pixels (the window without frame and menu bar).
void os_window_client_size(os_window window, int* width, int* height);
void os_window_move(os_window window, os_rect rect);
void os_window_show(os_window window, bool visible);
bool os_window_is_minimised(os_window window);
// Brings the window to the front of this program's windows; never steals focus from other programs.
void os_window_to_front(os_window window);
// Asks for a paint message; the whole client area.
void os_window_invalidate(os_window window);

// Calls the window's procedure now and returns its result (0 for an unknown window).
intptr_t os_send_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam);
// Queues a message for the window (0: for the thread). False when the window does not exist.
bool os_post_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam);
// Queues OS_MSG_QUIT with the exit code in wparam.
void os_post_quit(int code);
// Takes the next message, if any: native events are collected first, then posted messages in order,
// then due timers and a pending paint. Main thread only.
bool os_peek_message(os_message* out);
// Hands the message to its window's procedure; returns its result.
intptr_t os_dispatch_message(const os_message& msg);
// What a window does with a message no handler took: CLOSE destroys the window; others return 0.
intptr_t os_default_window_proc(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam);

// Timers: OS_MSG_TIMER with the id in wparam, at most one pending per timer, every ms milliseconds.
void os_set_timer(os_window window, uint32_t id, uint32_t ms);
void os_kill_timer(os_window window, uint32_t id);
