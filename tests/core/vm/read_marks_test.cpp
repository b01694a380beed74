#include "core/vm/read_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/files/crc.h"
#include "platform/os_files.h"
#include "tests/core/vm/run_control_fixture.h"

namespace {

constexpr uint32_t f_main = crc32_of("$main@T");

// One file entry, built field by field.
std::vector<uint8_t> entry(std::string_view name, int32_t size, int32_t line_count, std::size_t bitmap_bytes,
                           uint8_t fill = 0) {
    std::vector<uint8_t> out(name.begin(), name.end());
    out.resize(128, 0);
    for (int32_t v : {size, line_count, 0x11111111, 0x22222222, 0x33333333})
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    out.resize(out.size() + bitmap_bytes, fill);
    return out;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(read_mark_file, EntriesUpToTheFirstDamagedOneAreKept) {
    std::vector<uint8_t> good = entry("START.BVO", 17, 1, 17, 0xFF) + entry("B.BVO", 29, 100, 29, 0x01);
    read_mark_file_contents parsed = read_mark_file_parse(good);
    EXPECT_FALSE(parsed.damaged);
    ASSERT_EQ(parsed.entries.size(), 2u);
    EXPECT_EQ(parsed.entries[0].name, "START.BVO");
    EXPECT_EQ(parsed.entries[0].line_count, 1);
    EXPECT_EQ(parsed.entries[1].bitmap, std::vector<uint8_t>(29, 0x01));
    parsed = read_mark_file_parse({});  // no entries at all
    EXPECT_FALSE(parsed.damaged);
    EXPECT_TRUE(parsed.entries.empty());

    std::vector<uint8_t> no_nul = entry("", 17, 1, 17);
    std::fill(no_nul.begin(), no_nul.begin() + 128, uint8_t('A'));
    // A damaged entry alone, after the good entries and, unless it is cut short by the end of the
    // file, with a good entry after it: only the entries before it count.
    const struct {
        std::vector<uint8_t> bytes;
        bool cut_short;
    } damaged[] = {
        {entry("A.BVO", 18, 1, 18), false},                    // size does not follow the line count
        {entry("A.BVO", 16, 0, 16), false},                    // no lines
        {entry("A.BVO", -268435439, -2147483647, 0), false},  // a negative count, its size as it gives
        {no_nul, false},                                       // a name without its NUL
        {entry("A.BVO", 17, 1, 16), true},                     // bitmap cut short
        {std::vector<uint8_t>(100, 0), true},                  // header cut short
    };
    const std::vector<uint8_t> after = entry("C.BVO", 17, 1, 17, 0x0F);
    for (const auto& bad : damaged) {
        SCOPED_TRACE(bad.bytes.size());
        parsed = read_mark_file_parse(bad.bytes);
        EXPECT_TRUE(parsed.damaged);
        EXPECT_TRUE(parsed.entries.empty());
        parsed = read_mark_file_parse(bad.cut_short ? good + bad.bytes : good + bad.bytes + after);
        EXPECT_TRUE(parsed.damaged);
        ASSERT_EQ(parsed.entries.size(), 2u);
        EXPECT_EQ(parsed.entries[1].name, "B.BVO");
    }
}

TEST(read_mark_file, BuildingReadsBack) {
    read_mark_entry a{"A.BVO", 9, std::vector<uint8_t>(18, 0x5A)};
    read_mark_entry b{"B.BVO", 1, std::vector<uint8_t>(17, 0)};
    const read_mark_entry* list[] = {&a, &b};
    std::vector<uint8_t> bytes = read_mark_file_build(list);
    EXPECT_EQ(bytes.size(), 148u + 18 + 148 + 17);
    read_mark_file_contents parsed = read_mark_file_parse(bytes);
    EXPECT_FALSE(parsed.damaged);
    ASSERT_EQ(parsed.entries.size(), 2u);
    EXPECT_EQ(parsed.entries[0].bitmap, a.bitmap);
    EXPECT_EQ(parsed.entries[1].name, "B.BVO");
}

class read_marks_test : public run_control_test {
protected:
    std::string file() const { return saves.path() + "\\savedata\\brivel_readmark.bvd"; }
    void write_file(std::span<const uint8_t> bytes) const { saves.write("savedata/brivel_readmark.bvd", bytes); }
    std::vector<uint8_t> damaged_copy() const { return saves.read("savedata/brivel_readmark.bvd.bad"); }
};

TEST_F(read_marks_test, RecordsFollowTheLineCount) {
    EXPECT_EQ(read_mark_record_get("ZERO.BVO", 0), nullptr);
    read_mark_record* one = read_mark_record_get("ONE.BVO", 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->marks.bitmap.size(), 17u);
    read_mark_record* hundred = read_mark_record_get("H.BVO", 100);
    EXPECT_EQ(hundred->marks.bitmap.size(), 29u);
    EXPECT_EQ(read_mark_record_get("h.bvo", 100), hundred);  // found ignoring case

    EXPECT_EQ(read_mark_line(hundred, 99), 0);
    EXPECT_EQ(read_mark_line(hundred, 99), 1);
    // Lines beyond the bitmap and negative lines are ignored.
    EXPECT_EQ(read_mark_line(hundred, 29 * 8), 0);
    EXPECT_EQ(read_mark_line(hundred, -1), 0);

    // A recompiled script: its marks are dropped.
    read_mark_record* changed = read_mark_record_get("H.BVO", 101);
    EXPECT_EQ(read_mark_line(changed, 99), 0);
    EXPECT_EQ(read_mark_record_get("ONE.BVO", 0), nullptr);
    EXPECT_EQ(read_mark_record_find("ONE.BVO"), nullptr);
    EXPECT_EQ(read_mark_records().size(), 1u);

    // A line count no script reaches gets no record.
    EXPECT_NE(read_mark_record_get("BIG.BVO", read_mark_line_count_max), nullptr);
    EXPECT_EQ(read_mark_record_get("BIG.BVO", read_mark_line_count_max + 1), nullptr);
}

// A fresh install: the save folder does not exist yet when the marks are written.
TEST_F(read_marks_test, MarksSurviveASaveOfTheFile) {
    const char* source = R"(
        .lines 20
        .function $main@T
            line 3
            line 12
            pushs "scripts\\t.bvs"
            builtin readmark_exists 1
            pushs "other"
            builtin readmark_exists 1
            builtin_pop test_log 2
            ret
    )";
    script_state_reset();  // the first reset reads the (absent) file
    load_script("t", source);
    load_script("empty", ".function $e@E\n ret\n");  // no lines: no record
    start_at(f_main);
    run_passes(3);
    EXPECT_EQ(script_log, std::vector<std::string>{"0 1"});
    save_readmarks();
    EXPECT_TRUE(read_mark_records().empty());
    auto size = os_file_size(file());
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, 148u + 19);
    EXPECT_FALSE(os_is_file(file() + ".bad"));

    // The next run reads them back, and only at its first reset.
    script_objects_clear();
    read_marks_clear();
    main_loop_state_clear();
    script_state_reset();
    script_object* o = load_script("t", source);
    ASSERT_NE(o->marks, nullptr);
    EXPECT_EQ(o->marks->marks.bitmap[0], 0x08);
    EXPECT_EQ(o->marks->marks.bitmap[1], 0x10);
    os_remove_file(file());
    script_state_reset();
    EXPECT_EQ(read_mark_records().size(), 1u);
}

// The start script is loaded before the file is read: its record takes in the file's marks, and a
// script whose line count changed keeps its own clear record.
TEST_F(read_marks_test, AnObjectLoadedBeforeTheFileIsReadGetsItsMarks) {
    write_file(entry("T.BVO", 19, 20, 19, 0x08) + entry("U.BVO", 17, 5, 17, 0xFF));
    script_object* t = load_script("t", R"(
        .lines 20
        .function $main@T
            line 3
            builtin line_is_read 0
            line 4
            builtin line_is_read 0
            builtin_pop test_log 2
            ret
    )");
    script_object* u = load_script("u", ".lines 6\n.function $u@U\n ret\n");
    script_state_reset();  // the first reset reads the file
    start_at(f_main);
    run_passes(3);
    EXPECT_EQ(script_log, std::vector<std::string>{"0 1"});
    EXPECT_EQ(read_mark_record_find("T.BVO"), t->marks);
    EXPECT_EQ(t->marks->marks.bitmap[0], 0x18);
    EXPECT_EQ(u->marks->marks.bitmap, std::vector<uint8_t>(17, 0));
    EXPECT_EQ(read_mark_records().size(), 2u);
    save_readmarks();
    EXPECT_EQ(os_file_size(file()), std::optional<uint64_t>(2 * 148u + 19 + 17));
}

TEST_F(read_marks_test, ADamagedFileKeepsTheRecordsBeforeItAndIsKeptAsideOnce) {
    std::vector<uint8_t> bytes = entry("A.BVO", 17, 1, 17, 0xFF) + entry("B.BVO", 99, 1, 17) + entry("C.BVO", 17, 1, 17);
    write_file(bytes);
    read_marks_load();
    ASSERT_EQ(read_mark_records().size(), 1u);
    EXPECT_EQ(read_mark_records()[0]->marks.name, "A.BVO");
    EXPECT_EQ(read_mark_records()[0]->marks.bitmap[0], 0xFF);
    save_readmarks();
    EXPECT_EQ(damaged_copy(), bytes);
    EXPECT_EQ(os_file_size(file()), std::optional<uint64_t>(148u + 17));

    // Damage in a later run leaves the first copy as it is.
    read_marks_clear();
    write_file(entry("D.BVO", 17, 1, 16));
    read_marks_load();
    EXPECT_TRUE(read_mark_records().empty());
    read_mark_record_get("E.BVO", 1);
    save_readmarks();
    EXPECT_EQ(damaged_copy(), bytes);
    EXPECT_EQ(os_file_size(file()), std::optional<uint64_t>(148u + 17));
}

// The file is replaced only when the marks changed since it was read. Its entries carry words that a
// write would set to 0, so an untouched file still shows them.
TEST_F(read_marks_test, TheFileIsReplacedOnlyWhenTheMarksChanged) {
    const std::vector<uint8_t> old = entry("A.BVO", 17, 1, 17, 0x01) + entry("B.BVO", 17, 5, 17);
    struct change_case {
        const char* what;
        void (*change)();
        bool rewritten;
    };
    const change_case cases[] = {
        {"nothing (the list holds the entries in reverse)", [] {}, false},
        {"a line already read read again", [] { read_mark_line(read_mark_record_find("A.BVO"), 0); }, false},
        {"a line read for the first time", [] { read_mark_line(read_mark_record_find("B.BVO"), 4); }, true},
        {"a new script", [] { read_mark_record_get("C.BVO", 1); }, true},
        {"a recompiled script", [] { read_mark_record_get("B.BVO", 6); }, true},
        {"a dropped script", [] { read_mark_record_get("B.BVO", 0); }, true},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        read_marks_clear();
        write_file(old);
        read_marks_load();
        c.change();
        save_readmarks();
        EXPECT_TRUE(read_mark_records().empty());
        std::vector<uint8_t> now = saves.read("savedata/brivel_readmark.bvd");
        EXPECT_EQ(now != old, c.rewritten);
    }
}

TEST_F(read_marks_test, NothingIsWrittenUnderLoadSaveDisable) {
    settings("LOADSAVEDISABLE 1\n");
    read_mark_record_get("A.BVO", 5);
    save_readmarks();
    EXPECT_FALSE(os_is_file(file()));
    EXPECT_TRUE(read_mark_records().empty());
}

TEST_F(read_marks_test, AFailedWriteLeavesTheOldFileAndKeepsTheRecords) {
    std::vector<uint8_t> old = entry("A.BVO", 17, 1, 17, 0xFF);
    write_file(old);
    read_mark_record_get("B.BVO", 5);
    headless_fail_next_replace(1);
    save_readmarks();
    EXPECT_EQ(os_file_size(file()), std::optional<uint64_t>(old.size()));
    // The records wait for the next write: the end of the program after system_end writes them.
    EXPECT_EQ(read_mark_records().size(), 1u);
    save_readmarks();
    EXPECT_TRUE(read_mark_records().empty());
    EXPECT_EQ(os_file_size(file()), std::optional<uint64_t>(148u + 17));
}

}  // namespace
