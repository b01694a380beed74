// The menu resource the settings choose, the first variant key set winning.
#include "shell/app/startup.h"

#include <gtest/gtest.h>

#include "core/config/settings.h"
#include "core/files/vfs.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(startup, the_menu_resource_follows_the_first_variant_set) {
    // From the third row on, each row sets a variant together with the winner of the row before.
    // The pairs chain into one order: TOLUMENU, EDAMENU, QRNMENU, 7DUNEMENU, NOCONFIG,
    // USEEXTRASETUP, and then the plain menu.
    const struct {
        const char* settings;
        const char* menu;
    } cases[] = {
        {"", "BRIVEL_MAIN"},
        {"USEEXTRASETUP\t1\n", "BRIVEL_MAIN_EXTRAMENU"},
        {"NOCONFIG\t1\nUSEEXTRASETUP\t1\n", "BRIVEL_MAIN_NOCONFIG"},
        {"7DUNEMENU\t1\nNOCONFIG\t1\n", "BRIVEL_MAIN_7DUNE"},
        {"QRNMENU\t1\n7DUNEMENU\t1\n", "BRIVEL_MAIN_QRN"},
        {"EDAMENU\t1\nQRNMENU\t1\n", "BRIVEL_MAIN_EDA"},
        {"TOLUMENU\t1\nEDAMENU\t1\n", "BRIVEL_MAIN_TOLU"},
    };
    temp_folder game;
    scoped_current_folder here(game.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        game.write("brivel.env", c.settings);
        vfs_clear();
        vfs_set_base_folder(game.path());
        // Keys of the row before would otherwise stay set, and a stronger variant could win over
        // the ones under test.
        env_clear();
        env_load("brivel.env");
        EXPECT_STREQ(main_menu_resource(), c.menu);
    }
    vfs_clear();
    env_clear();
}

}  // namespace
