/*
 * Checks the machine facts against the platform's answers, the test for double-byte lead bytes,
 * and make_dirs, which creates a nested path and returns 0, or 1 on failure. The folder tests work
 * in temporary folders and cover both separators, relative paths and folders that exist already.
 */
#include "core/diag/machine.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os_files.h"
#include "platform/os_system.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(machine_test, facts_are_sensible) {
    EXPECT_GE(processor_count(), 1);
    EXPECT_EQ(processor_count(), os_processor_count());
    EXPECT_EQ(cpu_has_mmx(), os_cpu_has_mmx() ? 1 : 0);
    EXPECT_GT(available_physical_memory(), 0u);
}

TEST(machine_test, lead_bytes) {
    struct lead_case {
        int byte, lead;
    };
    // The rows sit on both sides of each edge: lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC.
    const lead_case cases[] = {{0x00, 0}, {0x5C, 0}, {0x80, 0}, {0x81, 1}, {0x9F, 1}, {0xA0, 0},
                               {0xDF, 0}, {0xE0, 1}, {0xFC, 1}, {0xFD, 0}, {0xFF, 0}};
    for (const lead_case& c : cases) EXPECT_EQ(is_sjis_lead_byte(uint8_t(c.byte)), c.lead) << c.byte;
}

TEST(machine_test, make_dirs_creates_the_missing_levels_top_down) {
    temp_folder tmp;
    // The current folder belongs to the whole process, so make_dirs must leave it as it was.
    std::string before = os_current_folder();
    ASSERT_TRUE(os_make_folder(tmp.file("one")));
    EXPECT_EQ(make_dirs(tmp.path() + "\\one\\two\\three"), 0);
    EXPECT_TRUE(os_is_folder(tmp.file("one/two/three")));
    EXPECT_EQ(make_dirs(tmp.path() + "/one/two/three/"), 0);  // all there already
    EXPECT_EQ(os_current_folder(), before);
}

TEST(machine_test, make_dirs_relative_to_the_current_folder) {
    temp_folder tmp;
    scoped_current_folder in(tmp.path());
    EXPECT_EQ(make_dirs("save\\data"), 0);
    EXPECT_TRUE(os_is_folder(tmp.file("save/data")));
    EXPECT_EQ(os_current_folder(), tmp.path());
}

TEST(machine_test, make_dirs_never_splits_a_double_byte_character) {
    temp_folder tmp;
    // The second byte of "表" is 0x5C, the byte of "\".
    EXPECT_EQ(make_dirs(tmp.path() + "\\表\\sub"), 0);
    // A split inside the character would leave a folder with another name here.
    auto entries = os_list_folder(tmp.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "表");
    EXPECT_TRUE(os_is_folder(tmp.file("表/sub")));
}

TEST(machine_test, make_dirs_fails_on_a_file_in_the_way) {
    temp_folder tmp;
    tmp.write("file", "x");
    EXPECT_EQ(make_dirs(tmp.path() + "/file/sub"), 1);
}

TEST(machine_test, make_dirs_refuses_999_levels) {
    temp_folder tmp;
    scoped_current_folder in(tmp.path());
    std::string path = "d";
    // One "d" and 998 more make 999 levels. The path is refused before anything is created, so not
    // even the first folder exists afterwards.
    for (int i = 1; i < 999; ++i) path += "\\d";
    EXPECT_EQ(make_dirs(path), 1);
    EXPECT_FALSE(os_is_folder(tmp.file("d")));
}

}  // namespace
