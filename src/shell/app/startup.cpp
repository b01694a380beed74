#include "shell/app/startup.h"

#include <cstdio>
#include <string>

#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/boot_dialog.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/diag/report_error.h"
#include "core/files/crc.h"
#include "core/files/save_path.h"
#include "core/files/vfs.h"
#include "core/vm/events.h"
#include "core/vm/main_loop.h"
#include "core/vm/random.h"
#include "core/vm/script_object.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "core/vm/value_stack.h"
#include "graphics/display/window_geometry.h"
#include "graphics/sprite/sprite.h"
#include "graphics/text/glyph_cache.h"
#include "platform/os_clock.h"
#include "platform/os_dialogs.h"
#include "platform/os_files.h"
#include "platform/os_menu.h"
#include "platform/os_present.h"
#include "platform/os_process.h"
#include "platform/os_system.h"
#include "platform/os_window.h"
#include "shell/app/graphics_startup.h"
#include "shell/app/install.h"
#include "shell/app/shutdown.h"
#include "shell/app/startup_hooks.h"
#include "shell/folders/hdd_cache.h"
#include "shell/folders/save_folders.h"
#include "shell/input/input_install.h"
#include "shell/input/input_state.h"
#include "shell/window/main_window_handler.h"
#include "shell/window/window_settings.h"

namespace {

constexpr uint32_t init_function = crc32_of("$init@GLOBAL");
// The timer with which the main window handler follows the window in front.
constexpr uint32_t foreground_timer = 0x10002;

std::string arguments;
int saved_window_state = 0;  // WinStat as start-up found it
void (*trace_step)(std::string_view) = nullptr;

// Registers one family of sets, "name12" down to "name1" and then "name". Sets that decide the kind
// of run pass each registration's result to it; sets of archives a fast-read folder may copy have
// their copy refreshed first. The thirteen names are looked up as one batch of the file layer, so
// the folders they are sought in are checked once, not once a name.
void register_family(const char* family, bool sound_only, bool decides = false, bool cached = false) {
    os_files_batch batch;
    for (int n = 12; n >= 0; --n) {
        std::string name(family);
        if (n) name += std::to_string(n);
        if (cached) hdd_cache_refresh(name);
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

// Loose files of the game's folder are found before the data sets.
void use_current_folder() { vfs_set_base_folder(os_current_folder()); }

void exit_handler_and_seed() {
    os_at_exit(atexit_restore);
    hdd_cache_discard = 0;
    random_seed_from_clock();
}

void check_processor() {
    if (os_cpu_has_mmx()) return;
    error_box_text("システム要件を満たしていません。\nＭＭＸ対応ＣＰＵが必須となっております。");
    os_exit(-1);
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
            error_box_text(
                "起動に必要なファイルが不足しています。\nインストールの異常終了、起動するフォルダ異常、等を確認"
                "してください。\nショートカットからの起動は作業フォルダの設定をご確認ください。");
            os_exit(-1);
        }
    }
    env_load(name);
    skip_preference_load();
}

// The launcher of a game is another program; its window is left alone, so no message leaves this
// program. The folders are what this step prepares.
void prepare_folders() { save_base_folder_setup(); }

// A second instance is told so and ends; a lock that cannot be made says nothing of other
// instances, so the game runs.
void keep_single_instance() {
    const std::string& title = env_titlebar();
    switch (os_single_instance(title)) {
        case os_instance::first: return;
        case os_instance::unavailable:
            std::fprintf(stderr, "brivel: the single-instance lock cannot be made; running without it\n");
            return;
        case os_instance::other_running:
            os_message_box(0, "既に起動中です", title.c_str(), os_box_buttons::ok, os_box_icon::error, false);
            os_exit(0);
    }
}

// The crash flag stays set from here to the orderly end; a development run that finds it set offers
// to throw the HDD cache away, since a damaged copy may have caused the crash.
void check_abnormal_end() {
    if (reg_value_int(reg_value::AbnormalTerminateFlg) != 0 && run_mode != 1) {
        os_box_answer a = os_message_box(0,
                                         "前回のプログラム実行時に異常終了が確認されました。\n繰り返し異常終了が確認さ"
                                         "れる場合はＨＤＤキャッシュの破損"
                                         "が考えられます。\n\nＨＤＤキャッシュを破棄しますか？（推奨）\n",
                                         "異常終了の検出", os_box_buttons::yesno, os_box_icon::warning, false);
        if (a == os_box_answer::yes) hdd_cache_discard = 1;
    }
    reg_value_set_flush(reg_value::AbnormalTerminateFlg, 1);
}

void swap_mci_and_free_area() {
    mci_extensions_swap();
    set_free_client_area(env_freefixclientarea());
}

void register_data_sets() {
    if (run_mode == 0) boot_dialog_show(0, "NAMECACHE");
    register_family("scenario", false);
    register_family("data", false, false, true);
    register_family("slowdata", false, false, true);
    register_family("stream", true, false, true);
    register_family("voice", true, false, true);
    add_source_set(env_cachefolder(), false);
    boot_dialog_close();
    vfs_load_object_key();
}

// The handlers that exist before the window, in the chain's order.
void join_first_handlers() {
    main_window_handler_install();
    graphics_startup_paint();
    input_reset();
    capslock_force(0);
}

bool development_status_bar() { return env_forcedistribute() == 0 && run_mode != 1; }

void open_window() {
    os_rect rect{0, 0, env_client_width(), env_client_height()};
    uint32_t style = OS_WINDOW_HIDDEN | (env_freefixclientarea() ? uint32_t(OS_WINDOW_RESIZABLE) : 0u);
    window_start_place place;
    saved_window_state = settings_load_registry(&place, style, rect.width(), rect.height(), window_screen_now());
    if (reg_value_int(reg_value::SaveScreenpos) != 0 && !place.default_position)
        rect = {place.x, place.y, place.x + rect.width(), place.y + rect.height()};
    else
        style |= OS_WINDOW_DEFAULT_POSITION;
    os_window window = os_window_create(env_titlebar().c_str(), rect, style, main_window_proc);
    if (!window) {
        std::fprintf(stderr, "brivel: the window cannot be created\n");
        os_exit(-1);
    }
    main_window_set(window);
    main_window_menu_show(window);
    if (development_status_bar())
        os_window_set_status_text(
            window,
            "ヘルプ -> バージョン情報で変数のウオッチが可能です　↑この部分にゴミが出るのはデバッグ"
            "モードでの仕様です。製品では大丈夫です");
}

// The settings read once, now that the menu is trimmed.
void cache_settings() {
    movie_play_method();
    env_useextrasetup();
    env_tategaki();
}

// The glyph cache files of the settings' fonts are made once, before the first text needs them.
void glyph_caches_sound_debugger() {
    if (env_loadsavedisable() == 0) {
        font_cache_build();
        font_cache_build2();
    }
    startup_hooks.sound_device_open();
    startup_hooks.debugger_link_open();
}

// The bar of KOSTANEMENU was hidden when the menu was shown in the window.
void hide_menu_bar_and_show() {
    os_window window = main_window();
    os_window_show(window, true);
    main_loop_hooks.menu_update_checks();
}

void callbacks_topmost_screensaver() {
    abort_hook_arm();
    input_startup();
    os_window_set_topmost(main_window(), get_topmost() != 0);
    os_screensaver_inhibit(true);
}

void timer_and_user_settings() {
    os_set_timer(main_window(), foreground_timer, 100);
    fast_read_editor_read();
    startup_hooks.user_settings_read();
}

void screen_page_and_reset() {
    graphics_startup_screen();
    script_state_reset();
    orderly_exit_register();
}

struct startup_step {
    const char* name;
    void (*run)();
};

// In this order: each step may use what the ones before it prepared.
constexpr startup_step startup_steps[] = {
    {"exit handler", exit_handler_and_seed},
    {"install", subsystems_install},
    {"run mode",
     [] {
         use_current_folder();
         probe_run_mode();
     }},
    {"processor", check_processor},
    {"settings", read_settings},
    {"folders", prepare_folders},
    {"single instance", keep_single_instance},
    {"abnormal end", check_abnormal_end},
    {"mci", swap_mci_and_free_area},
    {"data sets", register_data_sets},
    {"handlers", join_first_handlers},
    {"window", open_window},
    {"settings cache", cache_settings},
    {"glyph caches", glyph_caches_sound_debugger},
    {"show", hide_menu_bar_and_show},
    {"geometry", graphics_startup_geometry},
    {"callbacks", callbacks_topmost_screensaver},
    {"timer", timer_and_user_settings},
    {"screen page", screen_page_and_reset},
};

// The start script's "$init@GLOBAL" runs once under the full main loop; everything it registers
// survives every later reset.
void run_init() {
    const std::string& start = env_startup();
    main_loop_hooks.load_object(start.c_str());
    load_script_object(start);
    uint32_t init = lookup_function(init_function);
    if (!init) {
        error_box_text("[start.bsv]に $init@GLOBAL 関数がありません");
        orderly_exit();
    }
    current_frame->ip = init;
    event_defer_removal(1);
    script_main_loop();
    graphics_keep_init_state();
    event_protect_all();
    event_defer_removal(0);
}

// Puts the main thread at the entry of the pending script, or of the start script. A script without
// entry is reported, and the main thread is left waiting without end, so menus, loads and quitting
// still work.
bool choose_script() {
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
        return false;
    }
    current_frame->ip = entry;
    return true;
}

// Without an entry the main thread has nothing to run: the window's messages and the system requests
// are served until a request asks for a load or a new start, or the program ends.
int serve_without_entry() {
    set_stop_code(stop_run);
    for (;;) {
        pump_messages();
        if (!main_loop_hooks.sprite_update_locked()) main_loop_hooks.system_request_dispatch();
        if (stop_code == stop_load || stop_code == stop_end) return stop_code;
        os_sleep_ms(1);
    }
}

// The run cycle: reset, choose the script, raise the start event, run the loop; a load runs again
// from the restored state, an end starts the cycle over, anything else ends the program in order.
[[noreturn]] void run_cycle() {
    for (;;) {
        script_state_reset();
        bool runnable = choose_script();
        int after_load = 0, window_flag = 0;
        for (;;) {
            vm_push_int(window_flag);
            vm_push_string("");
            vm_push_int(after_load);
            event_send(start_event, 3, false);
            int result = runnable ? script_main_loop() : serve_without_entry();
            runnable = true;
            dirty_tile_grid_release_screen_hold();
            main_loop_hooks.movie_close();
            if (result == stop_end) break;
            if (result != stop_load) orderly_exit();
            script_state_reset();
            window_flag = startup_hooks.save_file_read_pending();
            startup_hooks.audio_state_restore();
            after_load = 1;
        }
    }
}

}  // namespace

void program_arguments_set(std::string_view text) { arguments = std::string(text); }
const std::string& program_arguments() { return arguments; }

void startup_trace_set(void (*trace)(std::string_view step)) { trace_step = trace; }

void program_start() {
    for (const startup_step& step : startup_steps) {
        if (trace_step) trace_step(step.name);
        step.run();
    }
}

void program_run() {
    run_init();
    graphics_enter_initial_mode(saved_window_state);
    run_cycle();
}
