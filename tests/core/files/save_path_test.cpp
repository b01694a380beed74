#include "core/files/save_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(save_path, PutsTheBaseFolderInFront) {
    set_save_base_folder("");
    EXPECT_EQ(save_path("debugout.log"), "debugout.log");
    set_save_base_folder("C:\\game\\save");
    EXPECT_EQ(save_path("savedata\\brivel_0001.sav"), "C:\\game\\save\\savedata\\brivel_0001.sav");
    // A long folder is kept whole: a cut one would name another place.
    set_save_base_folder(std::string(600, 'd'));
    EXPECT_EQ(save_base_folder(), std::string(600, 'd'));
    set_save_base_folder("");
}

}  // namespace
