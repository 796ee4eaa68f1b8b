/*
 * Checks that the filter starts at zero on all three axes and then returns the newest sample
 * unchanged, without averaging or smoothing in the earlier one.
 */
#include "engine/core/AccelerometerFilter.h"

#include <gtest/gtest.h>

TEST(AccelerometerFilter, StartsAtZeroAndKeepsOnlyTheNewestSample)
{
    ZEngine::AccelerometerFilter filter;
    auto const initial = filter.GetLatest();
    EXPECT_EQ(initial.x, 0.0f);
    EXPECT_EQ(initial.y, 0.0f);
    EXPECT_EQ(initial.z, 0.0f);

    filter.AddSample({1.0f, 2.0f, 3.0f});
    filter.AddSample({-0.5f, 0.25f, 9.0f});
    auto const latest = filter.GetLatest();
    EXPECT_EQ(latest.x, -0.5f);
    EXPECT_EQ(latest.y, 0.25f);
    EXPECT_EQ(latest.z, 9.0f);
}
