// The save base folder and the fast-read folder a start-up chooses, and the folder names that
// INSTFOL and INSTTO may give.
#include "shell/folders/save_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/config/run_mode.h"
#include "core/config/settings.h"
#include "core/files/save_path.h"
#include "core/files/vfs.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(plain_folder_name, one_plain_name_or_the_default) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"MyGame", "MyGame"},
        {"My Game 2", "My Game 2"},
        {"\x83\x5c\x83\x74\x83\x67", "\x83\x5c\x83\x74\x83\x67"},  // a trail byte 0x5C is no separator
        {"", "dflt"},
        {".", "dflt"},
        {"..", "dflt"},
        {"..\\up", "dflt"},
        {"a/b", "dflt"},
        {"a\\b", "dflt"},
        {"C:", "dflt"},
        {"/etc", "dflt"},
        {"tab\there", "dflt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plain_folder_name(c.text, "dflt"), c.expected);
    }
}

// A game folder as the current folder, with its settings file read.
class save_folders : public testing::Test {
protected:
    // These settings belong to the whole process, so each test starts by clearing them, whatever
    // ran before it.
    save_folders() : here(game.path()) {
        vfs_clear();
        env_clear();
        save_folders_reset();
        run_mode = 0;
    }
    ~save_folders() override {
        vfs_clear();
        env_clear();
        save_folders_reset();
        // The save base folder would otherwise still name a folder of this test after its
        // temp_folder is gone. The body runs before the members are destroyed.
        set_save_base_folder("");
        run_mode = 0;
    }
    // The order matters: the file must exist and the base folder must be set before env_load looks
    // the name up.
    void settings(std::string_view text) {
        game.write("brivel.env", text);
        vfs_set_base_folder(game.path());
        env_load("brivel.env");
    }
    // game must stay declared before here, which is built from its path. Destruction runs the
    // other way round, so here goes while the folder still exists.
    temp_folder game;
    scoped_current_folder here;
};

TEST_F(save_folders, without_a_fast_read_file_everything_stays_in_the_game_folder) {
    settings("");
    save_base_folder_setup();
    EXPECT_EQ(save_base_folder(), os_current_folder());
    EXPECT_EQ(fast_read_folder(), "");
}

TEST_F(save_folders, a_development_run_keeps_its_saves_where_the_fast_read_file_says) {
    temp_folder elsewhere;
    settings("");
    // The leading blank and the comment are there to be stripped; the folder chosen must be the
    // bare path.
    game.write("fastread.inf", " " + elsewhere.path() + " ; saves and copies\n");
    save_base_folder_setup();
    EXPECT_EQ(save_base_folder(), elsewhere.path());
    EXPECT_TRUE(os_is_folder(elsewhere.file("savedata")));
    EXPECT_EQ(fast_read_folder(), "") << "the game runs from a fixed disk: no copies";

    // A packaged run never reads the file.
    run_mode = 1;
    // fastread.inf is still in place and only run_mode has changed, so this second setup must also
    // replace the folder chosen by the first.
    save_base_folder_setup();
    EXPECT_EQ(save_base_folder(), os_current_folder());
}

TEST_F(save_folders, copies_are_made_only_from_a_removable_medium_to_another_volume) {
    settings("");
    headless_set_medium_removable(true);
    temp_folder same_volume;
    game.write("fastread.txt", same_volume.path() + "\n");
    save_base_folder_setup();
    EXPECT_EQ(fast_read_folder(), "") << "the same volume as the game";

    const char* shm = "/dev/shm";
    // The rest needs a second volume, and on Linux /dev/shm is usually a memory file system of its
    // own. Without one the test is skipped rather than failed.
    if (!os_is_folder(shm) || os_same_volume(shm, game.path())) GTEST_SKIP() << "no second volume";
    // The object's address goes into the name to keep it apart from folders of other runs.
    std::string other = std::string(shm) + "/brivel-fast-read-" + std::to_string(reinterpret_cast<uintptr_t>(this));
    game.write("fastread.txt", other + "\n");
    save_base_folder_setup();
    EXPECT_EQ(fast_read_folder(), other);
    // The file system's base folder carries a trailing backslash; the fast-read and save folders
    // do not.
    EXPECT_EQ(vfs_base_folder(), other + "\\");
    EXPECT_EQ(save_base_folder(), other);
    // This folder is no temp_folder, so it is removed by hand. The checks above are EXPECTs, so a
    // failed one still gets here.
    std::system(("rm -rf '" + other + "'").c_str());
}

TEST_F(save_folders, savetomydoc_uses_the_documents_folder_with_plain_names_only) {
    temp_folder documents;
    ::setenv("XDG_DOCUMENTS_DIR", documents.host_path().c_str(), 1);
    // INSTFOL contains separators and is refused, so the default "BrivelGames" takes its place,
    // while the plain INSTTO name is used as given.
    settings("SAVETOMYDOC\t1\nINSTFOL\t..\\..\\etc\nINSTTO\tMy Game\n");
    save_base_folder_setup();
    ::unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(save_base_folder(), documents.path() + "\\BrivelGames\\My Game");
    EXPECT_TRUE(os_is_folder(save_base_folder()));
}

TEST_F(save_folders, a_save_folder_that_cannot_be_written_moves_to_the_user_data_folder) {
    temp_folder data;
    ::setenv("XDG_DATA_HOME", data.host_path().c_str(), 1);
    // A folder cannot be created below a regular file even by a privileged user, which makes this
    // failure more dependable than one based on permissions.
    game.write("blocker", "a file, so no folder can be made under it");
    settings("INSTTO\tThe Game\n");
    game.write("fastread.inf", game.file("blocker") + "\\saves\n");
    testing::internal::CaptureStderr();
    save_base_folder_setup();
    std::string err = testing::internal::GetCapturedStderr();
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(save_base_folder(), data.path() + "\\brivel\\BrivelGames\\The Game");
    EXPECT_TRUE(os_is_folder(save_base_folder()));
    // One newline means that the move is reported on exactly one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
