/*
 * Looks names up through registered sets, which are archives or folders, and through a base
 * folder, inside a temporary folder made current. add_source_set builds the index of a set;
 * opening, locating, size and time queries then search the same registered sets. The headless
 * platform records message boxes and answers them from a queue, and the end of the program arrives
 * as a headless_exit exception that a test can catch. Sets, boxes and the object key outlive a
 * single call, so tests clear them between cases.
 */
#include "core/files/vfs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/files/scramble.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "tests/support/temp_folder.h"
#include "tools/archive_writer.h"

namespace {

std::vector<uint8_t> bytes_of(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string text_of(data_stream s) {
    std::vector<uint8_t> b = data_stream_read_all(s);
    return std::string(b.begin(), b.end());
}

// The text of a name read through the sets, "-" when it is not found.
std::string read_name(std::string_view name) {
    std::optional<data_stream> s = vfs_open(name);
    return s ? text_of(std::move(*s)) : "-";
}

// A game folder as the current folder, with no sets and no base folder.
class vfs : public testing::Test {
protected:
    vfs() : here(root.path()) { vfs_clear(); }
    ~vfs() override {
        // This body runs before the members are destroyed, so the sets are dropped while the
        // temporary folder still exists.
        vfs_clear();
        object_key_clear();
    }

    void write_archive(std::string_view file, int version, const std::vector<archive_member>& members,
                       const archive_damage& damage = {}) {
        root.write(file, archive_write(version, members, damage));
    }

    // Runs f, which must end the program; returns the exit code.
    template <typename F>
    int exit_code_of(F f) {
        // The headless platform throws instead of ending the process. If f returns normally, the
        // failure is recorded and 0 comes back, which differs from the -1 the callers expect.
        try {
            f();
        } catch (const headless_exit& e) {
            return e.code;
        }
        ADD_FAILURE() << "the program did not end";
        return 0;
    }

    // The order of these two members matters: here is built from root's path, and destruction in
    // reverse order lets root outlive it.
    temp_folder root;
    scoped_current_folder here;
};

TEST_F(vfs, version1_archive_of_exactly_54_bytes_is_read) {
    write_archive("data.arc", 1, {{"a.png", bytes_of("0123456789")}});
    // The member holds 10 bytes, so header, index and anything else take 44.
    ASSERT_EQ(root.read("data.arc").size(), 54u);
    // The result tells what was found: 0 for a folder, 1 for an archive of version 1 or 2, 2 for
    // one of version 3, and -1 when there is nothing to register.
    EXPECT_EQ(add_source_set("data", false), 1);
    EXPECT_EQ(read_name("a.png"), "0123456789");
    EXPECT_TRUE(headless_boxes().empty());
}

TEST_F(vfs, damaged_archive_shows_the_message_and_ends_with_minus_one) {
    const archive_damage cases[] = {
        {.truncate = 1},  // 53 bytes
        {.append = 1},    // 55 bytes
        {.bad_magic = true}, {.count = 0u}, {.count = 0x20000000u}, {.unsorted = true},
    };
    for (const archive_damage& d : cases) {
        // Boxes and sets carry over from one case to the next; without clearing both, the count of
        // one box and the missing description below would prove nothing.
        headless_clear_boxes();
        vfs_clear();
        write_archive("data.arc", 1, {{"a.png", bytes_of("0123456789")}, {"b.png", bytes_of("x")}}, d);
        EXPECT_EQ(exit_code_of([] { add_source_set("data", false); }), -1);
        ASSERT_EQ(headless_boxes().size(), 1u);
        EXPECT_EQ(headless_boxes()[0].text, "ファイル[data]が破損しています。再インストールしてください");
        EXPECT_EQ(headless_boxes()[0].icon, os_box_icon::error);
        EXPECT_EQ(headless_boxes()[0].buttons, os_box_buttons::ok);
        // A set whose archive was refused must not stay registered.
        EXPECT_FALSE(source_set_describe("data"));
    }
    // A file too short to hold a header is damaged too.
    headless_clear_boxes();
    root.write("data.arc", "Brivel");
    EXPECT_EQ(exit_code_of([] { add_source_set("data", false); }), -1);
    EXPECT_EQ(headless_boxes().size(), 1u);
}

TEST_F(vfs, names_are_found_without_regard_to_case) {
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        vfs_clear();
        write_archive("data.arc", version, {{"bg01.png", bytes_of("arc")}});
        // The set name is matched without regard to case as well: "DATA" finds data.arc.
        ASSERT_EQ(add_source_set("DATA", false), version == 3 ? 2 : 1);
        for (const char* name : {"BG01.PNG", "bg01.png", "Bg01.Png"}) EXPECT_EQ(read_name(name), "arc") << name;
    }
    vfs_clear();
    root.write("Folder/BG02.PNG", "loose");
    ASSERT_EQ(add_source_set("folder", false), 0);
    for (const char* name : {"BG02.PNG", "bg02.png", "Bg02.Png"}) EXPECT_EQ(read_name(name), "loose") << name;
}

TEST_F(vfs, the_first_set_registered_wins) {
    root.write("update/x.png", "update");
    write_archive("data.arc", 2, {{"x.png", bytes_of("data")}, {"y.png", bytes_of("data y")}});
    EXPECT_EQ(add_source_set("update", false), 0);
    EXPECT_EQ(add_source_set("data", false), 1);
    EXPECT_EQ(read_name("x.png"), "update");
    EXPECT_EQ(read_name("y.png"), "data y");
    // For a loose file the location is its own path; for a member it is the path of the archive,
    // without the member's name.
    EXPECT_EQ(vfs_locate("x.png"), os_current_folder() + "\\update\\x.png");
    EXPECT_EQ(vfs_locate("y.png"), os_current_folder() + "\\data.arc");
    EXPECT_EQ(vfs_locate("z.png"), "");
    EXPECT_EQ(add_source_set("nothing", false), -1);
    // The only file here begins with a dot and is skipped, so the folder counts as having nothing
    // to offer and gives -1, like a missing one.
    root.write("empty/.hidden", "");
    EXPECT_EQ(add_source_set("empty", false), -1);
    // The two failed registrations leave no set behind; update and data remain.
    EXPECT_EQ(source_set_count(), 2u);
}

TEST_F(vfs, backslash_names_are_found_only_under_the_base_folder) {
    root.write("data/a.png", "set");
    root.write("data/a.ogg", "set");
    ASSERT_EQ(add_source_set("data", false), 0);
    // The set does hold an a.png, so a lookup that dropped the folder part at a "\" would find it.
    EXPECT_EQ(read_name("sub\\a.png"), "-");
    EXPECT_EQ(read_name("sub\\a.ogg"), "-");
    EXPECT_EQ(read_name("sub/a.png"), "set");  // "/" does not end the lookup

    root.write("base/sub/a.png", "base");
    root.write("base/sub/a.ogg", "base");
    vfs_set_base_folder(root.file("base"));
    EXPECT_EQ(read_name("sub\\a.png"), "base");
    // Sound files are looked for under the base folder only after the sets, which a "\" never reaches.
    EXPECT_EQ(read_name("sub\\a.ogg"), "-");
}

TEST_F(vfs, sounds_look_in_the_sets_first_and_pictures_in_the_base_folder_first) {
    root.write("base/bg01.png", "base");
    root.write("base/voice01.ogg", "base");
    root.write("base/voice02.OGG", "base");
    write_archive("data.arc", 3, {{"bg01.png", bytes_of("set")}, {"voice01.ogg", bytes_of("set")}});
    ASSERT_EQ(add_source_set("data", false), 2);
    vfs_set_base_folder(root.file("base"));
    EXPECT_EQ(vfs_base_folder(), root.file("base") + "\\");
    // Both places hold bg01.png and voice01.ogg with different contents, which shows where the
    // search began. voice02 is only in the base folder, where its extension is in capitals, and is
    // found after the sets fail.
    EXPECT_EQ(read_name("bg01.png"), "base");
    EXPECT_EQ(read_name("voice01.ogg"), "set");
    EXPECT_EQ(read_name("voice02.ogg"), "base");
    // "base" has 4 bytes and "set" has 3, so the sizes show that the size query searches in the
    // same order as opening.
    EXPECT_EQ(vfs_file_size("bg01.png"), 4u);
    EXPECT_EQ(vfs_file_size("voice01.ogg"), 3u);
}

TEST_F(vfs, base_folder_gets_one_separator) {
    vfs_set_base_folder("/games/x/");
    // A final "/" counts as a separator too, so no "\" is added after it. An empty name stays
    // empty, as a lone separator would name the root.
    EXPECT_EQ(vfs_base_folder(), "/games/x/");
    vfs_set_base_folder("/games/x");
    EXPECT_EQ(vfs_base_folder(), "/games/x\\");
    vfs_set_base_folder("");
    EXPECT_EQ(vfs_base_folder(), "");
}

TEST_F(vfs, a_registered_archive_keeps_its_index_and_a_folder_is_rescanned) {
    write_archive("data.arc", 2, {{"old.png", bytes_of("old")}});
    ASSERT_EQ(add_source_set("data", false), 1);
    write_archive("data.arc", 2, {{"new.png", bytes_of("new")}, {"more.png", bytes_of("more")}});
    // The archive was rewritten, yet registering it again returns its kind without reading the
    // index anew. old.png is only asked for, not read, since its bytes are no longer in the file.
    EXPECT_EQ(add_source_set("Data", false), 1);
    EXPECT_EQ(source_set_describe("data")->entries, 1u);
    EXPECT_TRUE(vfs_exists("old.png"));
    EXPECT_FALSE(vfs_exists("new.png"));

    // Unmounted, the set finds nothing until it is registered again, which reads the new index.
    EXPECT_EQ(dataset_unmount("c:\\game\\data.arc"), 0);
    EXPECT_FALSE(vfs_exists("old.png"));
    // An unmounted set keeps its place in the list, and mounting it again fills that same place,
    // so the count stays at 1 throughout.
    EXPECT_EQ(source_set_count(), 1u);
    EXPECT_EQ(dataset_mount("data.arc"), 0);
    EXPECT_EQ(read_name("new.png"), "new");
    EXPECT_EQ(source_set_count(), 1u);

    root.write("scenario/a.bvo", "a");
    ASSERT_EQ(add_source_set("scenario", false), 0);
    EXPECT_FALSE(vfs_exists("b.bvo"));
    root.write("scenario/b.bvo", "b");
    EXPECT_EQ(add_source_set("scenario", false), 0);
    EXPECT_EQ(read_name("b.bvo"), "b");
    // Two entries show that the rescan replaces the old index; adding to it would have listed
    // a.bvo twice and given 3.
    EXPECT_EQ(source_set_describe("scenario")->entries, 2u);
    EXPECT_EQ(source_set_unmount("none"), nullptr);
    EXPECT_NE(source_set_unmount("scenario"), nullptr);
    EXPECT_FALSE(vfs_exists("a.bvo"));
}

TEST_F(vfs, mount_takes_only_the_file_name_part) {
    root.write("data/a.png", "a");
    // Folder and extension are both dropped, which leaves "data", and that names the folder in the
    // current folder.
    EXPECT_EQ(dataset_mount("..\\somewhere\\data.arc"), 0);
    EXPECT_TRUE(vfs_exists("a.png"));
    root.write("b.png", "b");
    // None of these leaves a usable name. Had one been taken as the current folder or its parent,
    // the count would rise, and b.png might be found.
    for (const char* arg : {"..", ".", "", "x\\"}) {
        SCOPED_TRACE(arg);
        dataset_mount(arg);
        EXPECT_EQ(source_set_count(), 1u);
    }
    EXPECT_FALSE(vfs_exists("b.png"));
}

TEST_F(vfs, bracketed_folders_begin_the_key) {
    root.write("voice/[se]/a.wav", "se a");
    root.write("voice/[ev_]/x[01]/b.png", "ev 01 b");
    ASSERT_EQ(add_source_set("voice", false), 0);
    // The text in brackets is put in front of the file name: [se] and a.wav give "sea.wav". Nested
    // ones join from the outside in, so [ev_] and x[01] give "ev_01b.png", where the x outside the
    // brackets is lost.
    EXPECT_EQ(read_name("sea.wav"), "se a");
    EXPECT_EQ(read_name("SEA.WAV"), "se a");
    EXPECT_EQ(read_name("a.wav"), "-");
    EXPECT_EQ(read_name("ev_01b.png"), "ev 01 b");
}

TEST_F(vfs, brackets_above_the_set_do_not_change_keys) {
    root.write("[circle] game/data/a.png", "a");
    // Only folders below the set's own may add to a key; if the whole path were read, the name
    // would become "circlea.png".
    scoped_current_folder game(root.file("[circle] game"));
    ASSERT_EQ(add_source_set("data", false), 0);
    EXPECT_EQ(read_name("a.png"), "a");
}

TEST_F(vfs, duplicate_pictures_raise_the_box_once_and_texts_never) {
    root.write("data/a/x.png", "a");
    root.write("data/b/x.png", "b");
    root.write("data/a/x.txt", "a");
    root.write("data/b/x.txt", "b");
    // Retry lets the scan go on. Just one box follows, though x.txt is doubled too, because texts
    // are not reported.
    headless_push_answers({os_box_answer::retry});
    ASSERT_EQ(add_source_set("data", false), 0);
    ASSERT_EQ(headless_boxes().size(), 1u);
    std::string folder = os_current_folder() + "\\data";
    EXPECT_EQ(headless_boxes()[0].text, "ファイル[ x.png ]が[ " + folder + "\\a ]と[ " + folder + "\\b ]に存在します");
    EXPECT_EQ(headless_boxes()[0].buttons, os_box_buttons::retrycancel);
    // Both are kept; the first found wins.
    EXPECT_EQ(source_set_describe("data")->entries, 4u);
    EXPECT_EQ(read_name("x.png"), "a");
    EXPECT_EQ(read_name("x.txt"), "a");

    // Cancel ends the program.
    vfs_clear();
    headless_clear_boxes();
    // No answer is queued this time, and a box without one is answered with cancel.
    EXPECT_EQ(exit_code_of([] { add_source_set("data", false); }), -1);
}

TEST_F(vfs, skipped_folders_and_files) {
    // Folder names containing "backup" in upper or lower case are skipped, as are MDB, DebugInfo,
    // names that begin with a dot and a folder whose name ends with one. Files go by their last
    // extension only, in either case, which is why ok.dll.png below is kept.
    const char* skipped[] = {
        "data/Backup2/a.png", "data/old_backup/b.png",
        "data/MDB/c.png",     "data/DebugInfo/d.png",
        "data/e.DLL",         "data/f.exe",
        "data/.g.png",        "data/.git/h.png",
        "data/i.db",          "data/j.Bat",
        "data/name./k.png",
    };
    for (const char* s : skipped) root.write(s, "x");
    root.write("data/ok.png", "ok");
    root.write("data/ok.dll.png", "ok2");
    ASSERT_EQ(add_source_set("data", false), 0);
    EXPECT_EQ(source_set_describe("data")->entries, 2u);
    for (const char* name :
         {"a.png", "b.png", "c.png", "d.png", "e.DLL", "f.exe", ".g.png", "h.png", "i.db", "j.Bat", "k.png"})
        EXPECT_FALSE(vfs_exists(name)) << name;
    EXPECT_EQ(read_name("ok.dll.png"), "ok2");
}

TEST_F(vfs, scans_are_bounded_and_do_not_follow_links_back) {
    root.write("data/a.png", "a");
    // The link leads from inside data back to data. Following it would meet a.png a second time,
    // raising the entry count and the box for doubled pictures, and both are checked below.
    std::filesystem::create_directory_symlink(root.host_path() + "/data", root.host_path() + "/data/loop");
    std::string deep = "deep";
    // Puts 64 folders below deep, the deepest level still scanned; the file one level further down
    // must be missed.
    for (int i = 0; i < 64; ++i) deep += "/d";
    root.write(deep + "/at64.png", "64");
    root.write(deep + "/d/at65.png", "65");
    ASSERT_EQ(add_source_set("data", false), 0);
    ASSERT_EQ(add_source_set("deep", false), 0);
    EXPECT_TRUE(headless_boxes().empty());
    EXPECT_EQ(source_set_describe("data")->entries, 1u);
    EXPECT_TRUE(vfs_exists("at64.png"));
    EXPECT_FALSE(vfs_exists("at65.png"));
}

TEST_F(vfs, sound_only_sets_give_no_size_for_other_files) {
    root.write("voice/x.png", "picture");
    root.write("voice/y.ogg", "sound");
    ASSERT_EQ(add_source_set("voice", true), 0);
    EXPECT_TRUE(source_set_describe("voice")->sound_only);
    // A size of 0 does not mean that the file is missing here: the set still finds x.png and opens
    // it.
    EXPECT_EQ(vfs_file_size("x.png"), 0u);
    EXPECT_TRUE(vfs_exists("x.png"));
    EXPECT_EQ(read_name("x.png"), "picture");
    EXPECT_EQ(vfs_file_size("y.ogg"), 5u);
}

TEST_F(vfs, file_time_is_that_of_loose_files_only) {
    write_archive("data.arc", 2, {{"m.png", bytes_of("m")}});
    root.write("loose/l.png", "l");
    // File times count units of 100 nanoseconds, so 10000000 make a second. The ull suffix keeps
    // the product, about 1.7e16, from overflowing an int.
    constexpr uint64_t when = os_unix_epoch_file_time + 10000000ull * 1700000000;
    ASSERT_TRUE(os_set_file_time(root.file("loose/l.png"), when));
    ASSERT_EQ(add_source_set("data", false), 1);
    ASSERT_EQ(add_source_set("loose", false), 0);
    // A member gives 0, the same as a name that is not found, so callers cannot tell the two apart
    // by time. The size of 1 below shows that the member itself is found.
    EXPECT_EQ(vfs_file_time("m.png"), 0u);
    EXPECT_EQ(vfs_file_time("l.png"), when);
    EXPECT_EQ(vfs_file_time("none.png"), 0u);
    EXPECT_EQ(vfs_file_size("m.png"), 1u);
}

TEST_F(vfs, names_that_climb_out_are_refused_everywhere) {
    root.write("secret.png", "secret");
    root.write("base/in.png", "in");
    // With this file in a set, a refused name cut down to its last part would read "set" and show
    // itself.
    root.write("data/secret.png", "set");
    ASSERT_EQ(add_source_set("data", false), 0);
    vfs_set_base_folder(root.file("base"));
    const std::string absolute = root.file("secret.png");
    // Covers steps to the parent with either separator, a full path, a drive without a root, a "."
    // step, an empty step and an empty name. The form alone decides: .\in.png would stay inside
    // the base folder and is refused as well.
    for (std::string name : {std::string("..\\secret.png"), std::string("../secret.png"), absolute,
                             std::string("c:secret.png"), std::string(".\\in.png"), std::string("a\\\\in.png"),
                             std::string("sub\\..\\..\\secret.png"), std::string("")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_name(name), "-");
        EXPECT_FALSE(vfs_exists(name));
        EXPECT_EQ(vfs_locate(name), "");
        EXPECT_EQ(vfs_file_size(name), 0u);
        EXPECT_EQ(vfs_file_time(name), 0u);
    }
    // The same files are reached by their plain names, so the misses above come from the form of
    // the names and not from missing files.
    EXPECT_EQ(read_name("in.png"), "in");
    EXPECT_EQ(read_name("secret.png"), "set");
}

TEST_F(vfs, member_streams_are_bounded_to_the_member) {
    write_archive("data.arc", 1, {{"a.txt", bytes_of("AAAA")}, {"b.txt", bytes_of("BBBBBB")}});
    ASSERT_EQ(add_source_set("data", false), 1);
    data_stream s = Ffopen("b.txt");
    EXPECT_EQ(data_stream_size(s), 6u);
    uint8_t buf[16] = {};
    EXPECT_EQ(data_stream_read(s, buf, 4), 4u);
    EXPECT_EQ(data_stream_read(s, buf, sizeof buf), 2u);  // short at the member's end
    EXPECT_EQ(data_stream_read(s, buf, sizeof buf), 0u);
    EXPECT_TRUE(data_stream_at_end(s));
    // Two bytes before the end of 6 is position 4. Going past the end, or 5 back from 4 to before
    // the start, is refused and leaves the position as it was.
    EXPECT_TRUE(data_stream_seek(s, -2, data_seek::end));
    EXPECT_EQ(data_stream_tell(s), 4u);
    EXPECT_FALSE(data_stream_seek(s, 1, data_seek::end));
    EXPECT_FALSE(data_stream_seek(s, -5, data_seek::current));
    EXPECT_EQ(data_stream_tell(s), 4u);
    EXPECT_TRUE(data_stream_seek(s, 0, data_seek::set));
    EXPECT_EQ(text_of(std::move(s)), "BBBBBB");

    data_stream a = Ffopen("A.TXT");
    EXPECT_EQ(text_of(std::move(a)), "AAAA");  // never runs into b.txt
}

TEST_F(vfs, ffopen_asks_until_cancel) {
    headless_push_answers({os_box_answer::retry, os_box_answer::retry});
    EXPECT_EQ(exit_code_of([] { Ffopen("nope.png"); }), -1);
    // The two queued retries answer the first two boxes; the third finds the queue empty, gets
    // cancel and ends the program.
    ASSERT_EQ(headless_boxes().size(), 3u);
    EXPECT_EQ(headless_boxes()[0].text, "Ffopen : ファイル[nope.png]の読み込みで失敗しました");
    EXPECT_EQ(headless_boxes()[0].buttons, os_box_buttons::retrycancel);
    EXPECT_EQ(headless_boxes()[2].answer, os_box_answer::cancel);
}

TEST_F(vfs, object_key_is_loaded_from_the_sets) {
    EXPECT_FALSE(vfs_load_object_key());
    root.write("data/brivel.key", std::string(1000, 'k'));
    ASSERT_EQ(add_source_set("data", false), 0);
    // The file is found but holds 1000 bytes instead of 1024, so no key is loaded.
    EXPECT_FALSE(vfs_load_object_key());
    EXPECT_FALSE(object_key_present());
    // The first registered set wins, so the folder with the short key has to go before the archive
    // can supply a good one.
    vfs_clear();
    write_archive("keys.arc", 3, {{"BRIVEL.KEY", std::vector<uint8_t>(1024, 7)}});
    ASSERT_EQ(add_source_set("keys", false), 2);
    EXPECT_TRUE(vfs_load_object_key());
    EXPECT_TRUE(object_key_present());
}

}  // namespace
