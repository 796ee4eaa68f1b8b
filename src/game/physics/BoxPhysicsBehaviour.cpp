/*
 * Builds one polygon fixture from the actor's rect; as a sensor it reports contacts but pushes
 * nothing.
 */
#include "game/physics/BoxPhysicsBehaviour.h"

#include "util/Properties.h"

namespace App {

b2Fixture* BoxPhysicsBehaviour::CreateFixtures()
{
    b2PolygonShape const shape = GetBounds().MakeBoxShape();
    b2FixtureDef def = MakeFixtureDef(shape);
    def.isSensor = GetProperties().GetInt("sensor", 0) != 0;
    return GetBody()->CreateFixture(&def);
}

} // namespace App
