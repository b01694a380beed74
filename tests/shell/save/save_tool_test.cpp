// Files made by savemake's writer, apart from the engine's: the engine loads them and writes the same
// bytes back.
#include "tests/shell/save/save_fixture.h"
#include "tools/save_writer.h"

namespace {

// Compares two independent writers of the same formats. The tool builds a file from a text
// description, the engine reads it into its live state and writes that state out again, and the
// bytes must agree. For a save this goes through savefile_load and the run cycle's reset and read;
// for system data it is a direct read.
class save_tool : public save_test {
protected:
    static std::vector<uint8_t> build(const std::string& description) {
        std::string error;
        std::optional<std::vector<uint8_t>> file = save_description_build(description, error);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used
        // here. On an error the result is an empty file.
        EXPECT_TRUE(file) << error;
        return file.value_or(std::vector<uint8_t>{});
    }
};

TEST_F(save_tool, a_save_file_made_by_the_tool_loads_and_saves_back_byte_for_byte) {
    // Assembled separately from the loaded script just to learn the address of save_call, where
    // the described frame resumes.
    bvo_assembly a = bvo_assemble(save_script);
    ASSERT_TRUE(a.ok);
    std::string description = R"(
        title "chapter 1"
        frame START.BVO )" + std::to_string(a.label("save_call")) + R"( 1 3 0 5 0 0 0 0 0
        var save a int 7
        var save arr int[] 1 1 3 0 0 5 @numbers
        var save arr2 ref @numbers
        var save names string[] 1 2 1 "x" "y"
        var local s string "kept"
        var stack #0 int 0
        var stack #0 int 41
        var stack #0 string "chapter 1"
    )";
    std::vector<uint8_t> tool = build(description);
    write_file("savedata/brivel_0001.sav", tool);
    ASSERT_EQ(savefile_load(1), 0);
    load_in_run_cycle();
    EXPECT_EQ(run_passes(5), 0);
    // Resuming at save_call skips the line that logs "before", so only the state after the save
    // point appears.
    EXPECT_EQ(script_log, std::vector<std::string>{"7 kept 41"});
    // Both variables name @numbers, so they must share one array after the load and not hold two
    // equal copies.
    EXPECT_EQ(slot_handle(*var(scope_save, "arr")), slot_handle(*var(scope_save, "arr2")));
    ASSERT_TRUE(savefile_save(2));
    std::vector<uint8_t> ours = file_bytes("savedata/brivel_0002.sav");
    // Sizes must match first, since the loop indexes both buffers by the length of one.
    ASSERT_EQ(ours.size(), tool.size());
    for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], tool[i]) << "at " << i;
}

TEST_F(save_tool, a_system_data_file_made_by_the_tool_reads_and_writes_back_byte_for_byte) {
    std::vector<uint8_t> tool = build(R"(
        kind system
        seen CG01.png
        seen ending2
        var system cleared int 1
        var system names string[] 1 1 3 "a" null "a"
        var system last string "a"
    )");
    write_file("savedata/brivel_system.bvd", tool);
    var_table_free(system_vars);
    system_data_read();
    EXPECT_TRUE(seen_contains("cg01"));
    EXPECT_TRUE(seen_contains("Ending2.txt"));
    ASSERT_EQ(system_vars.count, 3);
    // The null element comes back as an empty string, a record of its own; the rest is as the tool wrote.
    std::vector<uint8_t> ours = system_data_bytes();
    std::vector<uint8_t> expected = build(R"(
        kind system
        seen CG01.png
        seen ending2
        var system cleared int 1
        var system names string[] 1 1 3 "a" "" "a"
        var system last string "a"
    )");
    EXPECT_EQ(ours, expected);
    EXPECT_TRUE(system_data_write());
}

}  // namespace
