// The settings and dialogs on a clean machine: the general and settings built-ins registered, the
// settings file written by the test, the user settings at their defaults, every audio step recorded.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/files/vfs.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "shell/dialogs/settings_builtins.h"
#include "core/config/user_settings.h"
#include "tests/core/builtins/builtin_fixture.h"

inline intptr_t dialogs_test_proc(os_window w, uint32_t id, uintptr_t wp, intptr_t lp) {
    return os_default_window_proc(w, id, wp, lp);
}

class dialogs_test : public builtin_test {
protected:
    void SetUp() override {
        builtin_test::SetUp();
        env_clear();
        user_settings_clear();
        settings_audio_hooks_reset();
        builtin_register_table(settings_builtins());
        music_applied().clear();
        switches_applied() = 0;
        settings_audio_hooks.music_volume_apply = [](int32_t v) { music_applied().push_back(v); };
        settings_audio_hooks.audio_switches_apply = [] { ++switches_applied(); };
        window = os_window_create("game", {0, 0, 640, 480}, OS_WINDOW_HIDDEN, dialogs_test_proc);
        main_window_set(window);
    }
    void TearDown() override {
        main_window_set(0);
        os_window_destroy(window);
        settings_audio_hooks_reset();
        env_clear();
        builtin_test::TearDown();
    }

    // The settings file of the game, read at once; then the user settings read as start-up reads them.
    static void settings(const std::string& text) {
        std::ofstream("brivel.env", std::ios::binary) << text;
        vfs_set_base_folder(os_current_folder());
        env_clear();
        env_load("brivel.env");
        registry_clear();
        user_settings_load();
    }

    static headless_dialog_action act(std::string verb, int32_t id = 0, int32_t value = 0, std::string text = {}) {
        return headless_dialog_act(std::move(verb), id, value, std::move(text));
    }

    // The last dialog shown, and a control of it as it stood first and at the end.
    static const headless_dialog_record& last_dialog() { return headless_dialogs().back(); }
    static const os_control* shown(int32_t id, int32_t page = 0) {
        for (const os_control& c : last_dialog().shown)
            if (c.id == id && c.page == page) return &c;
        return nullptr;
    }

    static int reg(const char* name) { return reg_read_int(reg_global_name(), reg_local_name(), name, -1); }

    static std::vector<int32_t>& music_applied() {
        static std::vector<int32_t> v;
        return v;
    }
    static int& switches_applied() {
        static int n = 0;
        return n;
    }

    os_window window = 0;
};
