// The main window handler's tests: the script machine with the input and the window wiring
// installed, settings of the test's own and a main window with the bar of the variant they choose.
#pragma once
#include <gtest/gtest.h>

#include <string_view>

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/config/registry.h"
#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/diag/message_box.h"
#include "core/files/vfs.h"
#include "platform/headless/headless_control.h"
#include "platform/os_menu.h"
#include "shell/input/input_install.h"
#include "shell/input/input_state.h"
#include "shell/save/save_file.h"
#include "shell/window/main_window_handler.h"
#include "shell/window/system_requests.h"
#include "shell/window/window_hooks.h"
#include "shell/window/window_install.h"
#include "tests/core/vm/script_fixture.h"
#include "tests/support/temp_folder.h"

class window_test : public script_test {
protected:
    // Saving is offered while the save-menu switch is on and a save point took a snapshot.
    static void save_offered(bool on) {
        save_state.menu_enabled = on ? 1 : 0;
        save_state.snapshot_exists = on ? 1 : 0;
    }
    void SetUp() override {
        script_test::SetUp();
        reset();
        input_install();
        window_install();
    }
    void TearDown() override {
        script_test::TearDown();
        reset();
    }
    static void reset() {
        main_window_handler_state_clear();
        system_requests_state_clear();
        input_state_clear();
        window_hooks_reset();
        save_state = {};
        general_builtin_hooks_reset();
        system_builtin_hooks_reset();
        message_box_hooks_reset();
        registry_clear();
        env_clear();
        vfs_clear();
        main_window_set(0);
    }
    // Reads the settings, opens the main window and installs the handler with its bar; a packaged
    // run unless development is set.
    os_window start(std::string_view settings_text, bool development = false) {
        game.write("brivel.env", settings_text);
        vfs_set_base_folder(game.path());
        env_clear();
        env_load("brivel.env");
        run_mode = development ? 0 : 1;
        os_window w = os_window_create("window", {0, 0, 640, 480}, 0, main_window_proc);
        main_window_set(w);
        main_window_handler_install();
        return w;
    }
    static int send(uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0) {
        return main_window_handler(main_window(), msg, wparam, lparam);
    }
    static void key(uint32_t vk) { send(OS_MSG_KEYDOWN, vk); }
    static void command(uint32_t id) { send(OS_MSG_COMMAND, id); }
    // What waits for dispatch, taken: the next check starts from nothing.
    static int32_t take_pending() {
        int32_t code = system_request_pending_code();
        system_requests_state_clear();
        return code;
    }
    temp_folder game;
};
