#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <set>

namespace App {

class AnimationInstance;
class BasePhysicsBehaviour;
class LevelTask;

// Makes a physics actor hop: it stands on the ground for a delay, then leaps
// towards the object it follows with a fixed sideways speed and the upward
// speed that reaches its jump height. It acts from its body's physics events.
class EnemyJumperBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    EnemyJumperBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~EnemyJumperBehaviour() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    // Keeps the jump clock running in the air too, from timer, one hop per delay.
    void StartJumping(float timer, float delay);
    // Back to hopping on ground time only.
    void StopJumping();
    float GetJumpHeight() const { return m_JumpHeight; }
    float GetJumpTimer() const { return m_JumpTimer; }
    bool IsOnGround() const { return !m_GroundFixtures.empty(); }

private:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void OnEndContact(bool isA, b2Contact* contact) override;
    void OnPostSolve(bool isA, b2Contact* contact) override;

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_PhysicsBehaviour;
    std::weak_ptr<IObject> m_Target;
    std::shared_ptr<AnimationInstance> m_StandingAnimation;
    std::shared_ptr<AnimationInstance> m_JumpingAnimation;
    bool m_SpecialMode = false;
    float m_JumpDelay = 1.0f;
    float m_JumpHeight = 60.0f;
    float m_JumpXVelocity = 100.0f;
    std::set<b2Fixture*> m_GroundFixtures;
    float m_JumpTimer = 0.0f;
};

} // namespace App
