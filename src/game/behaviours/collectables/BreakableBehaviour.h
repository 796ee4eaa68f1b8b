#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;
class BasePhysicsBehaviour;
class LevelTask;
class ParticleEffect;

// Makes a solid actor breakable by the player (and other bodies that act on
// enemies): hits from below and from other sides are worth their own damage,
// the actor's frozen animation shows the damage, each damaging hit plays
// "smallexplosion" and grants a quarter second of immunity, and once the
// damage reaches "hp" the block is hidden, its body switched off and its
// effect burst. It listens to the body of the actor's physics behaviour.
class BreakableBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    static constexpr float ImmunityTime = 0.25f;

    BreakableBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    bool IsBroken() const { return m_State != 0; }
    int GetDamage() const { return m_Damage; }

private:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void OnPostSolve(bool side, b2Contact* contact) override;
    void OnPostStep(ZUtil::TimeStep const& step) override;

    void ShowDamage();
    void Break(Actor& actor);

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    std::weak_ptr<ParticleEffect> m_Effect;
    std::shared_ptr<AnimationInstance> m_DamageAnimation;
    int m_State = 0;
    int m_Damage = 0;
    int m_HitPoints = 0;
    int m_BottomHitDamage = 0;
    int m_OtherHitDamage = 0;
    float m_Immunity = 0.0f;
    int m_Pending = 0;
};

} // namespace App
