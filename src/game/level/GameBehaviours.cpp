#include "game/level/BehaviourRegistry.h"

#include "engine/core/InputHelper.h"
#include "game/objects/BackgroundBehaviour.h"
#include "game/objects/BoxGroupPhysicsBehaviour.h"
#include "game/objects/BoxPhysicsBehaviour.h"
#include "game/objects/CirclePhysicsBehaviour.h"
#include "game/objects/FollowCameraBehaviour.h"
#include "game/objects/FollowObjectBehaviour.h"
#include "game/objects/PanBehaviour.h"
#include "game/objects/ParticleDefSettings.h"

namespace App {

// One line per behaviour class, registered under the name level data uses:
//     registry.Register<FollowObjectBehaviour>("FollowObjectBehaviour");
// Each class lands with its registration.
void RegisterGameBehaviours(BehaviourRegistry& registry)
{
    registry.Register<BackgroundBehaviour>("BackgroundBehaviour");
    registry.Register<BoxGroupPhysicsBehaviour>("BoxGroupPhysicsBehaviour");
    registry.Register<BoxPhysicsBehaviour>("BoxPhysicsBehaviour");
    registry.Register<CirclePhysicsBehaviour>("CirclePhysicsBehaviour");
    registry.Register<FollowCameraBehaviour>("FollowCameraBehaviour");
    registry.Register<FollowObjectBehaviour>("FollowObjectBehaviour");
    registry.Register<InputHelper>("InputHelper");
    registry.Register<PanBehaviour>("PanBehaviour");
    registry.Register<ParticleDefSettings>("ParticleDefSettings");
}

} // namespace App
