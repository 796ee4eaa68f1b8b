/*
 * Decides what a deadly touch does to the owner of the touched body, looking for two behaviours in
 * a fixed order and acting on at most one.
 */
#include "game/behaviours/common/ContactVictims.h"

#include "game/behaviours/common/IKillableEnemyAffector.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/BasePhysicsBehaviour.h"

namespace App {

void HurtOrKill(BasePhysicsBehaviour& toucher, bool killEnemies)
{
    std::shared_ptr<Actor> owner = toucher.GetOwnerActor();
    if (!owner) {
        return;
    }
    if (auto affector = FirstBehaviourOf<IKillableEnemyAffector>(*owner)) {
        affector->OnHitByEnemy();
        // An owner with both behaviours is hurt and not killed as well.
        return;
    }
    if (!killEnemies) {
        return;
    }
    if (auto enemy = FirstBehaviourOf<KillableEnemyBehaviour>(*owner)) {
        enemy->Kill();
    }
}

} // namespace App
