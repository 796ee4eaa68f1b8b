/*
 * Builds one circle fixture with the rect's horizontal half extent as radius, placed at the rect's
 * centre.
 */
#include "game/physics/CirclePhysicsBehaviour.h"

namespace App {

b2Fixture* CirclePhysicsBehaviour::CreateFixtures()
{
    b2CircleShape shape;
    shape.m_radius = GetBounds().GetHalfExtents().x;
    shape.m_p = GetBounds().GetCentre();
    b2FixtureDef const def = MakeFixtureDef(shape);
    return GetBody()->CreateFixture(&def);
}

} // namespace App
