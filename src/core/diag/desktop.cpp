/*
 * Reduces desktop requests to resetting a count, storing two settings and raising a window; a
 * style other than 1 or 2 stores "0" twice.
 */
#include "core/diag/desktop.h"

#include "platform/os_store.h"

window_snapshot_list window_snapshot{};

void windows_snapshot() { window_snapshot.count = 0; }

void windows_restore() {}

void set_wallpaper(const char*, int style) {
    constexpr const char* key = "Control Panel\\Desktop";
    os_store_write(key, "TileWallpaper", style == 1 ? "1" : "0", false);
    os_store_write(key, "WallpaperStyle", style == 2 ? "2" : "0", false);
}

void force_foreground(os_window window) { os_window_to_front(window); }
