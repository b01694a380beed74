// Draws every dialog template of the program in a real window and saves what the window shows, one
// BMP file per template (NAME.bmp in the folder given, default the current one). Run it under Xvfb:
//   xvfb-run -a -s '-screen 0 1024x768x24' build/dev/tests/platform/sdl/dialog_shots shots
// Each dialog is shown with its template's texts (the procedures' own texts are not filled in), and
// closed with Escape once the window has shown it.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/os_backend.h"
#include "platform/os_dialogs.h"
#include "platform/os_present.h"
#include "platform/os_window.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_internal.h"
#include "resources/dialog_templates.h"
#include "tests/support/pump.h"

namespace {

os_window window = 0;
int ticks = 0;
std::string shot_path;

void push_escape() {
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(sdl_window_handle(window));
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        e.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&e);
    }
}

intptr_t proc(os_window w, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    if (id == OS_MSG_PAINT) {
        os_present_begin(w);
        os_present_fill(w, {0, 0, 9999, 9999}, 0x404040);
        os_present_end(w);
    }
    if (id == OS_MSG_TIMER && ++ticks == 4) {
        if (SDL_Surface* s = SDL_GetWindowSurface(sdl_window_handle(w))) SDL_SaveBMP(s, shot_path.c_str());
        push_escape();
    }
    return os_default_window_proc(w, id, wparam, lparam);
}

// Ends on Escape or Cancel (and on OK, for ENTER_STRING, which has no Cancel).
void dialog_proc(os_dialog& d, os_dialog_event e, int32_t id, int32_t) {
    if (e == os_dialog_event::command && (id == 1 || id == 2)) os_dialog_end(d, id);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    std::string error;
    if (!sdl_backend_install(&error)) {
        std::fprintf(stderr, "the sdl backend does not start: %s\n", error.c_str());
        return 1;
    }
    window = os_window_create("dialogs", {0, 0, 800, 600}, 0, proc);
    os_window_invalidate(window);
    pump_for(50);
    for (const os_dialog_template* t : dialog_templates()) {
        shot_path = folder + "/" + t->name + ".bmp";
        ticks = 0;
        os_set_timer(window, 1, 60);
        os_window_invalidate(window);
        os_dialog_run(window, *t, dialog_proc, nullptr, 2);
        os_kill_timer(window, 1);
        std::printf("%s\n", shot_path.c_str());
    }
    os_window_destroy(window);
    os_backend_active()->exiting(0);
    return 0;
}
