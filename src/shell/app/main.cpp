// The program: started from the game's folder.
#include <cstdio>
#include <string>

#include "core/diag/main_window.h"
#include "core/files/vfs.h"
#include "core/vm/run_mode.h"
#include "platform/os_clock.h"
#include "platform/os_init.h"
#include "platform/os_process.h"
#include "platform/os_window.h"

namespace {

constexpr const char* default_title = "ＢＲＩＶＥＬ　スクリプトエンジン";

// Registers one family of sets, "name12" down to "name1" and then "name"; returns the kinds found.
void register_family(const char* family, bool sound_only, std::string* found, int* last_kind) {
    for (int n = 12; n >= 0; --n) {
        std::string name = n ? family + std::to_string(n) : std::string(family);
        int kind = add_source_set(name, sound_only);
        if (kind < 0) continue;
        if (last_kind) *last_kind = kind;
        *found += " " + name + (kind == 0 ? "/" : ".arc");
    }
}

}  // namespace

int main() {
    if (!os_init()) {
        std::fprintf(stderr, "brivel: %s\n", os_init_error());
        return 1;
    }

    // The update and fast-data sets decide the kind of run: the last one found decides, a folder
    // makes a development run and an archive with 64-bit keys a packaged one.
    std::string found;
    int deciding = -1;
    register_family("update", false, &found, &deciding);
    register_family("fastdata", false, &found, &deciding);
    run_mode = deciding == 0 ? 0 : 1;
    for (const char* family : {"scenario", "data", "slowdata"}) register_family(family, false, &found, nullptr);
    for (const char* family : {"stream", "voice"}) register_family(family, true, &found, nullptr);
    vfs_load_object_key();

    os_window window = os_window_create(default_title, {0, 0, 640, 480}, 0, main_window_proc);
    if (!window) {
        std::fprintf(stderr, "brivel: the window cannot be created\n");
        os_exit(-1);
    }
    main_window_set(window);

    std::printf("brivel: %s run, data sets:%s\n", run_mode == 0 ? "development" : "packaged",
                found.empty() ? " none" : found.c_str());
    std::printf("brivel: this build cannot run scripts yet; close the window to end\n");
    std::fflush(stdout);

    for (;;) {
        pump_messages();  // the quit message that closing the window posts ends the program here
        os_sleep_ms(1);
    }
}
