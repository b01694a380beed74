#include "platform/os_init.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/headless/headless_control.h"
#include "platform/os_backend.h"
#include "platform/os_process.h"
#include "platform/os_system.h"

namespace {
std::string init_error;
}

#if BRIVEL_HAVE_SDL
#include "platform/sdl/sdl_backend.h"
#endif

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
    if (which && *which && std::strcmp(which, "sdl") != 0) {
        init_error = std::string("unknown BRIVEL_PLATFORM: ") + which;
        return false;
    }
#if BRIVEL_HAVE_SDL
    return sdl_backend_install(&init_error);
#else
    init_error = "this build has no sdl backend";
    return false;
#endif
}

const char* os_init_error() { return init_error.c_str(); }

const char* os_backend_name() {
    const os_backend* b = os_backend_active();
    return b ? b->name : "none";
}
