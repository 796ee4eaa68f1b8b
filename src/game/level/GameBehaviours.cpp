#include "game/level/BehaviourRegistry.h"

#include "game/ui/InputHelper.h"
#include "game/behaviours/goals/CheckpointBehaviour.h"
#include "game/behaviours/goals/LevelEndBehaviour.h"
#include "game/behaviours/goals/LevelWarpBehaviour.h"
#include "game/behaviours/orbits/OrbitBehaviour.h"
#include "game/behaviours/orbits/OrbitingObjectBehaviour.h"
#include "game/behaviours/orbits/WreckingBallControllerBehaviour.h"
#include "game/behaviours/surfaces/DeadlyBehaviour.h"
#include "game/behaviours/switches/AlternatorTouchBlockBehaviour.h"
#include "game/behaviours/surfaces/ForceAreaBehaviour.h"
#include "game/behaviours/surfaces/PlatformBehaviour.h"
#include "game/behaviours/surfaces/SpringBehaviour.h"
#include "game/behaviours/surfaces/TrampolineBehaviour.h"
#include "game/behaviours/camera/BackgroundBehaviour.h"
#include "game/physics/BoxGroupPhysicsBehaviour.h"
#include "game/physics/BoxPhysicsBehaviour.h"
#include "game/physics/CirclePhysicsBehaviour.h"
#include "game/behaviours/camera/FollowCameraBehaviour.h"
#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/behaviours/camera/PanBehaviour.h"
#include "game/fx/ParticleDefSettings.h"
#include "game/behaviours/enemies/BulletSource.h"
#include "game/behaviours/enemies/EnemyJumperBehaviour.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"

namespace App {

// One line per behaviour class, registered under the name level data uses:
//     registry.Register<FollowObjectBehaviour>("FollowObjectBehaviour");
// Each class lands with its registration.
void RegisterGameBehaviours(BehaviourRegistry& registry)
{
    registry.Register<BackgroundBehaviour>("BackgroundBehaviour");
    registry.Register<DeadlyBehaviour>("DeadlyBehaviour");
    registry.Register<AlternatorTouchBlockBehaviour>("AlternatorTouchBlockBehaviour");
    registry.Register<CheckpointBehaviour>("CheckpointBehaviour");
    registry.Register<LevelEndBehaviour>("LevelEndBehaviour");
    registry.Register<LevelWarpBehaviour>("LevelWarpBehaviour");
    registry.Register<OrbitBehaviour>("OrbitBehaviour");
    registry.Register<OrbitingObjectBehaviour>("OrbitingObjectBehaviour");
    registry.Register<WreckingBallControllerBehaviour>("WreckingBallControllerBehaviour");
    registry.Register<ForceAreaBehaviour>("ForceAreaBehaviour");
    registry.Register<PlatformBehaviour>("PlatformBehaviour");
    registry.Register<SpringBehaviour>("SpringBehaviour");
    registry.Register<TrampolineBehaviour>("TrampolineBehaviour");
    registry.Register<BoxGroupPhysicsBehaviour>("BoxGroupPhysicsBehaviour");
    registry.Register<BoxPhysicsBehaviour>("BoxPhysicsBehaviour");
    registry.Register<BulletSource>("BulletSource");
    registry.Register<CirclePhysicsBehaviour>("CirclePhysicsBehaviour");
    registry.Register<EnemyJumperBehaviour>("EnemyJumperBehaviour");
    registry.Register<FollowCameraBehaviour>("FollowCameraBehaviour");
    registry.Register<FollowObjectBehaviour>("FollowObjectBehaviour");
    registry.Register<InputHelper>("InputHelper");
    registry.Register<KillableEnemyBehaviour>("KillableEnemyBehaviour");
    registry.Register<PanBehaviour>("PanBehaviour");
    registry.Register<ParticleDefSettings>("ParticleDefSettings");
    registry.Register<RuxPlayerBehaviour>("RuxPlayerBehaviour");
}

} // namespace App
