// The sdl backend's input side: joysticks through SDL_Joystick, capture, clip and warp of the
// pointer inside the main window, the IME as SDL text input, and colour cursors.
#include "platform/sdl/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <map>

#include "platform/os_input.h"
#include "platform/sdl/sdl_imgui.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_present.h"

namespace {

// Puts SDL behind the platform layer's input table: sdl_input_install hands the table over, and
// the s_ functions then do the work when it is called through. Pointer functions act on the window
// os_window_first gives at that moment and convert between its client coordinates and SDL's.
// Opened joysticks and created cursors are kept in the variables here between calls.
SDL_Joystick* joysticks[2] = {nullptr, nullptr};
std::map<os_cursor, SDL_Cursor*> cursors;
os_cursor next_cursor = 1;
SDL_Cursor* arrow = nullptr;

SDL_Window* main_sdl_window() { return sdl_window_handle(os_window_first()); }

// Joystick n is the n-th device SDL lists, opened on first use and again after it went away.
bool s_joystick_read(int which, os_joystick_state* out) {
    // A reference, so that closing and reopening below update the kept slot. It indexes the array
    // before any check: which must be 0 or 1.
    SDL_Joystick*& j = joysticks[which];
    if (j && !SDL_JoystickGetAttached(j)) {
        SDL_JoystickClose(j);
        j = nullptr;
    }
    if (!j) {
        // An error from SDL_NumJoysticks is negative, so it also ends here as "no joystick".
        if (which >= SDL_NumJoysticks()) return false;
        j = SDL_JoystickOpen(which);
        if (!j) return false;
    }
    // Refreshes the state now, so the values read below don't depend on when events were last
    // collected.
    SDL_JoystickUpdate();
    // SDL's axes run -32768 ... 32767; ours 0 ... 65535.
    out->x = uint32_t(int32_t(SDL_JoystickGetAxis(j, 0)) + 32768);
    // A centred axis reads 0 and becomes 32768; the ends become 0 and 65535.
    out->y = uint32_t(int32_t(SDL_JoystickGetAxis(j, 1)) + 32768);
    out->buttons = 0;
    // The mask has 32 bits, and a shift by 32 or more would be undefined, so further buttons are
    // left out.
    int count = std::min(SDL_JoystickNumButtons(j), 32);
    for (int b = 0; b < count; ++b)
        if (SDL_JoystickGetButton(j, b)) out->buttons |= 1u << b;
    return true;
}

void s_mouse_capture(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

void s_mouse_clip(const os_rect* r) {
    SDL_Window* w = main_sdl_window();
    if (!w) return;
    // Null lifts the confinement.
    if (!r) {
        SDL_SetWindowMouseRect(w, nullptr);
        return;
    }
    // Client coordinates lie below the room kept for the bar.
    SDL_Rect rect{r->left, r->top + sdl_imgui_room_now(os_window_first()), r->width(), r->height()};
    SDL_SetWindowMouseRect(w, &rect);
}

void s_mouse_warp(int x, int y) {
    SDL_Window* w = main_sdl_window();
    if (!w) return;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w, &cw, &ch);
    int room = sdl_imgui_room_now(os_window_first());
    // The upper bounds are kept from falling below the lower ones, as std::clamp requires. With a
    // 640x500 window and a room of 20, y = -5 becomes 15 and is raised to 20, while y = 480
    // becomes 500 and is cut to 499.
    SDL_WarpMouseInWindow(w, std::clamp(x, 0, std::max(cw - 1, 0)), std::clamp(y + room, room, std::max(ch - 1, room)));
}

bool s_mouse_position(int* x, int* y) {
    SDL_Window* w = main_sdl_window();
    if (!w) return false;
    // Without mouse focus SDL_GetMouseState may hold an old position, so the place is worked out
    // from the screen position. It can be negative: pointer at 900, window at 1000, gives -100.
    if (SDL_GetMouseFocus() != w) {
        int gx, gy, wx, wy;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(w, &wx, &wy);
        *x = gx - wx;
        *y = gy - wy;
    } else {
        SDL_GetMouseState(x, y);
    }
    sdl_present_window_to_client(os_window_first(), x, y);
    return true;
}

void s_ime_enable(bool on) {
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

os_cursor s_cursor_create(const os_cursor_image& image) {
    // The row copies below read width times height pixels, so the sizes must agree. 0 is the
    // failure result; real handles start at 1.
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return 0;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return 0;
    // Copied row by row because the surface's pitch may be larger than width * 4.
    for (int y = 0; y < image.height; ++y)
        SDL_memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &image.pixels[std::size_t(y) * std::size_t(image.width)],
                   std::size_t(image.width) * 4);
    SDL_Cursor* c = SDL_CreateColorCursor(s, image.hot_x, image.hot_y);
    // SDL's cursor keeps its own copy of the picture, so the surface can go whether or not the
    // cursor was made.
    SDL_FreeSurface(s);
    if (!c) return 0;
    cursors[next_cursor] = c;
    // Handles count upwards, so destroying a cursor does not free its number for the next one.
    return next_cursor++;
}

void s_cursor_destroy(os_cursor cursor) {
    auto it = cursors.find(cursor);
    if (it == cursors.end()) return;
    SDL_FreeCursor(it->second);
    cursors.erase(it);
}

void s_cursor_set(os_cursor cursor) {
    if (cursor == OS_CURSOR_NONE) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    // A handle that is unknown or already destroyed falls back to the arrow.
    auto it = cursors.find(cursor);
    if (it != cursors.end())
        SDL_SetCursor(it->second);
    else if (arrow)
        SDL_SetCursor(arrow);
}

constexpr os_input_backend sdl_input_backend = {
    .joystick_read = s_joystick_read,
    .mouse_capture = s_mouse_capture,
    .mouse_clip = s_mouse_clip,
    .mouse_warp = s_mouse_warp,
    .mouse_position = s_mouse_position,
    .ime_enable = s_ime_enable,
    .cursor_create = s_cursor_create,
    .cursor_destroy = s_cursor_destroy,
    .cursor_set = s_cursor_set,
};

}  // namespace

void sdl_input_install() {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    // Kept across installs, so a second call does not make another arrow.
    if (!arrow) arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    os_input_backend_install(&sdl_input_backend, (SDL_GetModState() & KMOD_CAPS) != 0);
}
