/*
 * Tracks whether the cursor is hidden and which one comes back afterwards. Hiding stores the
 * current cursor and sets the invisible one, restoring puts the stored one back, and the message
 * handler keeps the invisible one in place in between. They share one cursor record, which also
 * owns the script cursor until it is replaced or cleared.
 */
#include "shell/input/cursor.h"

#include <cstdio>
#include <vector>

#include "core/diag/main_window.h"
#include "platform/os_files.h"
#include "platform/os_input.h"
#include "shell/input/cur_file.h"
#include "shell/input/input_state.h"

namespace {

struct cursor_record {
    bool hidden = false;
    os_cursor remembered = 0;
    os_cursor script_cursor = 0;
};

cursor_record cursor;

// A cursor file has a few kilobytes; anything past this is no cursor.
constexpr std::size_t cursor_file_limit = 1 << 20;

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
    os_file f = os_file_open(path, "rb");
    if (!f) return false;
    uint8_t buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        out->insert(out->end(), buffer, buffer + n);
        if (out->size() > cursor_file_limit) return false;
    }
    return true;
}

}  // namespace

void cursor_hide() {
    // A second hide would remember the invisible cursor as the one to restore.
    if (cursor.hidden || !mouse_in_view()) return;
    cursor.remembered = os_cursor_current();
    cursor.hidden = true;
    os_cursor_set(OS_CURSOR_NONE);
}

void cursor_restore() {
    if (!cursor.hidden) return;
    cursor.hidden = false;
    os_cursor_set(cursor.remembered);
}

bool cursor_is_shown() { return !cursor.hidden; }

bool cursor_set_shown(bool shown) {
    bool before = cursor_is_shown();
    if (shown)
        cursor_restore();
    else
        cursor_hide();
    return before;
}

void script_cursor_load(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, &bytes)) return;
    std::optional<os_cursor_image> image = cur_file_read(bytes);
    // A failure up to here leaves the previous script cursor in use.
    if (!image) return;
    os_cursor made = os_cursor_create(*image);
    if (!made) return;
    os_cursor old = cursor.script_cursor;
    cursor.script_cursor = made;
    // While hidden, the new cursor just waits for cursor_restore.
    if (cursor.hidden)
        cursor.remembered = made;
    else
        os_cursor_set(made);
    // Freed last, after the new cursor has taken its place, so a cursor in use isn't destroyed.
    if (old) os_cursor_destroy(old);
}

int cursor_message_handler(os_window, uint32_t msg, uintptr_t, intptr_t) {
    if (msg != OS_MSG_SETCURSOR || !cursor.hidden) return 0;
    os_cursor_set(OS_CURSOR_NONE);
    msg_handler_result(1);
    return 1;
}

void cursor_state_clear() {
    if (cursor.script_cursor) os_cursor_destroy(cursor.script_cursor);
    cursor = cursor_record{};
}
