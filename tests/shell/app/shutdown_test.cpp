// Every path that ends a run takes the orderly end's steps exactly once, and stores the window state
// only on the paths that end in order.
#include "shell/app/shutdown.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/config/registry.h"
#include "core/config/settings.h"
#include "core/diag/main_window.h"
#include "core/files/vfs.h"
#include "core/vm/main_loop.h"
#include "platform/headless/headless_control.h"
#include "platform/os_process.h"
#include "platform/os_store.h"
#include "shell/app/startup_hooks.h"
#include "tests/support/temp_folder.h"

namespace {

const char game_key[] = "Software\\BRIVEL_SYSTEM\\BRIVEL_RUNTIME";

int data_writes = 0, audio_resets = 0;

// One way a run can end: the calls that end it, the code the resulting headless_exit must carry,
// and whether the window state must be in the store afterwards.
struct end_path {
    const char* name;
    std::function<void()> end;
    int code;
    bool stores_window;
};

TEST(shutdown, every_end_takes_each_step_once) {
    const end_path paths[] = {
        {"the run's own end", [] { orderly_exit(); }, 0, true},
        {"the program-end built-in",
         [] {
             // The built-in calls the steps of the orderly end itself and then leaves through
             // os_exit. The counts below must still be 1, so a step taken by hand may not be taken
             // again by the registered end.
             exit_store_settings();
             shutdown_cleanup();
             os_post_quit(0);
             os_exit(0);
         },
         0, true},
        {"a quit message (the clock limit, a destroyed window)",
         [] {
             // Posting only queues the quit. The program ends inside pump_messages, when that
             // message is taken from the queue.
             os_post_quit(0);
             pump_messages();
         },
         0, true},
        {"a fatal box's Cancel",
         [] {
             abort_hook();
             os_exit(-1);
         },
         -1, false},
    };
    for (const end_path& p : paths) {
        SCOPED_TRACE(p.name);
        temp_folder store;
        os_store_set_root(store.host_path());
        headless_reset();
        env_clear();
        registry_clear();
        shutdown_reset();
        // The counters are globals shared by all rows, so each row starts them at 0. Without this
        // the second row would read 2.
        data_writes = audio_resets = 0;
        startup_hooks.system_data_write = [] { ++data_writes; };
        main_loop_hooks.audio_reset = [] { ++audio_resets; };
        // The rectangle is left, top, right, bottom: 763 - 123 = 640 wide and 525 - 45 = 480 high.
        // Its corner gives the 123 and 45 expected as WinPosX and WinPosY.
        os_window w = os_window_create("game", {123, 45, 763, 525}, OS_WINDOW_HIDDEN, main_window_proc);
        main_window_set(w);
        // The flag goes to the store as 1 first, so the "0" read after the end can only come from
        // the end's own write.
        reg_value_set_flush(reg_value::AbnormalTerminateFlg, 1);
        nanido_set(3);
        orderly_exit_register();
        abort_hook_arm();

        // No row ends with 1000, so a path that returns without throwing headless_exit fails the
        // comparison of codes.
        int code = 1000;
        try {
            p.end();
        } catch (const headless_exit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, p.code);
        EXPECT_EQ(data_writes, 1);
        EXPECT_EQ(audio_resets, 1);
        EXPECT_EQ(os_store_read(game_key, "AbnormalTerminateFlg"), "0");
        if (p.stores_window) {
            EXPECT_EQ(os_store_read(game_key, "WinPosX"), "123");
            EXPECT_EQ(os_store_read(game_key, "WinPosY"), "45");
            EXPECT_EQ(os_store_read(game_key, "WinStat"), "0");
            EXPECT_EQ(os_store_read(game_key, "NANIDO"), "3");
        } else {
            // Each row has its own empty store folder, so a position found here would come from
            // this path and not from an earlier row.
            EXPECT_FALSE(os_store_read(game_key, "WinPosX"));
        }
        main_window_set(0);
    }
    startup_hooks_reset();
    main_loop_hooks_reset();
    shutdown_reset();
}

// A fatal box before the window and its callbacks exist ends the program as it stands: the crash
// flag of an earlier crash stays, so the next start still offers to discard the HDD cache.
TEST(shutdown, the_abort_hook_waits_until_start_up_arms_it) {
    shutdown_reset();
    registry_clear();
    reg_value_set_flush(reg_value::AbnormalTerminateFlg, 1);
    // Not armed yet, so this call must leave the stored 1 alone. The same call after
    // abort_hook_arm turns it into 0.
    abort_hook();
    EXPECT_EQ(os_store_read(game_key, "AbnormalTerminateFlg"), "1");
    abort_hook_arm();
    abort_hook();
    EXPECT_EQ(os_store_read(game_key, "AbnormalTerminateFlg"), "0");
    shutdown_reset();
}

TEST(shutdown, deleteregistoryatexist_leaves_no_key_whichever_way_the_run_ends) {
    for (bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "a fatal box's Cancel" : "the run's own end");
        temp_folder game, store;
        os_store_set_root(store.host_path());
        scoped_current_folder here(game.path());
        // The setting is read through the vfs, so the file and the base folder must be in place
        // before env_load.
        game.write("brivel.env", "DELETEREGISTORYATEXIST\t1\n");
        vfs_clear();
        vfs_set_base_folder(game.path());
        env_clear();
        env_load("brivel.env");
        registry_clear();
        shutdown_reset();
        reg_value_set_flush(reg_value::AbnormalTerminateFlg, 1);
        abort_hook_arm();
        // This key shares its parent with the game's own key, so it shows that only the game's key
        // is removed and not the whole branch above it.
        os_store_write("Software\\BRIVEL_SYSTEM\\OTHER", "kept", "1", false);
        orderly_exit_register();
        try {
            if (abort) {
                // The same two calls as the Cancel row of the first test: the hook does its work,
                // then os_exit throws and orderly_exit below is not reached.
                abort_hook();
                os_exit(-1);
            }
            orderly_exit();
        } catch (const headless_exit&) {
        }
        EXPECT_TRUE(os_store_value_names(game_key).empty());
        EXPECT_EQ(os_store_read("Software\\BRIVEL_SYSTEM\\OTHER", "kept"), "1") << "another game's key stays";
        vfs_clear();
        env_clear();
    }
    shutdown_reset();
}

}  // namespace
