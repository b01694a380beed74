// The program: brings the platform up, then the start-up and the run cycle of shell/app/startup.h.
#include <cstdio>

#include "platform/os_init.h"
#include "shell/app/startup.h"

int main() {
    if (!os_init()) {
        std::fprintf(stderr, "brivel: %s\n", os_init_error());
        return 1;
    }
    program_start();
    program_run();
}
