// Script-level tests of skipping, read marks and the system built-ins: the script fixture with the
// core installed (its built-in tables and its own providers), settings read from a game
// folder of the test's own and the save base folder in a fresh temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <string_view>

#include "core/builtins/general_builtins.h"
#include "core/builtins/system_builtins.h"
#include "core/core_install.h"
#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/diag/report_error.h"
#include "core/files/save_path.h"
#include "core/files/vfs.h"
#include "core/vm/read_marks.h"
#include "core/vm/skip_state.h"
#include "platform/headless/headless_control.h"
#include "tests/core/vm/script_fixture.h"
#include "tests/support/temp_folder.h"

class run_control_test : public script_test {
protected:
    void SetUp() override {
        script_test::SetUp();
        reset();
        set_save_base_folder(saves.path());
        core_install();
    }
    void TearDown() override {
        script_test::TearDown();
        reset();
        set_save_base_folder("");
    }
    static void reset() {
        text_hooks_reset();
        line_hooks_reset();
        skip_hooks_reset();
        skip_state_clear_all();
        system_builtin_hooks_reset();
        general_builtin_hooks_reset();
        read_marks_clear();
        registry_clear();
        env_clear();
        vfs_clear();
    }
    // Settings of the test's own, read from a settings file in a fresh game folder.
    void settings(std::string_view text) {
        vfs_set_base_folder(game.path());
        game.write("brivel.env", text);
        env_clear();
        env_load("brivel.env");
    }
    temp_folder game, saves;
};
