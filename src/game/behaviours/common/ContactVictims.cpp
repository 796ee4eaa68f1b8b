#include "game/behaviours/common/ContactVictims.h"

#include "game/behaviours/enemies/IKillableEnemyAffector.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/physics/BasePhysicsBehaviour.h"

namespace App {

void HurtOrKill(BasePhysicsBehaviour& toucher)
{
    std::shared_ptr<Actor> owner = toucher.GetOwnerActor();
    if (!owner) {
        return;
    }
    IObject::BehaviourList const behaviours = owner->GetBehaviours();
    for (auto const& behaviour : behaviours) {
        if (auto affector = std::dynamic_pointer_cast<IKillableEnemyAffector>(behaviour)) {
            affector->OnHitByEnemy();
            return;
        }
    }
    for (auto const& behaviour : behaviours) {
        if (auto enemy = std::dynamic_pointer_cast<KillableEnemyBehaviour>(behaviour)) {
            enemy->Kill();
            return;
        }
    }
}

} // namespace App
