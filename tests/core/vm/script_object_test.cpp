/*
 * Checks how the bytes of a script object become a record with addressable code.
 * script_object_read decodes a file, script_object_load_bytes puts the result into a named record
 * and gives its code a range in one shared address space, and load_script_object finds the file
 * through the data sources and shows a Retry/Cancel box when that fails. The input is assembled
 * from short text sources, so a case can damage one field of an otherwise valid file. Box answers
 * are queued before the call that will ask for them, and Cancel ends that call with a
 * headless_exit exception carrying the exit code.
 */
#include "core/vm/script_object.h"

#include <gtest/gtest.h>

#include <string>

#include "core/diag/message_box.h"
#include "core/diag/report_error.h"
#include "core/files/crc.h"
#include "core/files/scramble.h"
#include "core/files/vfs.h"
#include "platform/os_files.h"
#include "platform/sjis.h"
#include "tests/core/vm/vm_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/archive_writer.h"

namespace {

// Checks with EXPECT because the ASSERT macros return void and cannot stand in a function that
// returns a value; a source that fails to assemble still marks the test as failed. The key matters
// to sources with ".magic scrambled".
std::vector<uint8_t> assemble(std::string_view source, std::span<const uint8_t> key = {}) {
    bvo_assembly a = bvo_assemble(source, key);
    EXPECT_TRUE(a.ok) << a.error;
    return a.file;
}

// Two functions and an entry over 12 bytes of code.
constexpr const char* two_functions = R"(
    .lines 40
    .entry main
    .function $f@T
        push 1
        ret
    .function $g@T
    main:
        push 2
        ret
)";

// A reproducible 1024-byte key: 3, 10, 17 and so on, wrapping at 256 (index 36 gives 255, index 37
// gives 6). As 7 is odd, all 256 byte values occur before the pattern repeats.
std::vector<uint8_t> key_stream() {
    std::vector<uint8_t> key(1024);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i * 7 + 3);
    return key;
}

class script_object_test : public vm_fixture {
protected:
    // The key has to go as well as the sources: the refusal of a scrambled file in
    // DamagedFilesAreRefused holds only while no earlier test has left a key loaded.
    void TearDown() override {
        vm_fixture::TearDown();
        vfs_clear();
        object_key_clear();
    }
};

// The offsets follow from the instruction sizes: push takes 6 bytes and ret 2, so $f@T fills bytes
// 0 to 7, $g@T and the label main both stand at 8, and the code is 16 bytes long.
TEST_F(script_object_test, AFileIsReadFieldByField) {
    std::optional<script_object_file> f = script_object_read(assemble(two_functions));
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->scrambled);
    EXPECT_EQ(f->entry_offset, 8u);
    EXPECT_EQ(f->line_count, 40u);
    ASSERT_EQ(f->functions.size(), 2u);
    EXPECT_EQ(f->functions[0].name_hash, crc32_str("$f@T"));
    EXPECT_EQ(f->functions[0].offset, 0u);
    EXPECT_EQ(f->functions[1].name_hash, crc32_str("$g@T"));
    EXPECT_EQ(f->functions[1].offset, 8u);
    EXPECT_EQ(f->code.size(), 16u);
}

// Each directive is appended to the valid source. The undamaged file has 28 bytes of header (a
// 16-byte magic and three 32-bit fields), 16 of function table, 4 of code size and 16 of code, so
// cuts at 20, 40 and 44 fall in the header, in the second table entry and just before the code
// size. Offset 16 is the first one outside the code. The huge values catch 32-bit arithmetic:
// 0x20000000 entries of 8 bytes wrap to 0, and 48 + 0xFFFFFFFF wraps to 47.
TEST_F(script_object_test, DamagedFilesAreRefused) {
    struct {
        const char* name;
        const char* directives;
    } cases[] = {
        {"magic byte 0", ".magic \"XrivelObjV1.000\""},
        {"the kind letter", ".magic \"BrivelObjY1.000\""},
        {"the version", ".magic \"BrivelObjV1.001\""},
        {"the magic's NUL", ".magic \"BrivelObjV1.000x\""},
        {"a function count beyond the file", ".damage function_count 3"},
        {"a huge function count", ".damage function_count 0x20000000"},
        {"a code size beyond the file", ".damage code_size 17"},
        {"a huge code size", ".damage code_size 0xFFFFFFFF"},
        {"a file cut inside the header", ".damage truncate 20"},
        {"a file cut inside the function table", ".damage truncate 40"},
        {"a file cut before the code size", ".damage truncate 44"},
        {"a file cut inside the code", ".damage truncate -1"},
        {"an entry outside the code", ".entry 16"},
        {"a function outside the code", ".function $h@T 16"},
        {"a scrambled file without a key", ".magic scrambled"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = std::string(two_functions) + c.directives + "\n";
        // The key goes to the assembler only and is not loaded with object_key_load, so the
        // scrambled case is well formed and fails just for want of a key.
        std::vector<uint8_t> key = key_stream();
        std::vector<uint8_t> file = assemble(source, key);
        EXPECT_FALSE(script_object_read(file));
        EXPECT_EQ(script_object_load_bytes("bad", file), nullptr);
    }
    EXPECT_FALSE(script_object_read({}));
}

// The size field says 12 while 16 bytes follow. The entry and $g@T at offset 8 still lie inside
// the shortened code, so the offset checks pass.
TEST_F(script_object_test, BytesAfterTheCodeAreIgnored) {
    std::optional<script_object_file> f =
        script_object_read(assemble(std::string(two_functions) + ".damage code_size 12\n"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code.size(), 12u);
}

TEST_F(script_object_test, ScrambledCodeIsDescrambledWithTheObjectKey) {
    std::vector<uint8_t> key = key_stream();
    ASSERT_TRUE(object_key_load(key));
    std::optional<script_object_file> plain = script_object_read(assemble(two_functions));
    std::optional<script_object_file> scrambled =
        script_object_read(assemble(std::string(two_functions) + ".magic scrambled\n", key));
    ASSERT_TRUE(plain && scrambled);
    EXPECT_TRUE(scrambled->scrambled);
    EXPECT_EQ(scrambled->code, plain->code);
}

// The name starts after the last backslash, slash or colon and loses only its last extension, so
// "x.y.z" keeps "X.Y". In Shift-JIS the second byte of ソ and of 表 is 0x5C, the code of the
// backslash; a search by bytes would cut "ソstart" down to "START.BVO", so the search must go by
// whole characters.
TEST_F(script_object_test, ObjectNamesAreTheUpperCaseBaseNameWithBvo) {
    struct {
        const char* given;
        const char* name;
    } cases[] = {
        {"start", "START.BVO"},       {"scripts\\start.bvs", "START.BVO"}, {"C:start.bvo", "START.BVO"},
        {"a/b\\Start", "START.BVO"}, {"x.y.z", "X.Y.BVO"},                 {"ソstart", "ソSTART.BVO"},
        {"表\\b", "B.BVO"},
    };
    for (auto& c : cases) EXPECT_EQ(script_object_name(c.given), c.name) << c.given;
}

TEST_F(script_object_test, EveryVersionHasARangeOfItsOwnInOneCodeSpace) {
    script_object* a = script_object_load_bytes("a", assemble(two_functions));
    script_object* b = script_object_load_bytes("b", assemble(two_functions));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, "A.BVO");
    EXPECT_EQ(a->name_crc, crc32_str("A.BVO"));
    // Address 0 is kept free because code_address, script_entry_address and lookup_function return
    // it for "none".
    EXPECT_NE(a->code->start, 0u);
    // Strictly greater, so there is a gap between the ranges: the address just past the end of one
    // object never belongs to the next, as the lookup at start + 16 shows.
    EXPECT_GT(b->code->start, a->code->start + a->code->size);
    EXPECT_EQ(code_locate(a->code->start), a->code);
    EXPECT_EQ(code_locate(a->code->start + 15), a->code);
    EXPECT_EQ(code_locate(a->code->start + 16), nullptr);
    EXPECT_EQ(code_locate(a->code->start - 1), nullptr);
    EXPECT_EQ(code_locate(0), nullptr);
    EXPECT_EQ(find_script_object_by_code(b->code->start + 3), b);
    EXPECT_EQ(code_address(a, 15), a->code->start + 15);
    EXPECT_EQ(code_address(a, 16), 0u);
    EXPECT_EQ(script_entry_address(a), a->code->start + 8);
    // The list is newest first.
    ASSERT_EQ(script_objects().size(), 2u);
    EXPECT_EQ(script_objects()[0].get(), b);

    // Read again in place: the same record, a new range, the old one retired but still there.
    const code_range* old = a->code;
    // Addresses taken before the reload must still lead to the old bytes and to the same record,
    // so the old range is marked retired and its addresses are not given out again.
    uint32_t old_start = old->start;
    ASSERT_EQ(script_object_load_bytes("A", assemble(".function $f@T\n push 3\n ret\n")), a);
    EXPECT_EQ(script_objects().size(), 2u);
    EXPECT_NE(a->code, old);
    EXPECT_TRUE(old->retired);
    EXPECT_GT(a->code->start, b->code->start);
    EXPECT_EQ(code_locate(old_start + 2), old);
    EXPECT_EQ(find_script_object_by_code(old_start + 2), a);
    // The new source has neither .entry nor .lines, and nothing of the earlier version may remain:
    // the entry address becomes 0 and the line count 0.
    EXPECT_EQ(script_entry_address(a), 0u);
    EXPECT_EQ(a->line_count, 0u);
}

// The extra $x@T in b is a single 2-byte ret, which moves its $f@T to offset 2 and tells the two
// copies apart. The current object is found from the ip of the current frame, so moving that ip
// into a changes the answer, while lookup_function_in takes its object from the caller. An unknown
// hash gives 0 without a box.
TEST_F(script_object_test, FunctionsAreLookedUpInTheCurrentObjectFirstThenNewestFirst) {
    script_object* a = script_object_load_bytes("a", assemble(two_functions));
    script_object* b = script_object_load_bytes("b", assemble(".function $x@T\n ret\n" + std::string(two_functions)));
    ASSERT_TRUE(a && b);
    uint32_t f = crc32_str("$f@T");
    EXPECT_EQ(lookup_function(f), b->code->start + 2);  // newest first
    main->frames[0].ip = a->code->start + 1;
    EXPECT_EQ(lookup_function(f), a->code->start);  // the current frame's object first
    EXPECT_EQ(find_function(f), a->code->start);
    EXPECT_EQ(lookup_function_in(b, f), b->code->start + 2);
    EXPECT_EQ(lookup_function(0x12345678), 0u);
}

// Each Retry repeats the lookup, which fails again and shows another box; two retries and a Cancel
// make three boxes, and Cancel exits with code -1.
TEST_F(script_object_test, AMissingFunctionIsReportedAgainAfterEveryRetry) {
    run_mode = 1;
    headless_push_answers({os_box_answer::retry, os_box_answer::retry, os_box_answer::cancel});
    try {
        find_function(0x12345678);
        FAIL() << "find_function returned";
    } catch (const headless_exit& e) {
        EXPECT_EQ(e.code, -1);
    }
    EXPECT_EQ(run_mode, 0);  // shown even in a packaged run
    ASSERT_EQ(headless_boxes().size(), 3u);
    for (const headless_box& b : headless_boxes())
        EXPECT_NE(b.text.find("関数 [12345678] がメモリ上に発見できませんでした。\n関数が存在する場合には、$load_libraryを"
                              "忘れていませんか？\nグループ指定(@～～)は正しく行われていますか？"),
                  std::string::npos);
}

// --- Loading through the data sources.

class script_object_files : public script_object_test {
protected:
    // root is declared before here and is therefore built first, so its path exists when here uses
    // it; on destruction the order is reversed and here is undone before the folder goes. The
    // source names in these tests are relative to this folder.
    script_object_files() : here(root.path()) { vfs_clear(); }
    temp_folder root;
    scoped_current_folder here;
};

// Both spellings reduce to START.BVO, so the second call finds the existing record, and the
// unchanged file time means its code is kept.
TEST_F(script_object_files, AnObjectIsLoadedOnceWhileItsFileIsUnchanged) {
    root.write("data/start.bvo", assemble(two_functions));
    ASSERT_EQ(add_source_set("data", false), 0);
    script_object* o = load_script_object("scripts\\start.bvs");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name, "START.BVO");
    EXPECT_EQ(o->file_time, vfs_file_time("START.BVO"));
    EXPECT_NE(o->file_time, 0u);
    EXPECT_EQ(load_script_object("Start"), o);
    EXPECT_EQ(script_objects().size(), 1u);
}

TEST_F(script_object_files, AChangedLooseFileIsReadAgainIntoTheSameRecord) {
    root.write("data/start.bvo", assemble(two_functions));
    ASSERT_EQ(add_source_set("data", false), 0);
    script_object* o = load_script_object("start");
    ASSERT_NE(o, nullptr);
    const code_range* old = o->code;
    root.write("data/start.bvo", assemble(".lines 7\n.function $f@T\n push 9\n ret\n"));
    // The time is set explicitly because two writes this close together could carry the same time,
    // and the change would then go unnoticed.
    ASSERT_TRUE(os_set_file_time(root.file("data/start.bvo"), o->file_time + 10'000'000));
    EXPECT_EQ(load_script_object("start"), o);
    EXPECT_NE(o->code, old);
    EXPECT_TRUE(old->retired);
    EXPECT_EQ(o->line_count, 7u);
    EXPECT_EQ(o->file_time, vfs_file_time("START.BVO"));
}

TEST_F(script_object_files, AnObjectInAnArchiveHasFileTimeZeroAndIsNeverReadAgain) {
    root.write("data.arc", archive_write(2, std::vector<archive_member>{{"start.bvo", assemble(two_functions)}}));
    ASSERT_EQ(add_source_set("data", false), 1);
    script_object* o = load_script_object("start");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->file_time, 0u);
    const code_range* code = o->code;
    EXPECT_EQ(load_script_object("start"), o);
    EXPECT_EQ(o->code, code);
}

// No source set is added beforehand, so the first search must fail; the load itself then registers
// scenario3 and finds the file there.
TEST_F(script_object_files, AMissingNameRegistersTheScenarioSetsAndLooksAgain) {
    root.write("scenario3/late.bvo", assemble(two_functions));
    script_object* o = load_script_object("late");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name, "LATE.BVO");
    EXPECT_TRUE(source_set_describe("scenario3"));
}

TEST_F(script_object_files, AFileThatCannotBeReadShowsRetryAndCancel) {
    root.write("data/bad.bvo", std::string_view("not an object at all"));
    ASSERT_EQ(add_source_set("data", false), 0);
    // A missing file and a file that is no object end in the same box, which quotes the name as
    // the caller gave it, not the reduced one.
    for (const char* name : {"gone", "bad"}) {
        SCOPED_TRACE(name);
        headless_clear_boxes();
        headless_push_answers({os_box_answer::retry, os_box_answer::cancel});
        try {
            load_script_object(std::string("scripts\\") + name);
            FAIL() << "the load returned";
        } catch (const headless_exit& e) {
            EXPECT_EQ(e.code, -1);
        }
        ASSERT_EQ(headless_boxes().size(), 2u);
        EXPECT_EQ(headless_boxes()[0].buttons, os_box_buttons::retrycancel);
        EXPECT_EQ(headless_boxes()[1].text,
                  std::string("BrivelObj : ファイル [scripts\\") + name + "] の読み込みで失敗しました");
    }
}

TEST_F(script_object_files, AFileThatAppearsBeforeRetryIsLoaded) {
    static temp_folder* folder = &root;
    static std::vector<uint8_t> file = assemble(two_functions);
    headless_push_answers({os_box_answer::retry});
    // The hook runs after the first attempt has failed and before the box is answered, so only the
    // Retry can find the file. The lambda captures nothing, which is why what it uses is static.
    message_box_hooks.before_dialog = [] { folder->write("scenario/later.bvo", file); };
    script_object* o = load_script_object("later");
    message_box_hooks_reset();
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(headless_boxes().size(), 1u);
}

// Without the game's key file a scrambled object cannot be read: the box adds a line naming the key
// file to its own text, the debug log says the same, and a key put in place before Retry is used.
TEST_F(script_object_files, AScrambledFileWithoutTheKeyFileNamesTheMissingKey) {
    static std::vector<std::string> logged;
    logged.clear();
    static temp_folder* folder = &root;
    static std::vector<uint8_t> key = key_stream();
    root.write("data/secret.bvo", assemble(std::string(two_functions) + ".magic scrambled\n", key));
    ASSERT_EQ(add_source_set("data", false), 0);
    vfs_set_base_folder(root.path());
    run_mode = 0;
    report_error_hooks.log_line = [](const char* text) { logged.emplace_back(text); };
    headless_push_answers({os_box_answer::retry, os_box_answer::retry});
    // Every failed attempt logs one line before its box. At the first box one line is logged and
    // no key is written; at the second there are two, the key file appears, and the third attempt
    // succeeds. That gives two boxes and two log lines.
    message_box_hooks.before_dialog = [] {
        if (logged.size() == 2) folder->write("brivel.key", key);
    };
    script_object* o = load_script_object("scripts\\secret");
    message_box_hooks_reset();
    report_error_hooks_reset();
    ASSERT_NE(o, nullptr);
    // Index 48 is the first code byte of the plain file: 28 bytes of header, 16 for two table
    // entries and 4 for the code size.
    EXPECT_EQ(o->code->bytes[0], assemble(two_functions)[28 + 16 + 4]);  // descrambled
    ASSERT_EQ(headless_boxes().size(), 2u);
    for (const headless_box& b : headless_boxes())
        EXPECT_EQ(b.text, "BrivelObj : ファイル [scripts\\secret] の読み込みで失敗しました\n鍵ファイル[brivel.key]が存在しません");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "BrivelObj : [SECRET.BVO] is scrambled and the game has no key file [brivel.key]");
}

// The limit applies to the reduced name: 130 letters and ".BVO" make 134 characters. Retry on the
// first box does not rescue the load; a second box follows, and Cancel there ends it.
TEST_F(script_object_files, ANameOfMoreThan127CharactersIsReportedAndCannotLoad) {
    std::string name(130, 'a');
    answer_retry(1);
    headless_push_answers({os_box_answer::cancel});
    try {
        load_script_object(name);
        FAIL() << "the load returned";
    } catch (const headless_exit&) {
    }
    ASSERT_EQ(headless_boxes().size(), 2u);
    EXPECT_NE(headless_boxes()[0].text.find("ファイル名[" + sjis_upper(name) + ".BVO]が長すぎます127文字以内にしてください。"),
              std::string::npos);
}

}  // namespace
