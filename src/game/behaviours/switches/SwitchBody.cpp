#include "game/behaviours/switches/SwitchBody.h"

#include "game/level/LevelTask.h"
#include "game/physics/CollisionFilter.h"
#include "game/physics/CollisionWorld.h"

namespace App {

namespace {
constexpr float SensorHalfWidth = 12.0f;
constexpr float SensorHalfHeight = 4.0f;
} // namespace

b2Body* CreateSwitchBody(LevelTask& level, PhysicsObject& object, b2Vec2 const& position)
{
    b2BodyDef def;
    def.type = b2_kinematicBody;
    def.position = CollisionWorld::MetresPerPixel * position;
    return level.GetCollisionWorld()->CreateBody(&object, def);
}

b2Fixture* AddSwitchSensor(b2Body& body, b2Vec2 const& offset)
{
    b2PolygonShape shape;
    shape.SetAsBox(SensorHalfWidth * CollisionWorld::MetresPerPixel, SensorHalfHeight * CollisionWorld::MetresPerPixel,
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
