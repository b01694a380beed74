/*
 * Tests the debug log of a development run: the stamp on each write, the folder it goes to, the
 * cases where nothing is written, and the trace of script values and call frames. The base fixture
 * points the save folder at a temporary one and reads the log file back from there. The trace
 * fixture adds the script machine's provider and a current thread, whose stack and frames
 * debug_log_values reports.
 */
#include "core/diag/debug_log.h"

#include <gtest/gtest.h>

#include <string>

#include "core/config/run_mode.h"
#include "core/diag/script_provider.h"
#include "core/files/save_path.h"
#include "core/vm/diag_provider.h"
#include "core/vm/script_object.h"
#include "core/vm/thread.h"
#include "platform/headless/headless_control.h"
#include "platform/os_files.h"
#include "tests/core/vm/object_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// A development run whose save base folder is a fresh folder.
class debug_log_test : public testing::Test {
protected:
    void SetUp() override {
        run_mode = 0;
        set_save_base_folder(folder.path());
    }
    void TearDown() override {
        set_save_base_folder("");
        // Cleared before the loop frees the threads, so that the global does not point at a freed
        // one.
        set_current_thread(nullptr);
        while (thread* t = thread_list_head()) thread_free(t);
        script_objects_clear();
        run_mode = 1;
    }
    std::string log() const {
        // Tells a file that was never created from one that is empty.
        if (!os_is_file(folder.file("debugout.log"))) return "<none>";
        std::vector<uint8_t> bytes = folder.read("debugout.log");
        return std::string(bytes.begin(), bytes.end());
    }
    temp_folder folder;
};

TEST_F(debug_log_test, EachLineIsStampedWithDateAndTime) {
    // Moves the clock 9 h 5 min 30 s on from midnight: the stamp reads 0905 and drops the seconds.
    // A text with a line break inside still gets a single stamp.
    headless_advance((9 * 3600 + 5 * 60 + 30) * 1000u);
    debug_log_write("abc");
    debug_log_write("two\nlines");
    EXPECT_EQ(log(), "260101_0905 abc\n260101_0905 two\nlines\n");
}

TEST_F(debug_log_test, APackagedRunOrAMissingFolderWritesNothing) {
    run_mode = 1;
    debug_log_write("packaged");
    EXPECT_EQ(log(), "<none>");
    run_mode = 0;
    set_save_base_folder(folder.file("missing"));
    debug_log_write("lost");
    set_save_base_folder(folder.path());
    EXPECT_EQ(log(), "<none>");
}

TEST_F(debug_log_test, WithoutABaseFolderTheLogIsInTheCurrentFolder) {
    set_save_base_folder("");
    // log() looks in the temporary folder, so that has to be the current one here.
    scoped_current_folder here(folder.path());
    debug_log_write("here");
    EXPECT_EQ(log(), "260101_0000 here\n");
}

// A thread whose stack holds the values of a log call, seen through the script machine's provider.
class trace_test : public debug_log_test {
protected:
    void SetUp() override {
        debug_log_test::SetUp();
        diag_provider_install();
        set_current_thread(thread_alloc(0));
    }
    void TearDown() override {
        // The provider goes before the threads and script objects are freed.
        script_provider_reset();
        debug_log_test::TearDown();
    }
};

TEST_F(trace_test, ListsEveryFrameInnermostFirst) {
    script_object* a = install_plain_object("A", 0x40);
    script_object* b = install_plain_object("B", 0x40);
    thread* t = current_thread;
    t->frames[0].ip = code_address(b, 0x10);
    t->frames[0].line = 40;
    call_frame_push(t);
    t->frames[1].ip = code_address(a, 0x20);
    t->frames[1].line = 12;
    vm_push_string("file.bvo");
    vm_push_int(7);
    std::string out = "untouched";
    debug_log_values(2, &out);
    // The value pushed last comes first, each is followed by a blank, and "file.bvo" is shown as
    // "file.bvs".
    const char* expected = "7 file.bvs \na.bvs(12)\nb.bvs(40)\n-------------------";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(log(), std::string("260101_0000 ") + expected + "\n");

    run_mode = 1;
    out = "untouched";
    debug_log_values(2, &out);
    EXPECT_EQ(out, "untouched");
}

TEST_F(trace_test, WithoutTheMachinesProviderOnlyTheHyphensAreLogged) {
    vm_push_int(7);
    script_provider_reset();
    std::string out;
    debug_log_values(1, &out);
    // Even the pushed 7 is absent, since the values too are read through the provider.
    EXPECT_EQ(out, "\n-------------------");
}

}  // namespace
