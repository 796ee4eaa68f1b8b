/*
 * Compares the area and centroid computed for the part of a shape below a horizontal water line
 * with values worked out by hand. Each table row places a square or a circle with a transform and
 * gives the line's height. Centroids are in world coordinates and are compared only for a positive
 * area, as an empty part has none.
 */
#include "game/behaviours/environment/Buoyancy.h"

#include <gtest/gtest.h>

#include <cmath>

using App::SubmergedCircle;
using App::SubmergedPart;
using App::SubmergedPolygon;

namespace {

constexpr float Pi = 3.14159265f;

b2PolygonShape Square(float half)
{
    b2PolygonShape square;
    square.SetAsBox(half, half);
    return square;
}

b2Transform At(b2Vec2 const& position, float angle = 0.0f)
{
    b2Transform transform;
    transform.Set(position, angle);
    return transform;
}

TEST(BuoyancyTest, PolygonGivesTheAreaAndCentroidOfItsPartBelowTheLine)
{
    b2PolygonShape const square = Square(1.0f); // 2 by 2
    struct Case {
        b2Transform transform;
        float waterLine;
        float area;
        b2Vec2 centroid;
        char const* what;
    };
    // With the line at 0.5 the square is under from -1 to 0.5: 2 x 1.5 = 3, centred at -0.25. The
    // diamond's lower half is a triangle of height 1.4142, whose centroid lies a third of that
    // below the line, at -0.4714.
    Case const cases[] = {
        {At({5, 0}), 10.0f, 4.0f, {5, 0}, "wholly under water"},
        {At({5, 0}), -3.0f, 0.0f, {0, 0}, "wholly above"},
        {At({5, 0}), 0.0f, 2.0f, {5, -0.5f}, "half under"},
        {At({5, 0}), 0.5f, 3.0f, {5, -0.25f}, "three quarters under"},
        {At({0, 0}, Pi / 4), 0.0f, 2.0f, {0, -0.4714f}, "a diamond half under"},
        {At({2, 1}, Pi / 2), 1.0f, 2.0f, {2, 0.5f}, "a quarter turn, half under"},
    };
    for (Case const& c : cases) {
        SubmergedPart const part = SubmergedPolygon(square, c.transform, c.waterLine);
        EXPECT_NEAR(part.area, c.area, 1e-4f) << c.what;
        if (c.area > 0.0f) {
            EXPECT_NEAR(part.centroid.x, c.centroid.x, 1e-4f) << c.what;
            EXPECT_NEAR(part.centroid.y, c.centroid.y, 1e-4f) << c.what;
        }
    }
}

TEST(BuoyancyTest, CircleGivesTheSegmentBelowTheLine)
{
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    circle.m_p.Set(0.0f, 0.0f);
    struct Case {
        float waterLine;
        float area;
        float centroidY;
    };
    // The last row is a circular segment: for the line at 0.5 its area is 0.5236 + 1.5708 + 0.4330
    // = 2.5274 and its centroid lies at -0.4330 / 2.5274 = -0.1713.
    Case const cases[] = {{-2.0f, 0.0f, 0.0f},
                          {2.0f, Pi, 0.0f},
                          {0.0f, Pi / 2, -4.0f / (3.0f * Pi)},
                          {0.5f, 1.0f * (std::asin(0.5f) + Pi / 2) + 0.5f * std::sqrt(0.75f),
                           -2.0f / 3.0f * std::pow(0.75f, 1.5f) / (std::asin(0.5f) + Pi / 2 + 0.5f * std::sqrt(0.75f))}};
    for (Case const& c : cases) {
        SubmergedPart const part = SubmergedCircle(circle, At({3, 0}), c.waterLine);
        EXPECT_NEAR(part.area, c.area, 1e-4f) << c.waterLine;
        if (c.area > 0.0f) {
            EXPECT_NEAR(part.centroid.x, 3.0f, 1e-5f);
            EXPECT_NEAR(part.centroid.y, c.centroidY, 1e-4f) << c.waterLine;
        }
    }
}

} // namespace
