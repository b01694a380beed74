// The entry point of the sdl backend's module: the one name the program looks up after loading it.
// Everything else the module needs of the platform layer it takes from the program.
#include <string>

#include "platform/sdl/sdl_backend.h"

extern "C" __attribute__((visibility("default"))) bool brivel_sdl_backend_install(std::string* error) {
    return sdl_backend_install(error);
}
