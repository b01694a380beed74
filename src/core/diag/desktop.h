// Desktop services around display-mode changes and the wallpaper built-in.
//
// They stand for operations on other programs and on the whole desktop, which this program never
// changes: the window snapshot records no other program's window, the wallpaper settings go to this
// program's own store only, and forcing to the foreground raises only this program's own windows.
// Failures are silent. Main thread only.
#pragma once
#include <array>
#include <cstdint>

#include "platform/os_window.h"

constexpr int window_snapshot_max = 100;

// One window recorded before a display-mode change, put back after it.
struct window_snapshot_record {
    os_window window;
    int32_t minimised_by_us;  // minimised by the snapshot, restored first
    os_rect placement;
};

struct window_snapshot_list {
    std::array<window_snapshot_record, window_snapshot_max> records;
    int count;
};
extern window_snapshot_list window_snapshot;

// Empties the list and records the other programs' windows: there are none this program may touch,
// so the count stays 0.
void windows_snapshot();
// Puts every recorded window back: with no records, nothing changes.
void windows_restore();

// The wallpaper settings under "Control Panel\Desktop" of the store: TileWallpaper "1" for style 1
// (tiled), else "0"; WallpaperStyle "2" for style 2 (stretched), else "0". The desktop's wallpaper
// itself is never changed.
void set_wallpaper(const char* image_path, int style);

// Brings the window to the front of this program's windows. It never takes the focus from another
// program, so there is nothing to wait for.
void force_foreground(os_window window);
