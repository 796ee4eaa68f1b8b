#include "game/physics/PhysicsRect.h"

#include "engine/util/Properties.h"
#include "game/physics/CollisionWorld.h"

namespace App {

PhysicsRect PhysicsRect::FromHalfSize(b2Vec2 const& halfSize, Properties const& properties)
{
    PhysicsRect rect{-halfSize.x, -halfSize.y, halfSize.x, halfSize.y};
    rect.left += properties.GetFloat("adjustLeft", 0.0f);
    rect.bottom += properties.GetFloat("adjustBottom", 0.0f);
    rect.right += properties.GetFloat("adjustRight", 0.0f);
    rect.top += properties.GetFloat("adjustTop", 0.0f);
    return rect;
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
