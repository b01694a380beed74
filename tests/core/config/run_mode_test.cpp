/*
 * Sets run_mode by hand, passes one result to set_run_mode() and checks the mode it leaves: 2
 * gives 1, while -1 leaves -2 as it was.
 */
#include "core/config/run_mode.h"

#include <gtest/gtest.h>

namespace {

TEST(run_mode, FollowsTheRegistrationResults) {
    struct {
        int before, result, after;
    } cases[] = {{-1, -2, -2}, {-2, 0, 0}, {-2, 2, 1}, {0, 2, 1}, {1, 0, 0}, {0, 1, 0}, {-2, -1, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.result);
        run_mode = c.before;
        set_run_mode(c.result);
        EXPECT_EQ(get_run_mode(), c.after);
    }
    run_mode = 1;
}

}  // namespace
