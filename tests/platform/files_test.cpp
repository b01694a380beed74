#include "platform/os_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/headless/headless_control.h"
#include "tests/support/temp_folder.h"

TEST(files, components_resolve_without_regard_to_case) {
    temp_folder t;
    t.write("Data/Sub/BG01.png", "x");
    EXPECT_TRUE(os_is_file(t.path() + "\\data\\SUB\\bg01.PNG"));
    EXPECT_TRUE(os_is_folder(t.path() + "/DATA/sub"));
    EXPECT_EQ(os_host_path(t.path() + "\\data\\sub\\bg01.png"), t.host_path() + "/Data/Sub/BG01.png");
    // A missing tail is kept as written, so new files can be made under it.
    EXPECT_EQ(os_host_path(t.path() + "\\data\\New\\x.txt"), t.host_path() + "/Data/New/x.txt");
}

TEST(files, a_name_as_spelt_wins_over_its_other_spellings) {
    temp_folder t;
    // Made on disk directly: writing through the program would find the first spelling again.
    for (const char* name : {"Dir/b.txt", "Dir/B.TXT", "dir/x"}) {
        std::filesystem::path host = t.host_path() + "/" + name;
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host) << name;
    }
    const struct {
        const char* path;
        const char* host;
    } cases[] = {
        {"Dir\\B.TXT", "/Dir/B.TXT"},
        {"Dir\\b.txt", "/Dir/b.txt"},
        {"dir\\x", "/dir/x"},
        {"DIR\\b.Txt", "/Dir/B.TXT"},  // no spelling matches: the first in byte order
        {"dir\\b.txt", "/dir/b.txt"},  // the folder as spelt, where the name is missing: kept
        {"DIR\\x", "/Dir/x"},
    };
    for (int round = 0; round < 2; ++round) {  // the second time from remembered folders
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            EXPECT_EQ(os_host_path(t.file(c.path)), t.host_path() + c.host);
        }
    }
}

TEST(files, shift_jis_names_map_to_utf8_on_disk) {
    temp_folder t;
    // "表" ends in the byte "\": it must not split the name.
    t.write("表示.txt", "abc");
    EXPECT_EQ(os_file_size(t.path() + "\\表示.txt"), 3u);
    auto entries = os_list_folder(t.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "表示.txt");
}

TEST(files, listing_is_sorted_and_flags_folders_and_hidden_entries) {
    temp_folder t;
    t.write("b.txt", "");
    t.write("a/x", "");
    t.write(".hid", "");
    auto e = os_list_folder(t.path());
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].name, ".hid");
    EXPECT_TRUE(e[0].hidden);
    EXPECT_EQ(e[1].name, "a");
    EXPECT_TRUE(e[1].is_folder);
    EXPECT_EQ(e[2].name, "b.txt");
    EXPECT_FALSE(e[2].is_folder);
}

TEST(files, contained_paths) {
    struct {
        const char* path;
        bool contained;
    } cases[] = {
        {"a.png", true},   {"a\\b.png", true},     {"表\\x", true}, {"..\\x", false},
        {"a/../x", false}, {"/etc/passwd", false}, {"\\x", false},  {"C:\\x", false},
        {"", false},       {"a\\\\b", false},      {".", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(os_path_is_contained(c.path), c.contained);
    }
}

TEST(files, file_times_are_windows_file_times) {
    temp_folder t;
    t.write("f", "");
    // 2001-01-01 00:00:00 UTC.
    uint64_t when = os_file_time_from_unix_ns(978307200ll * 1000000000);
    ASSERT_TRUE(os_set_file_time(t.file("f"), when));
    EXPECT_EQ(os_file_time(t.file("f")), when);
    EXPECT_EQ(when, 126227808000000000ull);
}

TEST(files, replace_is_atomic_and_can_fail_cleanly) {
    temp_folder t;
    t.write("save.dat", "old");
    const uint8_t fresh[] = {'n', 'e', 'w'};
    for (int stage : {1, 2}) {
        headless_fail_next_replace(stage);
        EXPECT_FALSE(os_replace_file(t.file("save.dat"), fresh, true));
        auto bytes = t.read("save.dat");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
        EXPECT_EQ(os_list_folder(t.path()).size(), 1u) << "no temporary file is left behind";
    }
    EXPECT_TRUE(os_replace_file(t.file("save.dat"), fresh, false));
    auto bytes = t.read("save.dat");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
}

TEST(files, copy_keeps_the_last_write_time) {
    temp_folder t;
    t.write("a", "data");
    uint64_t when = os_file_time_from_unix_ns(1000000000ll * 1000000000);
    os_set_file_time(t.file("a"), when);
    ASSERT_TRUE(os_copy_file(t.file("a"), t.file("b")));
    EXPECT_EQ(os_file_time(t.file("b")), when);
    EXPECT_EQ(os_file_size(t.file("b")), 4u);
}

TEST(files, a_folder_never_opens_as_a_file) {
    temp_folder t;
    t.write("d/x", "");
    EXPECT_FALSE(os_file_open(t.file("d"), "rb"));
    EXPECT_TRUE(os_file_open(t.file("D/X"), "rb"));
}

TEST(files, a_whole_file_is_read_into_the_callers_vector) {
    temp_folder t;
    std::string big(10000, 'x');
    big[9999] = 'y';
    t.write("Saves/big.sav", big);
    t.write("Saves/small.sav", "abc");
    t.write("Saves/empty.sav", "");
    t.write("Saves/Sub/x", "");
    std::vector<uint8_t> bytes = {9, 9, 9, 9, 9};  // earlier contents go, whatever their size
    const struct {
        const char* name;
        std::size_t limit;
        bool read;
        std::string_view expected;
    } cases[] = {
        {"saves\\BIG.sav", SIZE_MAX, true, big},
        {"Saves\\small.sav", SIZE_MAX, true, "abc"},
        {"Saves\\big.sav", 4, true, "xxxx"},
        {"Saves\\empty.sav", SIZE_MAX, true, ""},
        {"Saves\\Sub", SIZE_MAX, false, ""},
        {"Saves\\gone.sav", SIZE_MAX, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(os_read_file(t.file(c.name), bytes, c.limit), c.read);
        if (c.read) {
            EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), c.expected);
        }
    }
}

// A file may hold more than its size said when it was opened (here one whose size is always 0):
// it is read on to its end.
TEST(files, a_file_read_whole_is_read_past_the_size_it_gave) {
    std::ifstream in("/proc/version", std::ios::binary);
    if (!in) GTEST_SKIP() << "no /proc";
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(os_read_file("/proc/version", bytes));
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

// Names are looked up in remembered folder listings. A listing is trusted only while its folder keeps
// the time it had, and only when that time was old when the listing was read; the program's own
// writes forget every listing.
TEST(files, remembered_listings_never_hide_new_names) {
    const uint64_t long_ago = os_file_time_from_unix_ns(978307200ll * 1000000000);
    struct step {
        const char* what;
        bool old_folder;     // the folder's time set far back before the first lookup
        bool own_write;      // the program writes the new file, else another program does
        bool time_restored;  // the folder's time is set back to what it was after the write
    };
    const step steps[] = {
        {"another program, in a fresh folder whose time stays", false, false, true},
        {"another program, in an old folder whose time changes", true, false, false},
        {"the program itself, in an old folder whose time stays", true, true, true},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        temp_folder t;
        t.write("Data/one.txt", "1");
        // Whole file-time units, so that setting the time back restores it exactly.
        const std::optional<uint64_t> before = s.old_folder ? long_ago : os_file_time(t.file("Data"));
        ASSERT_TRUE(before);
        ASSERT_TRUE(os_set_file_time(t.file("Data"), *before));
        EXPECT_TRUE(os_is_file(t.file("DATA\\ONE.TXT")));
        EXPECT_FALSE(os_is_file(t.file("DATA\\TWO.TXT")));
        if (s.own_write) {
            const uint8_t two[] = {'2'};
            ASSERT_TRUE(os_replace_file(t.file("data\\two.txt"), two, false));
        } else {
            t.write("Data/two.txt", "2");
        }
        if (s.time_restored) {
            ASSERT_TRUE(os_set_file_time(t.file("Data"), *before));
        }
        EXPECT_TRUE(os_is_file(t.file("DATA\\TWO.TXT")));
        EXPECT_EQ(os_host_path(t.file("DATA\\TWO.TXT")), t.host_path() + "/Data/two.txt");
    }
}

// In a batch an old folder is checked once: a name another program adds meanwhile shows only after
// the batch, while the program's own writes show at once.
TEST(files, a_batch_checks_each_folder_once) {
    const uint64_t long_ago = os_file_time_from_unix_ns(978307200ll * 1000000000);
    temp_folder t;
    t.write("Data/one.txt", "1");
    ASSERT_TRUE(os_set_file_time(t.file("Data"), long_ago));
    {
        os_files_batch batch;
        EXPECT_TRUE(os_is_file(t.file("DATA\\ONE.TXT")));
        t.write("Data/two.txt", "2");  // another program's write: the folder's time moves
        EXPECT_FALSE(os_is_file(t.file("DATA\\TWO.TXT")));
        const uint8_t three[] = {'3'};
        ASSERT_TRUE(os_replace_file(t.file("data\\three.txt"), three, false));
        EXPECT_TRUE(os_is_file(t.file("DATA\\THREE.TXT")));
        EXPECT_TRUE(os_is_file(t.file("DATA\\TWO.TXT")));  // the own write made it look again
    }
    t.write("Data/four.txt", "4");
    ASSERT_TRUE(os_set_file_time(t.file("Data"), long_ago));
    {
        os_files_batch batch;
        EXPECT_TRUE(os_is_file(t.file("DATA\\ONE.TXT")));
        t.write("Data/five.txt", "5");
        EXPECT_FALSE(os_is_file(t.file("DATA\\FIVE.TXT")));
    }
    EXPECT_TRUE(os_is_file(t.file("DATA\\FOUR.TXT")));
    EXPECT_TRUE(os_is_file(t.file("DATA\\FIVE.TXT")));  // after the batch the disk is asked again

    // A folder changed a moment ago, whose listing is otherwise read again for each name, is read
    // once in a batch too.
    temp_folder fresh;
    fresh.write("Data/one.txt", "1");
    {
        os_files_batch batch;
        EXPECT_TRUE(os_is_file(fresh.file("DATA\\ONE.TXT")));
        fresh.write("Data/two.txt", "2");
        EXPECT_FALSE(os_is_file(fresh.file("DATA\\TWO.TXT")));
    }
    EXPECT_TRUE(os_is_file(fresh.file("DATA\\TWO.TXT")));
}

TEST(files, a_folder_made_by_the_program_is_found_through_its_other_spelling) {
    temp_folder t;
    t.write("x", "");
    ASSERT_TRUE(os_set_file_time(t.path(), os_file_time_from_unix_ns(978307200ll * 1000000000)));
    EXPECT_FALSE(os_is_folder(t.file("SAVEDATA")));
    ASSERT_TRUE(os_make_folder(t.file("savedata")));
    EXPECT_TRUE(os_is_folder(t.file("SAVEDATA")));
    EXPECT_EQ(os_host_path(t.file("SaveData\\a.sav")), t.host_path() + "/savedata/a.sav");
}

TEST(files, volumes_writable_folders_and_the_user_data_folder) {
    temp_folder a;
    a.write("sub/f.txt", "x");
    EXPECT_TRUE(os_same_volume(a.path(), a.file("sub")));
    EXPECT_FALSE(os_same_volume(a.path(), a.file("missing")));
    if (os_is_folder("/proc")) {
        EXPECT_FALSE(os_same_volume(a.path(), "/proc")) << "another file system";
    }
    EXPECT_TRUE(os_folder_writable(a.path()));
    EXPECT_FALSE(os_folder_writable(a.file("sub/f.txt"))) << "a file is no folder";
    EXPECT_FALSE(os_folder_writable(a.file("missing")));

    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(os_user_data_folder(), "/srv/data");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/tmp";
    EXPECT_EQ(os_user_data_folder(), home + "/.local/share") << "a relative XDG_DATA_HOME is ignored";
    ::unsetenv("XDG_DATA_HOME");
}
