/*
 * Checks a settings store that answers from memory and saves each key as a values.txt in nested
 * folders below a root. The tests point the store at a temporary folder with os_store_set_root
 * before using it, and a second call on the same folder forces the next read to come from disk.
 * Some tests look past the store, at the files' text or inode, to tell what is only in memory from
 * what was saved. Write failures are injected with os_files_fail_next_replace, which must be armed
 * before the write it should hit.
 */
#include "platform/os_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "platform/os_files_internal.h"
#include "platform/os_process.h"
#include "tests/support/temp_folder.h"

namespace {
const char key[] = "Software\\BRIVEL_SYSTEM\\BRIVEL_RUNTIME";
}

TEST(store, values_persist_and_names_ignore_case) {
    temp_folder t;
    os_store_set_root(t.host_path());
    EXPECT_FALSE(os_store_read(key, "MusicVolume"));
    ASSERT_TRUE(os_store_write(key, "MusicVolume", "800", false));
    EXPECT_EQ(os_store_read("software\\brivel_system\\brivel_runtime", "musicvolume"), "800");
    os_store_set_root(t.host_path());  // drops the cache: read back from the file
    // The 800 was written without a flush, so finding it here also shows that setting the root
    // saves pending changes before the cache goes.
    EXPECT_EQ(os_store_read(key, "MUSICVOLUME"), "800");
    EXPECT_TRUE(os_store_write(key, "musicvolume", "10", true));
    // Updating under another spelling must not add a second entry: the name keeps the spelling of
    // its first write.
    EXPECT_EQ(os_store_value_names(key), std::vector<std::string>{"MusicVolume"});
}

TEST(store, no_name_or_value_can_break_the_file) {
    temp_folder t;
    os_store_set_root(t.host_path());
    // Tabs part the fields of the file and newlines part its records, so both must be escaped on
    // the way out. The literal %41 and %0A must come back as typed, not turned into "A" and a
    // newline.
    const std::string tricky_name = "a=b\nc\td%41";
    const std::string tricky_value = "line1\nline2\r\n\ts\tX\tY%0A";
    ASSERT_TRUE(os_store_write(key, tricky_name, tricky_value, false));
    ASSERT_TRUE(os_store_write(key, "c", "plain", false));
    os_store_set_root(t.host_path());
    EXPECT_EQ(os_store_read(key, tricky_name), tricky_value);
    EXPECT_EQ(os_store_read(key, "c"), "plain");
    // Two names were written, so a third would mean that part of a tricky string was read as a
    // record of its own.
    EXPECT_EQ(os_store_value_names(key).size(), 2u);
}

TEST(store, keys_cannot_name_a_place_outside_the_root) {
    temp_folder t;
    temp_folder outside;
    os_store_set_root(t.host_path() + "/root");
    ASSERT_TRUE(os_store_write("..\\..\\x", "v", "1", false));
    ASSERT_TRUE(os_store_write("/etc", "v", "1", false));
    // The writes above were not flushed; without this sync the folder could still be empty and the
    // count below would say nothing about where they land.
    ASSERT_TRUE(os_store_sync());
    EXPECT_TRUE(os_list_folder(t.path()).size() == 1) << "only the root folder was made";
    EXPECT_EQ(os_store_read("..\\..\\x", "v"), "1");
    // The ".." parts stay part of the key's name: were they dropped, "..\..\x" and "x" would be
    // the same key and this read would find the value.
    EXPECT_FALSE(os_store_read("x", "v"));
}

TEST(store, a_value_of_another_type_reads_as_missing) {
    temp_folder t;
    // Written by hand because os_store_write takes only strings here: "s" marks a string record
    // and "d" another type. The key "Software" lives in k_software, lower case with a prefix.
    t.write("k_software/values.txt", "#brivel-store 1\nd\tCount\t5\ns\tName\tabc\n");
    os_store_set_root(t.host_path());
    EXPECT_FALSE(os_store_read("Software", "Count"));
    EXPECT_EQ(os_store_read("Software", "Name"), "abc");
}

TEST(store, deleting_a_key_removes_its_tree_only) {
    temp_folder t;
    os_store_set_root(t.host_path());
    os_store_write("Software\\G\\L", "a", "1", false);
    os_store_write("Software\\G\\L\\Sub", "b", "2", false);
    os_store_write("Software\\G\\Other", "c", "3", false);
    // The key is named in lower case to show that deletion ignores case too. Its subkey Sub goes
    // with it, while its sibling Other stays.
    EXPECT_TRUE(os_store_delete_key("software\\g\\l"));
    EXPECT_FALSE(os_store_read("Software\\G\\L", "a"));
    EXPECT_FALSE(os_store_read("Software\\G\\L\\Sub", "b"));
    EXPECT_EQ(os_store_read("Software\\G\\Other", "c"), "3");
    EXPECT_TRUE(os_store_delete_value("Software\\G\\Other", "C"));
    EXPECT_FALSE(os_store_read("Software\\G\\Other", "c"));
}

// A store that cannot be written still answers from memory, and the first failed write names the
// folder on stderr; later failures stay quiet, and so does a store that writes.
TEST(store, the_first_failed_write_names_the_folder_on_stderr) {
    struct failure_case {
        const char* what;
        const char* folder;  // below the temporary folder
        int replace_stage;   // os_files_fail_next_replace
    };
    // The first row needs no injected failure, since no folder can be made beneath a regular file.
    // The second root can be made, so there the replacement itself has to fail.
    const failure_case cases[] = {
        {"the root lies under a file", "/file/brivel", 0},
        {"the values file cannot be replaced", "/root", 2},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_folder t;
        t.write("file", "not a folder");
        os_store_set_root(t.host_path() + c.folder);
        testing::internal::CaptureStderr();
        // Armed already for the unflushed write: if that write touched the file it would meet the
        // failure and return false.
        os_files_fail_next_replace(c.replace_stage);
        EXPECT_TRUE(os_store_write(key, "a", "1", false)) << "kept until the next flush";
        EXPECT_EQ(os_store_read(key, "a"), "1");
        // An armed failure is spent by one replacement, so it is set afresh for the flushed write
        // that must fail.
        if (c.replace_stage) os_files_fail_next_replace(c.replace_stage);
        EXPECT_FALSE(os_store_write(key, "b", "2", true));
        EXPECT_FALSE(os_store_write(key, "c", "3", false)) << "a store known not to take writes";
        // The false from the write above reports the state of the disk; the value itself is still
        // kept in memory.
        EXPECT_EQ(os_store_read(key, "c"), "3");
        std::string told = testing::internal::GetCapturedStderr();
        const std::string folder = t.host_path() + c.folder + "/k_software/k_brivel_system/k_brivel_runtime";
        EXPECT_EQ(told.find("brivel: settings cannot be saved in the folder " + folder), 0u) << told;
        // Two writes returned false, yet one newline means one message.
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    }
    temp_folder good;
    os_store_set_root(good.host_path());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(os_store_write(key, "a", "1", false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Writes without flush are kept in memory and reach the files together: a flushed write first puts
// every earlier change on disk (of any key), and the exit path writes what is left.
TEST(store, changes_reach_the_files_at_the_next_flush_or_at_exit) {
    const char other[] = "HKEY_LOCAL_MACHINE\\Software\\Other";
    const std::string key_file = "k_software/k_brivel_system/k_brivel_runtime/values.txt";
    const std::string other_file = "k_hkey_local_machine/k_software/k_other/values.txt";
    temp_folder t;
    os_store_set_root(t.host_path());
    // A file that does not exist yet comes back as an empty string, which the first check below
    // relies on.
    auto on_disk = [&](const std::string& file) {
        std::vector<uint8_t> bytes = t.read(file);
        return std::string(bytes.begin(), bytes.end());
    };
    ASSERT_TRUE(os_store_write(other, "kept", "old", false));
    ASSERT_TRUE(os_store_write(key, "Count", "1", false));
    ASSERT_TRUE(os_store_write(key, "Count", "2", false));
    EXPECT_EQ(on_disk(key_file), "") << "nothing written before a flush";
    ASSERT_TRUE(os_store_write(key, "Crash", "1", true));
    // Count was written twice before the flush, and only its last value, 2, reaches the file.
    EXPECT_EQ(on_disk(key_file), "#brivel-store 1\ns\tCount\t2\ns\tCrash\t1\n");
    EXPECT_EQ(on_disk(other_file), "#brivel-store 1\ns\tkept\told\n") << "an earlier change of another key";

    ASSERT_TRUE(os_store_write(key, "Crash", "0", false));
    ASSERT_TRUE(os_store_delete_value(other, "kept"));
    ASSERT_TRUE(os_store_write(other, "new", "x", false));
    // The three changes above are pending, so the file still shows Crash as 1.
    EXPECT_EQ(on_disk(key_file), "#brivel-store 1\ns\tCount\t2\ns\tCrash\t1\n");
    // In the headless platform os_exit throws instead of ending the process, so the test can go on
    // to inspect what the exit path saved.
    EXPECT_THROW(os_exit(0), headless_exit);
    EXPECT_EQ(on_disk(key_file), "#brivel-store 1\ns\tCount\t2\ns\tCrash\t0\n");
    EXPECT_EQ(on_disk(other_file), "#brivel-store 1\ns\tnew\tx\n");
}

// A key deleted before its changes were written leaves no file, and the deletion still counts.
TEST(store, deleting_a_key_drops_its_unwritten_changes) {
    temp_folder t;
    os_store_set_root(t.host_path());
    ASSERT_TRUE(os_store_write("Software\\G", "a", "1", false));
    EXPECT_TRUE(os_store_delete_key("Software\\G"));
    // The first deletion succeeds though the key existed only in memory; the second finds nothing
    // left to delete.
    EXPECT_FALSE(os_store_delete_key("Software\\G"));
    EXPECT_TRUE(os_store_sync());
    EXPECT_TRUE(os_list_folder(t.path()).empty());
    EXPECT_FALSE(os_store_read("Software\\G", "a"));
}

// A write that leaves the values as they are rewrites no file, unless the last write of that key
// failed; a flushed one also rewrites a key not yet flushed in this run.
TEST(store, unchanged_values_rewrite_no_file) {
    temp_folder t;
    os_store_set_root(t.host_path());
    const std::string file = t.host_path() + "/k_software/k_brivel_system/k_brivel_runtime/values.txt";
    // A rewrite replaces the file with a new one, so a changed inode reveals it even when the text
    // is identical. 0 stands for no file, hence the check on the first id.
    auto file_id = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
    };
    ASSERT_TRUE(os_store_write(key, "Flag", "1", true));
    const uint64_t first = file_id();
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(os_store_write(key, "flag", "1", true));
    EXPECT_TRUE(os_store_write(key, "Flag", "1", false));
    EXPECT_TRUE(os_store_sync());
    EXPECT_EQ(file_id(), first) << "nothing changed, and it was flushed";

    os_store_set_root(t.host_path());  // read back: on disk, but not flushed by this run
    EXPECT_TRUE(os_store_write(key, "Flag", "1", false));
    EXPECT_TRUE(os_store_sync());
    EXPECT_EQ(file_id(), first);
    EXPECT_TRUE(os_store_write(key, "Flag", "1", true));
    const uint64_t flushed = file_id();
    EXPECT_NE(flushed, first);

    os_files_fail_next_replace(2);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(os_store_write(key, "Flag", "2", true));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(file_id(), flushed);
    // Memory already holds "2" from the failed attempt, so comparing values alone would skip this
    // write and leave "1" on disk. The failure has to be remembered for the key.
    EXPECT_TRUE(os_store_write(key, "Flag", "2", true)) << "the failed write is made again";
    EXPECT_NE(file_id(), flushed);
    os_store_set_root(t.host_path());
    EXPECT_EQ(os_store_read(key, "Flag"), "2");
}
