/*
 * Text-file calls are driven by name through the fixture, and their results are compared with
 * files in two temporary folders. Data files are written to the game folder and opened by bare
 * name, while created files land in the picked folder by way of a replaced save dialog. The handle
 * that an open or create returns is what the read, write and close calls take. Refused calls are
 * checked by their empty or zero result together with the number and text of the boxes raised.
 */
#include "tests/core/builtins/builtin_fixture.h"

namespace {

// A game folder holding the data files (the data sources' base folder) and a folder that stands for
// the place the player picks in the save dialog.
class text_file_builtins : public builtin_test {
protected:
    void SetUp() override {
        builtin_test::SetUp();
        vfs_set_base_folder(game.path());
        chosen_folder = &picked;
        // The lambda captures nothing, so it reaches the running test's folder through the static
        // pointer set just above.
        general_builtin_hooks.text_save_dialog = [](const std::string& suggested) -> std::optional<std::string> {
            suggested_path = suggested;
            // Keeps only the part after the last "/", so a suggestion ending in "/memo.txt"
            // becomes memo.txt in the picked folder; one without a slash is used whole.
            std::size_t slash = suggested.find_last_of('/');
            return chosen_folder->file(slash == std::string::npos ? suggested : suggested.substr(slash + 1));
        };
    }
    // The file has to exist in the base folder before the open, which is why it is written first.
    int32_t open(const char* name, const char* text) {
        game.write(name, text);
        return call_int("textfile_open", {name});
    }

    temp_folder game, picked;
    // The folders are new for each test, so SetUp must point this at the current one before a
    // dialog can run.
    static inline temp_folder* chosen_folder = nullptr;
    static inline std::string suggested_path;
};

TEST_F(text_file_builtins, fields_across_lines) {
    // The trailing comma gives the third, empty field. The blank line and the comment line give
    // none, so 7 comes next, and the last empty text is the end of the file.
    int32_t f = open("data.txt", "a,b,\n\n; comment\n7\n");
    for (const char* expected : {"a", "b", "", "7", ""}) EXPECT_EQ(call_text("textfile_read_field$", {f}), expected);
    EXPECT_EQ(call_int("textfile_close", {f}), 0);
}

TEST_F(text_file_builtins, quoted_fields_as_text_and_as_numbers) {
    // Each read takes the next field whichever type it asks for: the refused "5" is still used up,
    // so the read after it gets -3.
    int32_t f = open("q.txt", "\"quoted\", 12 ,\"5\", -3\n");
    EXPECT_EQ(call_text("textfile_read_field$", {f}), "quoted");
    EXPECT_EQ(call_int("textfile_read_int", {f}), 12);
    EXPECT_EQ(call_int("textfile_read_int", {f}), 0);  // a quoted number is not read as one
    EXPECT_EQ(call_int("textfile_read_int", {f}), -3);
    EXPECT_EQ(call_int("textfile_read_int", {f}), 0);  // the end of the file
}

TEST_F(text_file_builtins, lines_keep_blank_ones_and_texts_skip_them) {
    // The line reads return the blank line but pass over ";only"; the text reads pass over both.
    // The final empty text in each list is the end of the file.
    const char* body = "one ; c\n\n;only\n二つ目\n";
    int32_t lines = open("l.txt", body);
    for (const char* expected : {"one", "", "二つ目", ""}) EXPECT_EQ(call_text("textfile_read_line$", {lines}), expected);
    int32_t texts = open("t.txt", body);
    for (const char* expected : {"one", "二つ目", ""}) EXPECT_EQ(call_text("textfile_read_text$", {texts}), expected);
}

TEST_F(text_file_builtins, a_missing_data_file_raises_the_file_box) {
    // The answer is queued beforehand because the box comes up inside the call, which then leaves
    // by an exception and returns no handle.
    headless_push_answers({os_box_answer::cancel});
    EXPECT_THROW(call_int("textfile_open", {"missing.txt"}), headless_exit);
    EXPECT_TRUE(boxed("Ffopen : ファイル[missing.txt]の読み込みで失敗しました"));
}

TEST_F(text_file_builtins, handles_are_checked_and_never_reused) {
    int32_t first = open("a.txt", "x\n");
    EXPECT_GT(first, 0);
    call_int("textfile_close", {first});
    int32_t second = open("a.txt", "x\n");
    // Opening the same name again gives a new number, so a handle kept after its close cannot
    // reach the later file.
    EXPECT_NE(second, first);
    EXPECT_EQ(text_file_count(), 1);

    // Six calls below name no open file, with 0 and -1 among the handles, and each raises one box.
    development(6);
    EXPECT_EQ(call_text("textfile_read_field$", {first}), "");
    EXPECT_TRUE(boxed("textfile_read_field$ : テキストファイル[" + std::to_string(first) + "]は開かれていません"));
    EXPECT_EQ(call_int("textfile_read_int", {0}), 0);
    EXPECT_EQ(call_text("textfile_read_line$", {-1}), "");
    EXPECT_EQ(call_text("textfile_read_text$", {first}), "");
    EXPECT_EQ(call_int("textfile_write", {first, "x"}), 0);
    EXPECT_EQ(call_int("textfile_close", {first}), 0);
    EXPECT_EQ(headless_boxes().size(), 6u);
    EXPECT_EQ(text_file_count(), 1);
    // The open file still yields its first field, so the refused calls neither closed it nor moved
    // its position.
    EXPECT_EQ(call_text("textfile_read_field$", {second}), "x");
}

TEST_F(text_file_builtins, created_files_are_written_line_by_line_where_the_player_chose) {
    int32_t f = call_int("textfile_create", {"memo.txt"});
    ASSERT_GT(f, 0);
    EXPECT_EQ(suggested_path, text_save_suggested_path("memo.txt"));
    // A write to an open file returns the handle itself, whereas one to a closed handle returned 0
    // above.
    EXPECT_EQ(call_int("textfile_write", {f, "first"}), f);
    EXPECT_EQ(call_int("textfile_write", {f, "二行目"}), f);
    EXPECT_EQ(call_text("textfile_read_line$", {f}), "");  // nothing to read in a file being written
    // Closed before the bytes are compared, so that the finished file is what gets read.
    call_int("textfile_close", {f});
    std::vector<uint8_t> bytes = picked.read("memo.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first\n二行目\n");

    int32_t r = open("data.txt", "keep\n");
    EXPECT_EQ(call_int("textfile_write", {r, "ignored"}), r);  // a data file is never written
    std::vector<uint8_t> data = game.read("data.txt");
    EXPECT_EQ(std::string(data.begin(), data.end()), "keep\n");
}

TEST_F(text_file_builtins, a_name_to_create_must_be_bare) {
    development(5);
    // Either separator is refused wherever it stands, and so is the empty name: five names, five
    // boxes, no handle left open.
    for (const char* name : {"..\\up.txt", "sub/x.txt", "a\\b.txt", "/abs.txt", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call_int("textfile_create", {name}), 0);
    }
    EXPECT_TRUE(boxed("textfile_create : ファイル名[..\\up.txt]が不正です"));
    EXPECT_EQ(headless_boxes().size(), 5u);
    EXPECT_EQ(text_file_count(), 0);
    // The trail byte of 表 is "\", which is no folder separator.
    int32_t f = call_int("textfile_create", {"表.txt"});
    EXPECT_GT(f, 0);
    call_int("textfile_close", {f});
    EXPECT_TRUE(os_is_file(picked.file("表.txt")));
}

TEST_F(text_file_builtins, no_file_when_the_player_chooses_none_or_it_cannot_be_made) {
    general_builtin_hooks.text_save_dialog = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(call_int("textfile_create", {"memo.txt"}), 0);
    general_builtin_hooks.text_save_dialog = [](const std::string&) -> std::optional<std::string> {
        // The folder in this path was never made, so the file cannot be created there even though
        // the player chose a name.
        return chosen_folder->file("no_such_folder/memo.txt");
    };
    EXPECT_EQ(call_int("textfile_create", {"memo.txt"}), 0);
    EXPECT_EQ(text_file_count(), 0);
    // Unlike a malformed name, neither a dismissed dialog nor a failed creation raises a box.
    EXPECT_TRUE(headless_boxes().empty());
}

}  // namespace
