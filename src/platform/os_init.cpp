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
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace {

// The sdl backend lives in a module beside the program, loaded only when it is chosen, so that a
// headless run never loads SDL and the many libraries it pulls in. The module stays loaded until
// the process ends.
bool sdl_module_install(std::string* error) {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, std::size_t(n)) : std::string();
    const std::size_t slash = path.find_last_of('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/brivel_sdl.so";
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        *error = std::string("the sdl backend cannot be loaded: ") + (why ? why : path.c_str());
        return false;
    }
    using install_fn = bool (*)(std::string*);
    auto install = reinterpret_cast<install_fn>(::dlsym(module, "brivel_sdl_backend_install"));
    if (!install) {
        *error = "the sdl backend module has no entry point: " + path;
        return false;
    }
    return install(error);
}

}  // namespace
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
    return sdl_module_install(&init_error);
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
