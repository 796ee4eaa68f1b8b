#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/ContactCounter.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;
class BasePhysicsBehaviour;
class LevelTask;

// Walks its actor left and right at a constant speed on the body of the
// actor's physics behaviour: four small sensors on that body tell it where
// the ground ends (it turns back there) and what it runs into from the side
// (it turns away). It drives the body only in sub-steps that follow one in
// which it rested on something, so a falling walker keeps its momentum.
class WalkBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    WalkBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    // The flags, and the look of the restored direction when the actor shows a walking look.
    void RestoreState(SaveStateScope& scope) override;

    // Unless force is set, nothing happens when already walking that way.
    void WalkRight(bool force);
    void WalkLeft(bool force);

    bool IsWalkingRight() const { return m_WalkingRight; }
    float GetWalkSpeed() const { return m_WalkSpeed; }

private:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void OnBeginContact(bool side, b2Contact* contact) override;
    void OnEndContact(bool side, b2Contact* contact) override;
    void OnPreSolve(bool side, b2Contact* contact) override;
    void OnPostSolve(bool side, b2Contact* contact) override;
    void OnPostStep(ZUtil::TimeStep const& step) override;

    void CreateSensors(BasePhysicsBehaviour& physics);
    void Show(std::shared_ptr<AnimationInstance> const& instance);
    // The physics behaviour's body while it exists and is enabled.
    b2Body* GetActiveBody() const;

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    ContactCounter m_RightWall;
    ContactCounter m_LeftWall;
    ContactCounter m_RightGround;
    ContactCounter m_LeftGround;
    std::shared_ptr<AnimationInstance> m_WalkRightAnimation;
    std::shared_ptr<AnimationInstance> m_WalkLeftAnimation;
    float m_WalkSpeed = 0.0f;
    bool m_ReverseAtEdge = true;
    bool m_WalkingRight = true;
    bool m_CanWalk = false;
};

} // namespace App
