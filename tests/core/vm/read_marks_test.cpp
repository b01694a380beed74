#include "core/vm/read_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(read_mark_file, EntriesAreCheckedAgainstTheirLineCountAndTheFile) {
    std::vector<uint8_t> good = entry("START.BVO", 17, 1, 17, 0xFF) + entry("B.BVO", 29, 100, 29, 0x01);
    auto parsed = read_mark_file_parse(good);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0].name, "START.BVO");
    EXPECT_EQ((*parsed)[0].line_count, 1);
    EXPECT_EQ((*parsed)[1].bitmap, std::vector<uint8_t>(29, 0x01));
    EXPECT_TRUE(read_mark_file_parse({}));  // no entries at all

    std::vector<uint8_t> no_nul = entry("", 17, 1, 17);
    std::fill(no_nul.begin(), no_nul.begin() + 128, uint8_t('A'));
    const std::vector<uint8_t> damaged[] = {
        entry("A.BVO", 18, 1, 18),                          // size does not follow the line count
        entry("A.BVO", 16, 0, 16),                          // no lines
        entry("A.BVO", -268435439, -2147483647, 0),        // a negative count, its size as it gives
        entry("A.BVO", 17, 1, 16),                          // bitmap cut short
        good + std::vector<uint8_t>(100, 0),                // a header cut short after good entries
        no_nul,                                             // a name without its NUL
    };
    for (const auto& file : damaged) EXPECT_FALSE(read_mark_file_parse(file)) << file.size();
}

TEST(read_mark_file, BuildingReadsBack) {
    read_mark_entry a{"A.BVO", 9, std::vector<uint8_t>(18, 0x5A)};
    read_mark_entry b{"B.BVO", 1, std::vector<uint8_t>(17, 0)};
    const read_mark_entry* list[] = {&a, &b};
    std::vector<uint8_t> bytes = read_mark_file_build(list);
    EXPECT_EQ(bytes.size(), 148u + 18 + 148 + 17);
    auto parsed = read_mark_file_parse(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)[0].bitmap, a.bitmap);
    EXPECT_EQ((*parsed)[1].name, "B.BVO");
}

class read_marks_test : public run_control_test {
protected:
    std::string file() const { return saves.path() + "\\savedata\\brivel_readmark.bvd"; }
    void make_savedata() const { ASSERT_TRUE(os_make_folder(saves.path() + "\\savedata")); }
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
}

TEST_F(read_marks_test, MarksSurviveASaveOfTheFile) {
    make_savedata();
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

TEST_F(read_marks_test, ADamagedFileChangesNothing) {
    make_savedata();
    std::vector<uint8_t> bytes = entry("A.BVO", 17, 1, 17, 0xFF) + entry("B.BVO", 99, 1, 17);
    ASSERT_TRUE(os_replace_file(file(), bytes, false));
    read_marks_load();
    EXPECT_TRUE(read_mark_records().empty());
}

TEST_F(read_marks_test, NothingIsWrittenUnderLoadSaveDisable) {
    make_savedata();
    settings("LOADSAVEDISABLE 1\n");
    read_mark_record_get("A.BVO", 5);
    save_readmarks();
    EXPECT_FALSE(os_is_file(file()));
    EXPECT_TRUE(read_mark_records().empty());
}

TEST_F(read_marks_test, AFailedWriteLeavesTheOldFile) {
    make_savedata();
    std::vector<uint8_t> old = entry("A.BVO", 17, 1, 17, 0xFF);
    ASSERT_TRUE(os_replace_file(file(), old, false));
    read_mark_record_get("B.BVO", 5);
    headless_fail_next_replace(1);
    save_readmarks();
    EXPECT_EQ(os_file_size(file()), std::optional<uint64_t>(old.size()));
}

}  // namespace
