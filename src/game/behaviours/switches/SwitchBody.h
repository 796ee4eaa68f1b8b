#pragma once

#include "game/behaviours/common/ContactFixtures.h"

#include <box2d/box2d.h>

namespace App {

class LevelTask;
class PhysicsObject;

// The switches' body: kinematic, placed once at the actor's position (pixels)
// and never moved with it afterwards.
b2Body* CreateSwitchBody(LevelTask& level, PhysicsObject& object, b2Vec2 const& position);

// A 24 by 8 pixel sensor centred at the offset (pixels) from the body.
inline b2Fixture* AddSwitchSensor(b2Body& body, b2Vec2 const& offset)
{
    return AddSensorBox(body, offset, b2Vec2(12.0f, 4.0f));
}

} // namespace App
