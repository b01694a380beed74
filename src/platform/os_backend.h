// The record a backend fills: the few operations that differ between the headless and the sdl
// backend. Everything else of the platform layer (windows table, message queue, timers, files, store,
// processes) is common code that calls these. Internal to src/platform.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/os_clock.h"
#include "platform/os_dialogs.h"
#include "platform/os_window.h"

struct os_window_state {
    std::string title;  // Shift-JIS
    os_rect rect;
    uint32_t style;
    bool visible;
    bool minimised;
};

enum : uint32_t { OS_UPDATE_TITLE = 1, OS_UPDATE_RECT = 2, OS_UPDATE_VISIBLE = 4 };

struct os_backend {
    const char* name;
    uint32_t (*time_ms)();
    void (*sleep_ms)(uint32_t ms);
    os_local_time (*now)();
    // Turns pending native events into posted messages. May be null.
    void (*collect_events)();
    // A window was created, changed (the os_update bits say what) or destroyed.
    bool (*window_open)(os_window window, const os_window_state& state);
    void (*window_update)(os_window window, const os_window_state& state, uint32_t what);
    void (*window_close)(os_window window);
    // Fills the client size; may change state.minimised.
    void (*window_client_size)(os_window window, os_window_state& state, int* width, int* height);
    void (*window_to_front)(os_window window);
    // Shows a box on the main thread.
    os_box_answer (*message_box)(os_window owner, const char* text, const char* caption, os_box_buttons buttons,
                                 os_box_icon icon, bool topmost);
    std::optional<std::string> (*clipboard_get)();
    bool (*clipboard_set)(std::string_view text);
    void (*screen_size)(int* width, int* height);
    // The program is ending with this code (after the clean-up steps).
    void (*exiting)(int code);
    // Hands a checked link or document (Shift-JIS) to the desktop's opener. False when nothing opens it.
    bool (*desktop_open)(const std::string& target);
    // The desktop's whole rectangle over every screen. May be null: the screen's size at 0, 0.
    os_rect (*virtual_screen)();
    // Whether the medium of an existing host path is removable or read-only. May be null: the
    // system's own answer (os_medium_removable_on_host).
    bool (*medium_removable)(const std::string& host_path);
    // Runs a modal dialog's loop until the procedure ends it (os_dialogs.h): takes the player's
    // input into the controls through os_dialog_press and its siblings, delivers its timers with
    // os_dialog_tick. May be null: the dialog takes its default command at once.
    void (*dialog_loop)(os_dialog& dialog);
    // The common file dialogs. May be null: every file dialog is cancelled.
    std::optional<std::string> (*file_dialog)(const os_file_dialog_request& request, bool* failed);
};

// A backend's lockstep of worker threads (os_clock.h), installed after the backend itself; without
// one (os_backend_install forgets it) a worker sleeps as any thread does.
struct os_worker_backend {
    void (*announce)();
    void (*begin)();
    void (*end)();
    void (*sleep_ms)(uint32_t ms);
};
void os_workers_install(const os_worker_backend* workers);

// The system's answer to os_medium_removable for a host path.
bool os_medium_removable_on_host(const std::string& host_path);

// The sdl backend's opener: xdg-open, started with an argument vector.
bool os_desktop_open_with_xdg(const std::string& target);

// A backend calls this when another program changed the clipboard.
void os_clipboard_changed_outside();

// Installs the backend; the calling thread becomes the main thread. Replaces any earlier one and
// forgets every window, queued message and timer.
void os_backend_install(const os_backend* backend);
const os_backend* os_backend_active();
