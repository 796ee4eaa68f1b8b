#pragma once

#include "game/physics/BasePhysicsBehaviour.h"

namespace App {

// An actor's body as one circle as wide as its rect, centred on it; never a sensor.
class CirclePhysicsBehaviour : public BasePhysicsBehaviour {
public:
    using BasePhysicsBehaviour::BasePhysicsBehaviour;

protected:
    b2BodyDef CreateBodyDef() override { return MakeActorBodyDef(); }
    b2Fixture* CreateFixtures() override;
};

} // namespace App
