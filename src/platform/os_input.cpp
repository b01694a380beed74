// The key state, the CapsLock latch and the dispatch to the backend's input side: common to both
// backends.
#include "platform/os_input.h"

#include <array>

#include "platform/os_keys.h"

namespace {

// Only the pointer is kept, so the installed table must outlive its use. It is null until the
// install, and the backend calls below are then skipped.
const os_input_backend* input_backend = nullptr;
std::array<bool, 256> keys_down{};
bool capslock = false;
os_cursor current_cursor = 0;

}  // namespace

void os_input_backend_install(const os_input_backend* backend, bool capslock_on) {
    input_backend = backend;
    keys_down = {};
    capslock = capslock_on;
    current_cursor = 0;
}

void os_input_note_key(uint32_t vk, bool down, bool repeat) {
    // The table has 256 entries, so a code of 256 or more is dropped rather than written past its
    // end.
    if (vk >= keys_down.size()) return;
    keys_down[vk] = down;
    // A held key sends repeated downs; without the repeat test the latch would flip on each of
    // them.
    if (vk == OS_VK_CAPITAL && down && !repeat) capslock = !capslock;
}

void os_input_release_all() { keys_down = {}; }

bool os_key_down(uint32_t vk) { return vk < keys_down.size() && keys_down[vk]; }
bool os_capslock_latched() { return capslock; }
void os_capslock_set(bool on) { capslock = on; }

bool os_joystick_read(int which, os_joystick_state* out) {
    if (!input_backend || !input_backend->joystick_read || (which != 0 && which != 1)) return false;
    return input_backend->joystick_read(which, out);
}

void os_post_key(uint32_t vk, bool down) {
    if (vk >= keys_down.size()) return;
    // Read before os_input_note_key overwrites the entry: a down for a key already down is a
    // repeat.
    bool repeat = down && keys_down[vk];
    // The lparam of a keyboard message: repeat count 1, bit 30 down before, bit 31 a release.
    uint32_t lp = 1;
    // A first press gives lp 0x00000001, a repeat 0x40000001 and a release 0xC0000001.
    if (repeat || !down) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    // The state changes only when the message was queued, so os_key_down does not report a key
    // whose message was refused.
    if (os_post_message(os_window_first(), down ? OS_MSG_KEYDOWN : OS_MSG_KEYUP, vk, intptr_t(lp)))
        os_input_note_key(vk, down, repeat);
}

void os_mouse_capture(bool on) {
    if (input_backend && input_backend->mouse_capture) input_backend->mouse_capture(on);
}
void os_mouse_clip(const os_rect* client_rect) {
    if (input_backend && input_backend->mouse_clip) input_backend->mouse_clip(client_rect);
}
void os_mouse_warp(int x, int y) {
    if (input_backend && input_backend->mouse_warp) input_backend->mouse_warp(x, y);
}
bool os_mouse_position(int* x, int* y) {
    return input_backend && input_backend->mouse_position && input_backend->mouse_position(x, y);
}
void os_ime_enable(bool on) {
    if (input_backend && input_backend->ime_enable) input_backend->ime_enable(on);
}

os_cursor os_cursor_create(const os_cursor_image& image) {
    if (!input_backend || !input_backend->cursor_create) return 0;
    return input_backend->cursor_create(image);
}
void os_cursor_destroy(os_cursor cursor) {
    // The arrow is set first so the backend is not asked to destroy the cursor in use. 0 and
    // OS_CURSOR_NONE are fixed values, not cursors the backend made, so they are not passed on to
    // it.
    if (cursor == current_cursor) os_cursor_set(0);
    if (input_backend && input_backend->cursor_destroy && cursor != 0 && cursor != OS_CURSOR_NONE)
        input_backend->cursor_destroy(cursor);
}
void os_cursor_set(os_cursor cursor) {
    current_cursor = cursor;
    if (input_backend && input_backend->cursor_set) input_backend->cursor_set(cursor);
}
os_cursor os_cursor_current() { return current_cursor; }
