#pragma once

#include "game/physics/BoxPhysicsBehaviour.h"
#include "game/physics/OneWayEdge.h"

#include <memory>

namespace App {

class AnimationInstance;
class ParticleEffect;

// A kinematic one-way platform that bursts when the player lands on it: in
// the post-step of the sub-step of the first solid contact it plays
// "zebbinCloud", bursts its "effect" and vanishes (hidden, body off); after
// the object's "Time" seconds (default 3) it comes back where it was.
class CrumblingPlatformBehaviour : public BoxPhysicsBehaviour {
public:
    CrumblingPlatformBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                               LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Update(ZUtil::TimeStep const& ts) override;

    bool IsIntact() const { return m_Intact; }
    float GetTimer() const { return m_Timer; }

protected:
    void OnPostStep(ZUtil::TimeStep const& step) override;
    b2BodyDef CreateBodyDef() override;
    b2Fixture* CreateFixtures() override;
    void OnBeginContact(bool side, b2Contact* contact) override;
    void OnEndContact(bool side, b2Contact* contact) override;
    void OnPreSolve(bool side, b2Contact* contact) override;
    void OnPostSolve(bool side, b2Contact* contact) override;

private:
    void Reappear();
    void Crumble();

    bool m_Touched = false;
    bool m_Intact = true;
    float m_Timer = -5.0f;
    std::shared_ptr<AnimationInstance> m_OnAnimation;
    OneWayEdge m_Edge;
    std::weak_ptr<ParticleEffect> m_Effect;
};

} // namespace App
