#include "game/behaviours/surfaces/DeadlyBehaviour.h"

#include "game/behaviours/enemies/IKillableEnemyAffector.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

namespace App {

DeadlyBehaviour::DeadlyBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                 LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

void DeadlyBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    std::shared_ptr<BasePhysicsBehaviour> physics = FirstBehaviourOf<BasePhysicsBehaviour>(*actor);
    if (!physics) {
        return;
    }
    physics->Start();
    physics->AddListener(this);
    m_Physics = physics;
    m_KillEnemies = GetProperties().GetInt("killEnemies", 0) != 0;
}

void DeadlyBehaviour::OnPostSolve(bool isA, b2Contact* contact)
{
    b2Fixture* other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
    if (other->IsSensor()) {
        return;
    }
    auto* victim = dynamic_cast<BasePhysicsBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody()));
    if (victim == nullptr) {
        return;
    }
    std::shared_ptr<Actor> actor = victim->GetOwnerActor();
    if (!actor) {
        return;
    }
    // Both calls only record: the affector dies, and the enemy queues its
    // death, after the step. Repeats within a step change nothing.
    if (auto affector = FirstBehaviourOf<IKillableEnemyAffector>(*actor)) {
        affector->OnHitByEnemy();
        return;
    }
    if (m_KillEnemies) {
        if (auto enemy = FirstBehaviourOf<KillableEnemyBehaviour>(*actor)) {
            enemy->Kill();
        }
    }
}

} // namespace App
