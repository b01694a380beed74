#include "core/vm/random.h"

#include <gtest/gtest.h>

namespace {

// The generator's sequence from seed 1: the well-known first values of this linear congruential form.
TEST(random, TheSequenceFromSeedOne) {
    random_seed(1);
    for (int32_t want : {41, 18467, 6334, 26500, 19169, 15724}) EXPECT_EQ(random_next(), want);
}

TEST(random, BelowTakesTheNextValueModuloN) {
    random_seed(1);
    EXPECT_EQ(random_below(10), 1);     // 41
    EXPECT_EQ(random_below(100), 67);   // 18467
    EXPECT_EQ(random_below(-7), 6334 % 7);
    uint32_t state = random_state();
    EXPECT_EQ(random_below(0), 0);      // draws nothing
    EXPECT_EQ(random_state(), state);
    EXPECT_EQ(random_next(), 26500);
}

}  // namespace
