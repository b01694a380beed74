// The main of every test program: the headless backend, an exit path that throws, a fresh backend
// state and a private store for each test.
#include <gtest/gtest.h>

#include "platform/headless/headless_control.h"
#include "platform/os_store.h"
#include "tests/support/temp_folder.h"

namespace {

class reset_listener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        headless_reset();
        store = std::make_unique<temp_folder>();
        os_store_set_root(store->host_path());
    }
    void OnTestEnd(const testing::TestInfo&) override { store.reset(); }
    std::unique_ptr<temp_folder> store;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    headless_install();
    headless_intercept_exit();
    testing::UnitTest::GetInstance()->listeners().Append(new reset_listener);
    return RUN_ALL_TESTS();
}
