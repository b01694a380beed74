// The main window handler: menu commands, function keys, the close box, drops and the bar's checks.
#include "shell/window/main_window_handler.h"

#include <array>
#include <string_view>

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/debug_log.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/vm/main_loop.h"
#include "core/vm/skip_state.h"
#include "core/vm/thread.h"
#include "platform/os_drop.h"
#include "platform/os_files.h"
#include "platform/os_input.h"
#include "platform/os_keys.h"
#include "platform/os_menu.h"
#include "platform/os_process.h"
#include "platform/sjis.h"
#include "resources/main_menus.h"
#include "shell/dialogs/about_dialogs.h"
#include "shell/dialogs/screen_capture.h"
#include "shell/dialogs/settings_dialogs.h"
#include "shell/input/input_state.h"
#include "shell/window/system_requests.h"
#include "shell/window/window_hooks.h"

// Set by any compiler reply, whether it reports success or failure.
int32_t compiler_reply_flag = 0;

namespace {

// The longest dropped path taken; a longer one is refused whole.
constexpr std::size_t dropped_path_max = 259;

// The bar made by main_window_handler_install, kept here so that it can be shown again and finally
// destroyed.
os_menu built_menu = 0;
// The same handle as built_menu while the bar is kept off the window, otherwise 0. Being nonzero
// is what switches on the Alt and F10 handling; it is not a second menu to destroy.
os_menu hidden_menu = 0;
// Keeps a second close request from opening another question while one is on screen.
bool quit_confirm_open = false;
// True from an accepted drop until the next compiler reply, so that only a reply to a drop stops
// the running threads.
bool drop_compile_pending = false;
bool drops_accepted = false;

int32_t movie_method_shown() { return reg_value_int(reg_value::MoviePlayMethod); }

// --- Menu commands.

void skip_command(int32_t mode) {
    skip_button_inject();
    set_skip_state(mode);
}

void wide_mode_toggle() {
    // Flips a stored 0 or 1. The new value is in the registry before the request goes out.
    int wide = 1 - reg_value_int(reg_value::WideMode);
    reg_value_set(reg_value::WideMode, wide);
    os_menu_check(main_menu(), 40049, wide != 0);
    system_request_ask(94);
}

void about() {
    if (run_mode == 0) {
        window_hooks.title_show_position();
        about_dialog(true);
    } else {
        about_dialog(false);
    }
}

// Switching on restores the configured value from env_joyuse rather than a fixed 1.
void joystick_toggle() { joystick_use_set(reg_options.joystick_mode != 0 ? 0 : env_joyuse()); }

void page_up_to_own_queue() {
    // Press and release are posted as a pair, so the key does not stay down.
    os_post_key(OS_VK_PRIOR, true);
    os_post_key(OS_VK_PRIOR, false);
}

struct menu_command {
    uint32_t id;
    void (*action)();
};

// Lambdas without captures convert to plain function pointers, which lets the table be constexpr.
// The first entry posts a close message instead of ending the program, so the menu and the close
// box share on_close.
constexpr menu_command menu_commands[] = {
    {40001, [] { os_post_message(main_window(), OS_MSG_CLOSE, 0, 0); }},
    {40002, [] { screen_mode_switch(1); }},
    {40003, [] { screen_mode_switch(0); }},
    {40004, about},
    {40005, [] { general_builtin_hooks.speed_dialog(); }},
    {40006, [] { general_builtin_hooks.volume_dialog(); }},
    {40007, [] { screen_capture(); }},
    {40008, [] { skip_command(4); }},
    {40009, [] { system_request_ask(3); }},
    {40010, [] { if (system_request_current() != 1) system_request_ask(1); }},
    {40011, [] { system_request_ask(4); }},
    {40012, [] { system_request_ask(2); }},
    {40013, [] { skip_command(2); }},
    {40014, [] { skip_command(3); }},
    {40015, page_up_to_own_queue},
    {40017, confirm_return_to_title},
    {40018, [] { nanido_set(0); }},
    {40019, [] { nanido_set(1); }},
    {40020, [] { nanido_set(2); }},
    {40021, [] { nanido_set(3); }},
    {40022, [] { nanido_set(4); }},
    {40023, [] { game_speed_set(0); }},
    {40024, [] { game_speed_set(1); }},
    {40025, [] { game_speed_set(2); }},
    {40026, [] { game_speed_set(3); }},
    {40028, help_file_open},
    {40029, [] { topmost_set(get_topmost() ? 0 : 1); }},
    {40030, [] { if (env_noconfig()) system_request_ask(99); }},
    {40034, [] {
         screen_option_dialog();
         // Applies the current topmost setting again once the dialog has returned.
         topmost_set(get_topmost());
     }},
    {40035, [] { selfont_dialog(); }},
    {40037, debug_log_open},
    {40038, [] { voice_setup_dialog(); }},
    {40039, joystick_toggle},
    {40040, [] { set_movie_play_method(0); }},
    {40041, [] { user_support_dialog(); }},
    {40042, [] { system_request_ask(98); }},
    {40045, [] { system_request_ask(6); }},
    {40046, [] { system_request_ask(5); }},
    {40047, [] { system_request_ask(97); }},
    {40048, [] { system_request_ask(96); }},
    {40049, wide_mode_toggle},
    {40050, [] { extrasetup_dialog(); }},
    {40052, [] { set_movie_play_method(1); }},
    {40053, [] { set_movie_play_method(2); }},
};

void run_command(uint32_t id) {
    // An id without an entry does nothing.
    for (const menu_command& c : menu_commands)
        if (c.id == id) return c.action();
}

// --- Function keys.

// EDAMENU moves the keys about before they act.
struct key_move {
    uint32_t from, to;
};
// F2 and F4 change places. F12 moves to F10, which has no entry in function_keys, so it does
// nothing in this mode.
constexpr key_move eda_key_moves[] = {
    {OS_VK_F1, OS_VK_F12}, {OS_VK_F2, OS_VK_F4}, {OS_VK_F3, OS_VK_F9},
    {OS_VK_F4, OS_VK_F2},  {OS_VK_F5, OS_VK_F3}, {OS_VK_F12, OS_VK_F10},
};

struct function_key {
    uint32_t vk;
    void (*action)();
};

// Conditions are tested when the key is pressed, not when the table is built. F6 to F9 all obey
// env_fndisable, while F5 has its own switch.
constexpr function_key function_keys[] = {
    {OS_VK_C, [] { if (run_mode == 0) window_hooks.trace_copy(); }},
    {OS_VK_F1, help_file_open},
    {OS_VK_F2, [] { if (save_possible()) system_request_ask(3); }},
    {OS_VK_F3, [] { system_request_ask(1); }},
    {OS_VK_F5, [] { if (!env_capturedisable()) screen_capture(); }},
    {OS_VK_F6, [] { if (!env_fndisable()) skip_command(3); }},
    {OS_VK_F7, [] { if (!env_fndisable()) skip_command(2); }},
    {OS_VK_F8, [] { if (!env_fndisable()) skip_command(4); }},
    {OS_VK_F9, [] { if (!env_fndisable() && env_noconfig()) system_request_ask(99); }},
    {OS_VK_F11, [] {
         if (run_mode == 0) window_hooks.editor_open_at_title_line();
         else system_request_ask(91);
     }},
    {OS_VK_F12, [] { system_request_ask(98); }},
};

void on_key_down(uint32_t vk) {
    if (env_edamenu()) {
        // Must precede the moves. F3 becomes F9 further down and is meant for the table's F9
        // entry; testing afterwards would send it to request 97.
        if (vk == OS_VK_F9) return system_request_ask(97);
        for (const key_move& m : eda_key_moves)
            if (m.from == vk) {
                vk = m.to;
                // One move per key press: going on through the table would carry F2 to F4 and then
                // back to F2.
                break;
            }
    }
    for (const function_key& k : function_keys)
        if (k.vk == vk) return k.action();
}

// Alt and F10 call a hidden bar; otherwise Alt+F2 and Alt+F3 ask for the dialogs by name.
int on_sys_key_down(os_window window, uint32_t vk) {
    if (hidden_menu != 0 && (vk == OS_VK_MENU || vk == OS_VK_F10)) {
        // With the popup disabled the key is claimed with a result of -1 and the bar stays hidden.
        // Otherwise the bar is put on the window before it is opened, and it comes off again in
        // the OS_MSG_MENUSELECT case.
        if (reg_value_int(reg_value::DisableMenuPopup) != 0) {
            msg_handler_result(-1);
            return 1;
        }
        os_window_set_menu(window, hidden_menu);
        os_window_menu_popup_bar(window, true);
        return 0;
    }
    // Any one of the four settings turns both shortcuts off. The requests are the same as those of
    // menu commands 40011 and 40012.
    if (!env_tolumenu() && !env_edamenu() && !env_nosaveas() && !env_qrnmenu()) {
        if (vk == OS_VK_F2) system_request_ask(4);
        if (vk == OS_VK_F3) system_request_ask(2);
    }
    return 0;
}

// --- Drops.

bool script_extension(std::string_view path) {
    // The last dot counts. For "game.v2\start" the extension found is ".v2\start", which matches
    // neither, so a dot in a folder name does no harm.
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string_view ext = path.substr(dot);
    return sjis_iequal(ext, ".bvs") || sjis_iequal(ext, ".txt");
}

void on_drop() {
    // Taken before the test, so a drop is consumed even while drops are not accepted. Only the
    // first file of several is used.
    std::vector<std::string> names = os_take_dropped_files();
    if (!drops_accepted || names.empty()) return;
    const std::string& path = names.front();
    // A refused file also forgets the path of an earlier drop.
    if (path.size() > dropped_path_max || !script_extension(path)) {
        dropped_path.clear();
        return;
    }
    dropped_path = path;
    main_loop_hooks.movie_close();
    dropped_script_folder_set(path);
    // Set before the hook runs, since compiler_reply tests the mark and the path and could be
    // called from within the hook.
    drop_compile_pending = true;
    window_hooks.compile_dropped(path);
}

// --- The close box.

int on_close(os_window, intptr_t lparam) {
    // The message is claimed on every path, so the window is not closed by the message itself; a
    // real end goes through orderly_end.
    msg_handler_result(1);
    // An exit signal asks for the end itself: nobody is there to answer a question.
    if (lparam == OS_CLOSE_BY_SIGNAL) {
        orderly_end();
        return 1;
    }
    // Either the request mechanism or the built-in question deals with the close, not both.
    if (env_guiexitdlg())
        system_request_ask(95);
    else
        quit_confirm();
    return 1;
}

}  // namespace

int main_window_handler(os_window window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
        case OS_MSG_CLOSE: return on_close(window, lparam);
        case OS_MSG_KEYDOWN: on_key_down(uint32_t(wparam)); return 0;
        case OS_MSG_SYSKEYDOWN: return on_sys_key_down(window, uint32_t(wparam));
        case OS_MSG_COMMAND: {
            // The id is in the low 16 bits of wparam.
            uint32_t id = uint32_t(wparam & 0xFFFF);
            run_command(id);
            if (id == 40001) {
                msg_handler_result(1);
                return 1;
            }
            return 0;
        }
        case OS_MSG_INITMENU: menu_update_checks(); return 0;
        case OS_MSG_MENUSELECT:
            // A high word of 0xFFFF with a zero lparam is how Windows reports that the menu was
            // closed. A hidden bar is then taken off the window again.
            if (hidden_menu != 0 && lparam == 0 && (wparam >> 16) == 0xFFFF) {
                os_window_menu_popup_bar(window, false);
                os_window_set_menu(window, 0);
            }
            return 0;
        case OS_MSG_DROPFILES: on_drop(); return 0;
        case OS_MSG_CLIPBOARDUPDATE: ++clipboard_change_count; return 0;
        default: return 0;
    }
}

void main_window_handler_install() {
    msg_handler_add(main_window_handler);
    // An existing bar is reused, so installing twice does not build a second one. Without a window
    // yet, showing it is left to a later main_window_menu_show.
    if (!os_menu_exists(built_menu)) built_menu = main_menu_build(main_menu_variant_chosen());
    if (os_window window = main_window()) main_window_menu_show(window);
}

void main_window_menu_show(os_window window) {
    os_window_set_menu(window, built_menu);
    // The getters that trim the bar do it on their first read.
    env_help_file();
    env_loadsavedisable();
    env_nosaveas();
    env_retlastsel_enable();
    env_fontsel();
    env_voicesel();
    env_joyuse();
    env_capturedisable();
    env_fndisable();
    env_widemodemenu();
    // Outside run mode 0 the bar has no item for debug_log_open.
    if (run_mode != 0) os_menu_delete(main_menu(), 40037);
    // Hiding comes after the trimming above, so the bar that Alt brings up is already the reduced
    // one.
    if (env_kostanemenu()) {
        hidden_menu = built_menu;
        main_menu_keep(hidden_menu);
        os_window_set_menu(window, 0);
    }
    menu_update_checks();
}

void menu_update_checks() {
    os_menu menu = main_menu();
    // The save built-ins call this function too, so it has to cope with there being no menu.
    if (!menu) return;
    bool full = system_builtin_hooks.fullscreen_active();
    os_menu_check(menu, 40002, full);
    os_menu_check(menu, 40003, !full);
    // Saving must be possible and input allowed; the three save items are greyed together.
    bool can_save = save_possible() && input_allowed();
    for (uint32_t id : {40009u, 40011u, 40045u}) os_menu_grey(menu, id, !can_save);
    os_menu_check(menu, 40029, get_topmost() != 0);
    os_menu_grey(menu, 40048, next_choice_available() == 0);
    os_menu_grey(menu, 40047, prev_choice_available() == 0);
    int32_t method = movie_method_shown();
    os_menu_check(menu, 40040, method == 0);
    os_menu_check(menu, 40052, method == 1);
    os_menu_check(menu, 40053, method == 2);
    // The ids run in sequence, so level 2 is item 40020 and speed 3 is item 40026. A value outside
    // the range leaves its whole group unchecked.
    for (int level = 0; level <= 4; ++level) os_menu_check(menu, uint32_t(40018 + level), nanido_value() == level);
    for (int speed = 0; speed <= 3; ++speed) os_menu_check(menu, uint32_t(40023 + speed), game_speed_value() == speed);
}

void help_file_open() {
    const std::string& file = env_help_file();
    // The word "none", in any case, turns help off before the dialog hook is called.
    if (sjis_iequal(file, "none")) return;
    before_dialog_hook();
    // Web addresses are picked out first, since the tests below apply to file paths.
    if (file.starts_with("http://") || file.starts_with("https://")) {
        os_open_url(file);
        return;
    }
    // A document is opened only from inside the game's folder.
    if (os_path_is_contained(file) && os_is_file(file)) os_open_document(file);
}

void quit_confirm() {
    // The question box handles window messages while it waits, so another close can arrive here.
    // After a yes the mark stays set, and further closes during the shutdown ask nothing.
    if (quit_confirm_open) return;
    quit_confirm_open = true;
    if (ask_yes_no_text("終了してよろしいですか？")) {
        orderly_end();
        return;
    }
    // Reached only when the player declines. The mark is cleared last, after both registry values
    // are written.
    reg_value_set_flush(reg_value::AbnormalTerminateFlg, 1);
    reg_value_set_flush(reg_value::WinStat, 0);
    quit_confirm_open = false;
}

void orderly_end() {
    // Settings are stored before the cleanup runs. Posting the quit message does not end the
    // program on the spot: callers continue until the message loop reads it.
    system_builtin_hooks.exit_store_settings();
    system_builtin_hooks.shutdown_cleanup();
    os_post_quit(0);
}

void dropped_file_clear() { dropped_path.clear(); }

void compiler_reply(bool succeeded) {
    compiler_reply_flag = 1;
    if (succeeded) {
        // All three conditions are needed before the threads are stopped: accept flag 2, a path
        // not cleared since, and a drop still waiting for its reply.
        if (drop_accept_flag == 2 && !dropped_path.empty() && drop_compile_pending) {
            stop_all_threads();
            main_loop_hooks.movie_close();
        }
    } else {
        dropped_path.clear();
    }
    // Any reply ends the wait, so a second one cannot stop the threads again for the same drop.
    drop_compile_pending = false;
}

void debugger_quit() { orderly_end(); }

void drop_accept_files(bool accept) { drops_accepted = accept; }

void main_window_handler_state_clear() {
    // Windows destroys a menu together with the window it is attached to, hence the test for
    // existence. hidden_menu is only another name for this handle and needs no call of its own.
    if (os_menu_exists(built_menu)) os_menu_destroy(built_menu);
    built_menu = hidden_menu = 0;
    quit_confirm_open = false;
    drop_compile_pending = false;
    drops_accepted = false;
    compiler_reply_flag = 0;
}
