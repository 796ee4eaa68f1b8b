#pragma once

#include <box2d/box2d.h>

namespace App {

class LevelTask;
class PhysicsObject;

// The switches' body: kinematic, placed once at the actor's position (pixels)
// and never moved with it afterwards.
b2Body* CreateSwitchBody(LevelTask& level, PhysicsObject& object, b2Vec2 const& position);

// A 24 by 8 pixel sensor centred at the offset (pixels) from the body.
b2Fixture* AddSwitchSensor(b2Body& body, b2Vec2 const& offset);

// The fixture of the contact on the other side from the one the side flag names.
inline b2Fixture* OtherFixture(bool side, b2Contact* contact)
{
    return side ? contact->GetFixtureB() : contact->GetFixtureA();
}
inline b2Fixture* OwnFixture(bool side, b2Contact* contact)
{
    return side ? contact->GetFixtureA() : contact->GetFixtureB();
}

} // namespace App
