/*
 * Listens to the physics behaviour of its actor and passes whatever makes a solved contact with
 * that body to HurtOrKill, together with the flag read in OnStart. Without a physics behaviour the
 * setup ends early and the flag stays false.
 */
#include "game/behaviours/surfaces/DeadlyBehaviour.h"

#include "game/behaviours/common/ContactVictims.h"
#include "game/behaviours/common/OwnerPhysics.h"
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
    std::shared_ptr<BasePhysicsBehaviour> physics =
        OwnerPhysics(actor.get(), *this, *this, BodyNeed::AnyPhysics, "no physics behaviour; it stays inert");
    if (!physics) {
        return;
    }
    m_Physics = physics;
    m_KillEnemies = GetProperties().GetInt("killEnemies", 0) != 0;
}

// Box2D reports only contacts it has solved here, so one that was disabled in pre-solve kills
// nobody.
void DeadlyBehaviour::OnPostSolve(bool isA, b2Contact* contact)
{
    b2Fixture* other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
    if (other->IsSensor()) {
        return;
    }
    // Bodies with no physics object, or with one of another kind, are ignored.
    auto* victim = dynamic_cast<BasePhysicsBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody()));
    if (victim == nullptr) {
        return;
    }
    // Only records: the affector dies, and the enemy queues its death, after
    // the step. Repeats within a step change nothing.
    HurtOrKill(*victim, m_KillEnemies);
}

} // namespace App
