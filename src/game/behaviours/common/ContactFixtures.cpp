/*
 * Builds a box-shaped sensor fixture on an existing Box2D body, turning the caller's pixel sizes
 * into the metres the world uses.
 */
#include "game/behaviours/common/ContactFixtures.h"

#include "game/physics/CollisionFilter.h"
#include "game/physics/CollisionWorld.h"

namespace App {

b2Fixture* AddSensorBox(b2Body& body, b2Vec2 const& offset, b2Vec2 const& halfExtents)
{
    b2PolygonShape shape;
    // The centre is scaled like the half extents. CreateFixture clones the shape, so the local one
    // may go out of scope.
    shape.SetAsBox(halfExtents.x * CollisionWorld::MetresPerPixel, halfExtents.y * CollisionWorld::MetresPerPixel,
                   CollisionWorld::MetresPerPixel * offset, 0.0f);
    b2FixtureDef def;
    def.shape = &shape;
    def.isSensor = true;
    def.density = 0.0f;
    def.friction = 0.2f;
    def.restitution = 0.0f;
    def.filter.categoryBits = CollisionCategory::Ordinary;
    def.filter.maskBits = CollisionCategory::All;
    def.filter.groupIndex = 0;
    return body.CreateFixture(&def);
}

} // namespace App
