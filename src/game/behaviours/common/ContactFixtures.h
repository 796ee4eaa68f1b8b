#pragma once

#include <box2d/box2d.h>

namespace App {

// The fixture of the contact on the side the flag names (true: fixture A),
// as a physics object's contact events give it.
inline b2Fixture* OwnFixture(bool side, b2Contact* contact)
{
    return side ? contact->GetFixtureA() : contact->GetFixtureB();
}
inline b2Fixture* OtherFixture(bool side, b2Contact* contact)
{
    return side ? contact->GetFixtureB() : contact->GetFixtureA();
}

// A sensor box of the half extents centred at the offset from the body, both
// in pixels: no mass, no bounce, ordinary category, touching everything.
b2Fixture* AddSensorBox(b2Body& body, b2Vec2 const& offset, b2Vec2 const& halfExtents);

} // namespace App
