// The general built-ins: strings, numbers, arrays, variables by name, settings and state, message
// boxes, text files, the clipboard, the desktop, the registry and the shell.
//
// Each file of this folder ends in its table; core_general_builtins_register adds all of them to the
// dispatcher. The built-ins that reach a later subsystem (pages, sprites, the window's geometry,
// input, the shell's dialogs) call it through general_builtin_hooks, which that subsystem fills at
// start-up; until then every member gives the fallback stated beside it.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/hook_table.h"
#include "core/vm/builtin.h"
#include "platform/os_window.h"

std::span<const builtin_entry> string_builtins();
std::span<const builtin_entry> number_builtins();
std::span<const builtin_entry> array_builtins();
std::span<const builtin_entry> variable_builtins();
std::span<const builtin_entry> state_builtins();
std::span<const builtin_entry> box_builtins();
std::span<const builtin_entry> text_file_builtins();
std::span<const builtin_entry> clipboard_builtins();
std::span<const builtin_entry> desktop_builtins();
std::span<const builtin_entry> registry_builtins();
std::span<const builtin_entry> shell_builtins();

// Registers every table above with builtin_register_table.
void core_general_builtins_register();

// --- Services of later subsystems (the shape: core/hook_table.h).
namespace general_builtin_fallback {
std::optional<std::string> text_save_dialog(const std::string& suggested_path);
std::string enter_string_dialog(const std::string& prompt, const std::string& default_text);
}  // namespace general_builtin_fallback

struct general_builtin_hook_table {
    // Pages (graphics): the handle of the current screen page. Fallback: 0 (no page).
    int32_t (*screen_page)();
    // Makes a page the screen page: releases the old one, takes the page's size as the screen size,
    // moves the sprites over, keeps the page, sets up the presentation and the window's client size
    // again. False when the handle names no page. Fallback: false.
    bool (*front_buffer_set)(int32_t page);
    // Writes the page as a KWT file named name into the picture cache folder; name is a bare file
    // name. Fallback: nothing.
    void (*page_save_kwt)(int32_t page, const std::string& name);

    // The window's geometry (graphics): applies a shrink mode 0 ... 2 and lays the window out.
    // Fallback: nothing.
    void (*window_shrink_apply)(int32_t mode);
    // The script cursor (input): loads the cursor file at path (32 x 32), makes it current and frees
    // the previous script cursor, installing the cursor hook the first time. Fallback: nothing.
    void (*movie_cursor_load)(const std::string& path);
    // Whether the main window takes dropped files (shell). Fallback: nothing.
    void (*drop_accept_files)(bool accept);
    // Input: the double-click filter's mask. Fallback: nothing.
    void (*double_click_mask_set)(int32_t mask);

    // The shell's dialogs (dialogs). The text save dialog offers the suggested path and gives the
    // chosen one, none when the player chose none; fallback: the suggested path as it stands
    // (text_save_suggested_path). The text-entry dialog "ENTER_STRING" gives the text entered;
    // fallback: the default text, as OK on the unchanged dialog gives. The speed and volume settings
    // dialogs; fallback: nothing.
    std::optional<std::string> (*text_save_dialog)(const std::string& suggested_path);
    std::string (*enter_string_dialog)(const std::string& prompt, const std::string& default_text);
    void (*speed_dialog)();
    void (*volume_dialog)();
};
inline constexpr general_builtin_hook_table general_builtin_hooks_fallbacks = {
    .screen_page = hook_nothing<int32_t>,
    .front_buffer_set = hook_nothing<bool, int32_t>,
    .page_save_kwt = hook_nothing<void, int32_t, const std::string&>,
    .window_shrink_apply = hook_nothing<void, int32_t>,
    .movie_cursor_load = hook_nothing<void, const std::string&>,
    .drop_accept_files = hook_nothing<void, bool>,
    .double_click_mask_set = hook_nothing<void, int32_t>,
    .text_save_dialog = general_builtin_fallback::text_save_dialog,
    .enter_string_dialog = general_builtin_fallback::enter_string_dialog,
    .speed_dialog = hook_nothing<void>,
    .volume_dialog = hook_nothing<void>,
};
inline constexpr std::array general_builtin_hooks_members = {
    "screen_page",         "front_buffer_set",  "page_save_kwt",         "window_shrink_apply",
    "movie_cursor_load",   "drop_accept_files", "double_click_mask_set", "text_save_dialog",
    "enter_string_dialog", "speed_dialog",      "volume_dialog"};
static_assert(hook_members_match<general_builtin_hook_table>(general_builtin_hooks_members));
extern general_builtin_hook_table general_builtin_hooks;
void general_builtin_hooks_reset();

// The path the text save dialog suggests for a file name: the desktop folder, or the current folder
// when there is none, and the name.
std::string text_save_suggested_path(std::string_view name);

// --- State the main window handler keeps for these built-ins.
// Raised by one each time the window is told that the clipboard changed; clipboard_changes takes it.
extern int32_t clipboard_change_count;
// The window of another program that was in front when the window's timer last ran (0: none).
extern os_window last_foreign_window;
// The drop accept flag (0 off; the handler reads 1 and 2) and the path of the last file dropped.
extern int32_t drop_accept_flag;
extern std::string dropped_path;

// --- Text files held by scripts: ids from 1 up, never reused within a run.
int text_file_count();
// Closes every open text file (tests).
void text_files_close_all();
