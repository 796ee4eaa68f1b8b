#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class BasePhysicsBehaviour;
class IAlternationTarget;
class IKillableEnemyAffector;
class LevelTask;
class ParticleEffect;

// An actor with a physics body that can be killed: landed on from above by an
// affector (the player), which then rebounds, or struck by a dynamic body with
// enough momentum. Any other touch by an affector hurts the affector. A
// killed enemy flattens, disappears, bursts its explosion, reveals the actor
// it prepared and can flip the level's alternation targets.
class KillableEnemyBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    enum class State : int { Alive = 0, Dying = 1, Dead = 2 };

    KillableEnemyBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~KillableEnemyBehaviour() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    // Runs the flattening while dying.
    void Update(ZUtil::TimeStep const& ts) override;

    // Queues the death after the current physics step; safe inside the step.
    void Kill();
    // Back alive: shown at scale (1, 1), physics on and at rest.
    void Revive();
    // Dead at once: hidden, physics off; no sound, effect or alternation.
    void SetDead();
    bool IsDead() const { return m_State == State::Dead; }
    // Dying or dead.
    bool IsKilled() const { return m_State != State::Alive; }
    State GetState() const { return m_State; }

    // The contact decision, inside the physics step.
    void OnPreSolve(bool isA, b2Contact* contact) override;

private:
    void StartDying();
    void FinishDying(Actor& owner);
    void DecideLanding(IKillableEnemyAffector& affector, b2Contact& contact, b2Body const& ownBody,
                       b2Body const& otherBody);

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_PhysicsBehaviour;
    std::weak_ptr<ParticleEffect> m_ExplosionEffect;
    std::weak_ptr<Actor> m_SpawnedActor;
    State m_State = State::Alive;
    float m_JumpBoost = 0.0f;
    float m_DyingTime = 0.0f;
    float m_DieTime = 0.0f;
    float m_VulnerableTop = 0.0f;
    float m_VulnerableSize = 0.0f;
    float m_VulnerableMomentum = 0.0f;
    bool m_AlternateOnDeath = false;
    std::uint32_t m_AlternationMask = 0;
    std::vector<std::weak_ptr<IAlternationTarget>> m_AlternationTargets;
    // A death already queued and not yet run: later contacts of the same step
    // (more fixtures, more sub-steps) neither queue it again nor reward twice.
    bool m_DeathQueued = false;
};

} // namespace App
