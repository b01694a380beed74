// Input beyond the messages: the key state of our window, the logical CapsLock latch, joysticks, keys
// posted to our own queue, the pointer's capture, clip and warp, the IME and cursors.
//
// Nothing here reaches outside the program: the key state is the one our window's key messages told,
// the CapsLock latch is our own (it starts from the keyboard's toggle and flips with every CapsLock
// press in our window, never changing the system's toggle or light), posted keys go to our own
// message queue, and warps and clips stay inside our window.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/os_window.h"

// Whether our window saw the key go down and not yet up (virtual keys 0-255; modifiers by their
// general codes).
bool os_key_down(uint32_t vk);
// The logical CapsLock latch, and setting it (which changes nothing outside the program).
bool os_capslock_latched();
void os_capslock_set(bool on);

// A joystick: axes 0-65535 (centre 32768), bit n of buttons is button n + 1.
struct os_joystick_state {
    uint32_t x, y;
    uint32_t buttons;
};
// Joystick 0 or 1; false when it is absent or cannot be read.
bool os_joystick_read(int which, os_joystick_state* out);

// Posts a key press or release to the main window's queue, as the keyboard would.
void os_post_key(uint32_t vk, bool down);

// The pointer. Capture keeps mouse messages coming to our window while a button is held; the clip
// confines the pointer to a rectangle of the main window's client area (nullptr frees it); a warp
// moves the pointer to a client point, clamped inside the client area. The position is in client
// pixels; false when the pointer is unknown.
void os_mouse_capture(bool on);
void os_mouse_clip(const os_rect* client_rect);
void os_mouse_warp(int x, int y);
bool os_mouse_position(int* x, int* y);

// The IME: text input is off while the game runs and on in text-entry dialogs.
void os_ime_enable(bool on);

// Cursors. 0 is the system's arrow; OS_CURSOR_NONE shows nothing.
using os_cursor = uint32_t;
constexpr os_cursor OS_CURSOR_NONE = 0xFFFFFFFFu;
// A cursor picture: 0xAARRGGBB pixels row by row from the top; alpha 0 is transparent.
struct os_cursor_image {
    int32_t width = 0, height = 0;
    int32_t hot_x = 0, hot_y = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};
// 0 when the backend cannot make it.
os_cursor os_cursor_create(const os_cursor_image& image);
void os_cursor_destroy(os_cursor cursor);
void os_cursor_set(os_cursor cursor);
os_cursor os_cursor_current();

// ---- Backend side ----

// What a backend does for the functions above; any member may be null (the operation does nothing,
// reads fail).
struct os_input_backend {
    bool (*joystick_read)(int which, os_joystick_state* out);
    void (*mouse_capture)(bool on);
    void (*mouse_clip)(const os_rect* client_rect);
    void (*mouse_warp)(int x, int y);
    bool (*mouse_position)(int* x, int* y);
    void (*ime_enable)(bool on);
    os_cursor (*cursor_create)(const os_cursor_image& image);
    void (*cursor_destroy)(os_cursor cursor);
    void (*cursor_set)(os_cursor cursor);
};
// Installs the backend's input side; forgets the key state; the latch starts at capslock_on.
void os_input_backend_install(const os_input_backend* backend, bool capslock_on);
// A backend reports every key message it posts, so the key state and the latch follow the messages.
// repeat: the key was down already.
void os_input_note_key(uint32_t vk, bool down, bool repeat);
// The key state forgotten (focus lost: the keys held go up unseen).
void os_input_release_all();
