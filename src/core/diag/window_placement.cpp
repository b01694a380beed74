/*
 * Works out a window's new top-left corner from its current size and moves it there; both entry
 * points share the move, but only centring over a reference clamps to the screen.
 */
#include "core/diag/window_placement.h"

#include "platform/os_system.h"

namespace {

void move_to(os_window window, const os_rect& r, int x, int y) {
    os_window_move(window, {x, y, x + r.width(), y + r.height()});
}

// One axis of center_window: C++ division truncates towards zero, as the placement requires.
int centred(int ref_start, int ref_size, int size, int screen) {
    int v = ref_start + (ref_size - size) / 2;
    // This clamp must come before the one at 0: a 1000-wide window on an 800-wide screen gets -200
    // here, then 0.
    if (v + size > screen) v = screen - size;
    if (v < 0) v = 0;
    return v;
}

}  // namespace

void center_window(os_window window, os_window reference) {
    int sw, sh;
    os_screen_size(&sw, &sh);
    os_rect r = os_window_rect(window);
    os_rect ref = reference ? os_window_rect(reference) : os_rect{0, 0, sw, sh};
    move_to(window, r, centred(ref.left, ref.width(), r.width(), sw), centred(ref.top, ref.height(), r.height(), sh));
}

void center_window_on_screen(os_window window) {
    int sw, sh;
    os_screen_size(&sw, &sh);
    os_rect r = os_window_rect(window);
    move_to(window, r, (sw - r.width()) / 2, (sh - r.height()) / 2);
}
