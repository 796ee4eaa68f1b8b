#pragma once

#include <box2d/box2d.h>

namespace App {

// Two floats are almost equal when their bit patterns, ordered like the
// numbers they hold (+0 and -0 meet), lie at most 100 units in the last place
// apart. Setters of positions, angles, sizes and scales store and report only
// changes beyond that.
bool AlmostEqual(float a, float b);
bool AlmostEqual(b2Vec2 const& a, b2Vec2 const& b);

// Stores the value unless it is almost equal to the field; true when stored.
bool AssignIfChanged(float& field, float value);
bool AssignIfChanged(b2Vec2& field, b2Vec2 const& value);

// A record's bounds (lower x, lower y, upper x, upper y) as a box, its
// centre and its half size.
b2AABB BoundsBox(float const* bounds);
b2Vec2 BoundsCentre(float const* bounds);
b2Vec2 BoundsHalfSize(float const* bounds);

// Degrees of level data to radians.
inline constexpr float RadiansPerDegree = 0.017453292f;

// floor(v + 0.5) for v >= 0, ceil(v - 0.5) below: halves go away from zero.
float RoundHalfAwayFromZero(float v);

b2AABB MakeAABB(b2Vec2 const& lower, b2Vec2 const& upper);

} // namespace App
