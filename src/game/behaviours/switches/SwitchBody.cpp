/*
 * Creates a switch's kinematic Box2D body in the level's collision world, scaling its pixel
 * position to the metres Box2D uses.
 */
#include "game/behaviours/switches/SwitchBody.h"

#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"

namespace App {

b2Body* CreateSwitchBody(LevelTask& level, PhysicsObject& object, b2Vec2 const& position)
{
    b2BodyDef def;
    def.type = b2_kinematicBody;
    def.position = CollisionWorld::MetresPerPixel * position;
    return level.GetCollisionWorld()->CreateBody(&object, def);
}

} // namespace App
