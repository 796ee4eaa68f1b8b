/*
 * Compares floats by how many representable values lie between them, so the tolerance grows with
 * the numbers, and turns record bounds into boxes, centres and half sizes. AssignIfChanged uses
 * the comparison to ignore rounding noise.
 */
#include "game/objects/ObjectMath.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstdint>

namespace App {

namespace {

constexpr std::int64_t MaxUlps = 100;

// Negative floats count down from 0x80000000, so that integer order is number order.
std::int32_t OrderedBits(float value)
{
    auto const bits = std::bit_cast<std::uint32_t>(value);
    if ((bits & 0x80000000u) == 0) {
        return static_cast<std::int32_t>(bits);
    }
    // -0 (0x80000000) becomes 0, like +0, and -1 (0xBF800000) becomes -0x3F800000, the mirror of
    // +1.
    return static_cast<std::int32_t>(0x80000000u - bits);
}

} // namespace

bool AlmostEqual(float a, float b)
{
    // Widened to 64 bits, since the distance between a large positive and a large negative value
    // overflows 32.
    std::int64_t const difference = std::int64_t{OrderedBits(a)} - std::int64_t{OrderedBits(b)};
    return std::llabs(difference) <= MaxUlps;
}

bool AlmostEqual(b2Vec2 const& a, b2Vec2 const& b) { return AlmostEqual(a.x, b.x) && AlmostEqual(a.y, b.y); }

bool AssignIfChanged(float& field, float value)
{
    // Compared with the stored value, not the last one offered, so small steps in one direction
    // add up and are stored once past the limit.
    if (AlmostEqual(field, value)) {
        return false;
    }
    field = value;
    return true;
}

bool AssignIfChanged(b2Vec2& field, b2Vec2 const& value)
{
    if (AlmostEqual(field, value)) {
        return false;
    }
    field = value;
    return true;
}

b2AABB BoundsBox(float const* bounds)
{
    return MakeAABB(b2Vec2(bounds[0], bounds[1]), b2Vec2(bounds[2], bounds[3]));
}

b2Vec2 BoundsCentre(float const* bounds)
{
    return b2Vec2((bounds[0] + bounds[2]) / 2.0f, (bounds[1] + bounds[3]) / 2.0f);
}

b2Vec2 BoundsHalfSize(float const* bounds)
{
    return b2Vec2((bounds[2] - bounds[0]) / 2.0f, (bounds[3] - bounds[1]) / 2.0f);
}

// 2.5 gives 3 and -2.5 gives -3.
float RoundHalfAwayFromZero(float v) { return v >= 0.0f ? std::floor(v + 0.5f) : std::ceil(v - 0.5f); }

b2AABB MakeAABB(b2Vec2 const& lower, b2Vec2 const& upper)
{
    b2AABB box;
    box.lowerBound = lower;
    box.upperBound = upper;
    return box;
}

} // namespace App
