#include "shell/app/startup.h"

#include <cstdio>
#include <string>

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/boot_dialog.h"
#include "core/diag/machine.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/diag/report_error.h"
#include "core/files/crc.h"
#include "core/files/save_path.h"
#include "core/files/vfs.h"
#include "core/vm/events.h"
#include "core/vm/main_loop.h"
#include "core/vm/random.h"
#include "core/vm/read_marks.h"
#include "core/vm/script_object.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "graphics/sprite/sprite.h"
#include "graphics/text/glyph_cache.h"
#include "media/sound/sound_install.h"
#include "platform/os_files.h"
#include "platform/os_process.h"
#include "platform/os_window.h"
#include "shell/app/graphics_startup.h"
#include "shell/app/install.h"
#include "shell/input/input_install.h"

namespace {

constexpr uint32_t init_function = crc32_of("$init@GLOBAL");

// Registers one family of sets, "name12" down to "name1" and then "name". Sets that decide the kind
// of run pass each registration's result to it.
void register_family(const char* family, bool sound_only, bool decides = false) {
    for (int n = 12; n >= 0; --n) {
        std::string name(family);
        if (n) name += std::to_string(n);
        int kind = add_source_set(name, sound_only);
        if (decides) set_run_mode(kind);
    }
}

// The update and fast-data sets decide the kind of run: the last one found decides, a folder makes a
// development run and an archive with 64-bit keys a packaged one; without one the run is packaged.
void probe_run_mode() {
    set_run_mode(-2);
    register_family("update", false, true);
    register_family("fastdata", false, true);
    if (run_mode == -2) run_mode = 1;
}

// Loose files of the game's folder are found before the data sets, and save data, read marks and the
// debug log are kept there.
void use_current_folder() {
    std::string here = os_current_folder();
    vfs_set_base_folder(here);
    set_save_base_folder(here);
}

// Finds and reads the settings file; when it is missing the program's folder becomes the current
// folder once and the data sets are probed again.
void read_settings() {
    std::string name = settings_file_name();
    if (!vfs_exists(name)) {
        os_set_current_folder(os_program_folder());
        use_current_folder();
        probe_run_mode();
        if (!vfs_exists(name)) {
            error_box_text("起動に必要なファイルが不足しています。\nインストールの異常終了、起動するフォルダ異常、等を確認"
                           "してください。\nショートカットからの起動は作業フォルダの設定をご確認ください。");
            os_exit(-1);
        }
    }
    env_load(name);
}

void register_data_sets() {
    if (run_mode == 0) boot_dialog_show(0, "NAMECACHE");
    register_family("scenario", false);
    register_family("data", false);
    register_family("slowdata", false);
    register_family("stream", true);
    register_family("voice", true);
    add_source_set(env_cachefolder(), false);
    boot_dialog_close();
}

void open_window() {
    os_rect rect{0, 0, env_client_width(), env_client_height()};
    os_window window = os_window_create(env_titlebar().c_str(), rect, 0, main_window_proc);
    if (!window) {
        std::fprintf(stderr, "brivel: the window cannot be created\n");
        os_exit(-1);
    }
    main_window_set(window);
}

// The glyph cache files of the settings' fonts are made once, before the first text needs them.
void build_glyph_caches() {
    if (env_loadsavedisable() != 0) return;
    font_cache_build();
    font_cache_build2();
}


// The start script's "$init@GLOBAL" runs once under the full main loop; everything it registers
// survives every later reset.
void run_init() {
    const std::string& start = env_startup();
    main_loop_hooks.load_object(start.c_str());
    load_script_object(start);
    uint32_t init = lookup_function(init_function);
    if (!init) {
        error_box_text("[start.bsv]に $init@GLOBAL 関数がありません");
        os_exit(0);
    }
    current_frame->ip = init;
    event_defer_removal(1);
    script_main_loop();
    event_protect_all();
    event_defer_removal(0);
}

// Puts the main thread at the entry of the pending script, or of the start script.
void choose_script() {
    std::string name = pending_script();
    bool pending = !name.empty();
    if (!pending) {
        name = env_startup();
        main_loop_hooks.load_object(name.c_str());
    }
    set_pending_script("");
    script_object* object = load_script_object(name);
    uint32_t entry = script_entry_address(object);
    if (!entry) {
        report_error("[%s]実行関数が設定されていません。", pending ? name.c_str() : "start.bvs");
        return;
    }
    current_frame->ip = entry;
}

// The run cycle: reset, choose the script, raise the start event, run the loop; a load runs again
// from the restored state, an end starts the cycle over.
[[noreturn]] void run_cycle() {
    for (;;) {
        script_state_reset();
        choose_script();
        int after_load = 0;
        for (;;) {
            vm_push_int(0);
            vm_push_string("");
            vm_push_int(after_load);
            event_send(start_event, 3, false);
            int result = script_main_loop();
            dirty_tile_grid_release_screen_hold();
            main_loop_hooks.movie_close();
            if (result != stop_load) break;
            script_state_reset();
            after_load = 1;
        }
    }
}

}  // namespace

void program_start() {
    random_seed_from_clock();
    subsystems_install();
    use_current_folder();
    probe_run_mode();
    read_settings();
    skip_preference_load();
    register_data_sets();
    vfs_load_object_key();
    open_window();
    build_glyph_caches();
    sound_startup();
    graphics_startup();
    input_startup();
    os_at_exit(save_readmarks);  // the writer makes the save folder itself
    os_at_exit(font_cache_flush);
    script_state_reset();
}

void program_run() {
    run_init();
    graphics_keep_init_state();
    graphics_enter_initial_mode();
    run_cycle();
}
