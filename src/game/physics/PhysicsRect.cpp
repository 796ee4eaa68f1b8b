#include "game/physics/PhysicsRect.h"

#include "engine/util/Properties.h"
#include "game/objects/DataChecks.h"
#include "game/physics/CollisionWorld.h"

namespace App {

static_assert(PhysicsRect::MinimumHalfExtent == 0.5f * b2_linearSlop * CollisionWorld::PixelsPerMetre);

namespace {

// Far beyond any level, small enough that sides and areas stay finite in Box2D.
constexpr float MaxExtent = 1.0e7f;

bool HoldSide(float& low, float& high)
{
    float const side = high - low;
    if (side >= 2.0f * PhysicsRect::MinimumHalfExtent && side <= 2.0f * MaxExtent) {
        return false;
    }
    float const centre = 0.5f * low + 0.5f * high;
    float const half = side > 2.0f * MaxExtent ? MaxExtent : PhysicsRect::MinimumHalfExtent;
    low = centre - half;
    high = centre + half;
    return true;
}

} // namespace

PhysicsRect PhysicsRect::FromHalfSize(b2Vec2 const& halfSize, Properties const& properties, std::uint64_t objectId,
                                      std::string const& behaviour)
{
    auto const adjust = [&](char const* key) {
        return CheckedFloatProperty(properties, key, 0.0f, -MaxExtent, MaxExtent, objectId, behaviour);
    };
    PhysicsRect rect{-halfSize.x, -halfSize.y, halfSize.x, halfSize.y};
    rect.left += adjust("adjustLeft");
    rect.bottom += adjust("adjustBottom");
    rect.right += adjust("adjustRight");
    rect.top += adjust("adjustTop");
    if (rect.HoldToMinimumSize()) {
        LogHeldValue(objectId, behaviour, "size", "is outside the sizes Box2D takes, in pixels", rect.right - rect.left);
    }
    return rect;
}

bool PhysicsRect::HoldToMinimumSize()
{
    bool const heldX = HoldSide(left, right);
    bool const heldY = HoldSide(bottom, top);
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
