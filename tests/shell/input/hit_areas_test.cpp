// Finding the neighbour of the focused hit area in a direction.
#include "shell/input/hit_areas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

hit_area area(int32_t id, int32_t x, int32_t y, int32_t w = 100, int32_t h = 40, int32_t key = 1) {
    hit_area a{};
    a.id = id;
    a.x = x;
    a.y = y;
    a.w = w;
    a.h = h;
    a.key = key;
    return a;
}

// The id of the neighbour, 0 for none.
int32_t neighbour_id(const std::vector<hit_area>& areas, std::size_t focused, hit_direction d) {
    std::optional<std::size_t> n = hitarea_neighbour(areas, areas[focused], d);
    return n ? areas[*n].id : 0;
}

TEST(hitarea_neighbour, prefers_aligned_areas_then_far_ones) {
    // A 2 x 2 grid of buttons, a wide one below and one far off to the right.
    const std::vector<hit_area> areas = {
        area(1, 0, 0),   area(2, 120, 0),   area(3, 0, 60), area(4, 120, 60),
        area(5, 0, 120, 220), area(6, 400, 200),
    };
    struct nav_case {
        std::size_t from;
        hit_direction d;
        int32_t to;
    };
    const nav_case cases[] = {
        {0, hit_direction::right, 2},
        {0, hit_direction::down, 3},
        {1, hit_direction::left, 1},
        {3, hit_direction::up, 2},
        {0, hit_direction::up, 0},     // nothing above
        {2, hit_direction::down, 5},   // the wide one overlaps more than half of the narrow one
        {3, hit_direction::right, 6},  // not aligned: the far pass finds it
        {4, hit_direction::right, 2},  // far pass: the nearest by x, the earlier of 2 and 4
        {5, hit_direction::left, 2},
    };
    for (const nav_case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(neighbour_id(areas, c.from, c.d), c.to);
    }
}

TEST(hitarea_neighbour, skips_areas_without_a_key_and_distances_of_9999) {
    const std::vector<hit_area> areas = {area(1, 0, 0), area(2, 120, 0, 100, 40, 0), area(3, 9999, 0),
                                         area(4, 240, 0)};
    EXPECT_EQ(neighbour_id(areas, 0, hit_direction::right), 4);
    const std::vector<hit_area> only_far = {area(1, 0, 0), area(3, 9999, 0)};
    EXPECT_EQ(neighbour_id(only_far, 0, hit_direction::right), 0);
}

TEST(hitarea_neighbour, moves_of_16_pixels_or_less_are_no_far_neighbour) {
    const std::vector<hit_area> areas = {area(1, 0, 0, 10, 10), area(2, 16, 100, 10, 10), area(3, 17, 300, 10, 10)};
    EXPECT_EQ(neighbour_id(areas, 0, hit_direction::right), 3);
}

}  // namespace
