#include "game/level/BehaviourRegistry.h"

#include "game/ui/InputHelper.h"
#include "game/behaviours/camera/BackgroundBehaviour.h"
#include "game/physics/BoxGroupPhysicsBehaviour.h"
#include "game/physics/BoxPhysicsBehaviour.h"
#include "game/physics/CirclePhysicsBehaviour.h"
#include "game/behaviours/camera/FollowCameraBehaviour.h"
#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/behaviours/camera/PanBehaviour.h"
#include "game/behaviours/environment/MagnetBehaviour.h"
#include "game/behaviours/helpers/FrogSpecialBallBehaviour.h"
#include "game/behaviours/helpers/HelperBirdBehaviour.h"
#include "game/behaviours/environment/WaterAreaBehaviour.h"
#include "game/behaviours/platforms/CrumblingPlatformBehaviour.h"
#include "game/behaviours/platforms/DiagonalBehaviour.h"
#include "game/behaviours/platforms/OscillatingBehaviour.h"
#include "game/behaviours/platforms/RotatingBehaviour.h"
#include "game/behaviours/platforms/SeesawBehaviour.h"
#include "game/fx/ParticleDefSettings.h"
#include "game/behaviours/enemies/BulletSource.h"
#include "game/behaviours/enemies/EnemyJumperBehaviour.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/behaviours/level/EndlessController.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"

namespace App {

// One line per behaviour class, registered under the name level data uses:
//     registry.Register<FollowObjectBehaviour>("FollowObjectBehaviour");
// Each class lands with its registration.
void RegisterGameBehaviours(BehaviourRegistry& registry)
{
    registry.Register<BackgroundBehaviour>("BackgroundBehaviour");
    registry.Register<BoxGroupPhysicsBehaviour>("BoxGroupPhysicsBehaviour");
    registry.Register<BoxPhysicsBehaviour>("BoxPhysicsBehaviour");
    registry.Register<BulletSource>("BulletSource");
    registry.Register<CirclePhysicsBehaviour>("CirclePhysicsBehaviour");
    registry.Register<CrumblingPlatformBehaviour>("CrumblingPlatformBehaviour");
    registry.Register<DiagonalBehaviour>("DiagonalBehaviour");
    registry.Register<EndlessController>("EndlessController");
    registry.Register<EnemyJumperBehaviour>("EnemyJumperBehaviour");
    registry.Register<FollowCameraBehaviour>("FollowCameraBehaviour");
    registry.Register<FollowObjectBehaviour>("FollowObjectBehaviour");
    registry.Register<FrogSpecialBallBehaviour>("FrogSpecialBallBehaviour");
    registry.Register<HelperBirdBehaviour>("HelperBirdBehaviour");
    registry.Register<InputHelper>("InputHelper");
    registry.Register<KillableEnemyBehaviour>("KillableEnemyBehaviour");
    registry.Register<MagnetBehaviour>("MagnetBehaviour");
    registry.Register<OscillatingBehaviour>("OscillatingBehaviour");
    registry.Register<PanBehaviour>("PanBehaviour");
    registry.Register<ParticleDefSettings>("ParticleDefSettings");
    registry.Register<RotatingBehaviour>("RotatingBehaviour");
    registry.Register<RuxPlayerBehaviour>("RuxPlayerBehaviour");
    registry.Register<SeesawBehaviour>("SeesawBehaviour");
    registry.Register<WaterAreaBehaviour>("WaterAreaBehaviour");
}

} // namespace App
