/*
 * Chooses the platform backend at start-up from the BRIVEL_PLATFORM environment variable and
 * installs it. A failed choice returns false and leaves its reason in one shared string, which the
 * caller reads afterwards.
 */
#include "platform/os_init.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/headless/headless_control.h"
#include "platform/os_backend.h"
#include "platform/os_module.h"
#include "platform/os_process.h"
#include "platform/os_system.h"

namespace {
std::string init_error;
}

bool os_init() {
    os_keep_freed_memory();
    os_exit_signals_install();
    const char* which = std::getenv("BRIVEL_PLATFORM");
    if (which && std::strcmp(which, "headless") == 0) {
        if (!headless_install_from_environment()) {
            init_error = "the headless log cannot be opened";
            return false;
        }
        return true;
    }
    // Unset and empty both fall through to sdl; the match is case-sensitive, so "SDL" is refused
    // as unknown.
    if (which && *which && std::strcmp(which, "sdl") != 0) {
        init_error = std::string("unknown BRIVEL_PLATFORM: ") + which;
        return false;
    }
#if BRIVEL_HAVE_SDL
    // The sdl backend is a module, loaded only when it is chosen.
    using install_fn = bool (*)(std::string*);
    std::string why;
    auto install = reinterpret_cast<install_fn>(os_module_entry("brivel_sdl.so", "brivel_sdl_backend_install", &why));
    if (!install) {
        init_error = "the sdl backend cannot be loaded: " + why;
        return false;
    }
    // The backend gets init_error itself, so a reason it writes there is what os_init_error
    // returns.
    return install(&init_error);
#else
    init_error = "this build has no sdl backend";
    return false;
#endif
}

// The pointer is into init_error, so a later change to that string can invalidate it.
const char* os_init_error() { return init_error.c_str(); }

const char* os_backend_name() {
    const os_backend* b = os_backend_active();
    return b ? b->name : "none";
}
