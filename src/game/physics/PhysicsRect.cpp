#include "game/physics/PhysicsRect.h"

#include "game/objects/DataChecks.h"
#include "game/physics/CollisionWorld.h"
#include "util/Properties.h"

#include <algorithm>

namespace App {

static_assert(PhysicsRect::MinimumHalfExtent == 0.5f * b2_linearSlop * CollisionWorld::PixelsPerMetre);

namespace {

// Far beyond any level (3 km), small enough that Box2D keeps contacts with
// such a body finite; at 1e7 pixels bodies beside it got NaN.
constexpr float MaxExtent = 1.0e5f;

// One axis of the rect as its centre and half side: holding the side about
// a centre far off would lose a small side to float rounding.
struct Axis {
    float centre;
    float half;
};

Axis AxisOf(float low, float high) { return Axis{0.5f * low + 0.5f * high, 0.5f * (high - low)}; }

bool HoldHalf(Axis& axis)
{
    if (axis.half >= PhysicsRect::MinimumHalfExtent && axis.half <= MaxExtent) {
        return false;
    }
    axis.half = axis.half > MaxExtent ? MaxExtent : PhysicsRect::MinimumHalfExtent;
    return true;
}

// Box2D's inertia about the body's origin cancels the fixture's offset out
// again in float: an offset far beyond the fixture's own size leaves it
// nothing (and Box2D asserts). Sprites are adjusted by a few pixels.
constexpr float MaxCentreOffsetInHalfSides = 256.0f;

bool HoldCentre(Axis& axis, float limit)
{
    float const held = std::clamp(axis.centre, -limit, limit);
    bool const changed = held != axis.centre;
    axis.centre = held;
    return changed;
}

PhysicsRect RectOf(Axis const& x, Axis const& y)
{
    return PhysicsRect{x.centre - x.half, y.centre - y.half, x.centre + x.half, y.centre + y.half};
}

} // namespace

PhysicsRect PhysicsRect::FromHalfSize(b2Vec2 const& halfSize, Properties const& properties, std::uint64_t objectId,
                                      std::string const& behaviour)
{
    auto const adjust = [&](char const* key) {
        return CheckedFloatProperty(properties, key, 0.0f, -MaxExtent, MaxExtent, objectId, behaviour);
    };
    Axis x = AxisOf(-halfSize.x + adjust("adjustLeft"), halfSize.x + adjust("adjustRight"));
    Axis y = AxisOf(-halfSize.y + adjust("adjustBottom"), halfSize.y + adjust("adjustTop"));
    bool const heldX = HoldHalf(x);
    bool const heldY = HoldHalf(y);
    if (heldX || heldY) {
        LogHeldValue(objectId, behaviour, "size", "is outside the sizes Box2D takes, in pixels", 2.0f * x.half);
    }
    float const limit = MaxCentreOffsetInHalfSides * std::min(x.half, y.half);
    bool const movedX = HoldCentre(x, limit);
    bool const movedY = HoldCentre(y, limit);
    if (movedX || movedY) {
        LogHeldValue(objectId, behaviour, "adjust", "moves the body's centre too far from the object, in pixels",
                     x.centre);
    }
    return RectOf(x, y);
}

bool PhysicsRect::HoldToMinimumSize()
{
    Axis x = AxisOf(left, right);
    Axis y = AxisOf(bottom, top);
    bool const heldX = HoldHalf(x);
    bool const heldY = HoldHalf(y);
    if (heldX || heldY) {
        *this = RectOf(x, y);
    }
    return heldX || heldY;
}

b2Vec2 PhysicsRect::GetCentre() const
{
    return CollisionWorld::MetresPerPixel * b2Vec2(0.5f * (left + right), 0.5f * (bottom + top));
}

b2Vec2 PhysicsRect::GetHalfExtents() const
{
    return CollisionWorld::MetresPerPixel * b2Vec2(0.5f * (right - left), 0.5f * (top - bottom));
}

b2PolygonShape PhysicsRect::MakeBoxShape() const
{
    b2Vec2 const halfExtents = GetHalfExtents();
    b2PolygonShape shape;
    shape.SetAsBox(halfExtents.x, halfExtents.y, GetCentre(), 0.0f);
    return shape;
}

} // namespace App
