// The main of every test program: the headless backend, an exit path that throws, a fresh backend
// state, a private store and an empty current folder for each test (what a test writes without
// naming a folder, such as the debug log of a development run, never lands in the tree).
#include <gtest/gtest.h>

#include "platform/headless/headless_control.h"
#include "platform/os_process.h"
#include "platform/os_store.h"
#include "tests/support/temp_folder.h"

namespace {

class reset_listener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        headless_reset();
        store = std::make_unique<temp_folder>();
        os_store_set_root(store->host_path());
        os_single_instance_folder_set(store->host_path());
        work = std::make_unique<temp_folder>();
        here = std::make_unique<scoped_current_folder>(work->path());
    }
    void OnTestEnd(const testing::TestInfo&) override {
        here.reset();
        work.reset();
        // Changes the store still holds go to this test's store (or, when the test moved the root
        // to a folder it has removed, nowhere), never into a later test's.
        os_store_set_root(store->host_path());
        store.reset();
    }
    std::unique_ptr<temp_folder> store;
    std::unique_ptr<temp_folder> work;
    std::unique_ptr<scoped_current_folder> here;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    headless_install();
    headless_intercept_exit();
    testing::UnitTest::GetInstance()->listeners().Append(new reset_listener);
    return RUN_ALL_TESTS();
}
