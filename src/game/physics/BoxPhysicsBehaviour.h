#pragma once

#include "game/physics/BasePhysicsBehaviour.h"

namespace App {

// An actor's body as one box over its rect; a sensor when "sensor" is set.
class BoxPhysicsBehaviour : public BasePhysicsBehaviour {
public:
    using BasePhysicsBehaviour::BasePhysicsBehaviour;

protected:
    b2BodyDef CreateBodyDef() override { return MakeActorBodyDef(); }
    b2Fixture* CreateFixtures() override;
};

} // namespace App
