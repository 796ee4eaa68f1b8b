#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;
class BasePhysicsBehaviour;
class HUDController;
class LevelTask;
class RuxPlayerBehaviour;

// A restart point: the hero touching an armed checkpoint, or passing it in
// the air (crossing its column above its foot, within the vertical reach of
// reactivateDistY), makes the level take a snapshot, which a death later
// restores. A fired checkpoint re-arms once the hero has moved far enough
// away; firing one resets all the others.
class CheckpointBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    static constexpr int Armed = 0;
    static constexpr int Fired = 1;

    CheckpointBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    // Idle look and armed.
    void Deactivate();
    int GetState() const { return m_State; }

private:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void OnBeginContact(bool isA, b2Contact* contact) override;
    // Whether the hero, now at `hero`, has passed this checkpoint since the
    // last sub-step; remembers where it was for the next.
    bool HeroPassed(b2Vec2 const& checkpoint, b2Vec2 const& hero);
    void Fire();

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    std::weak_ptr<HUDController> m_Hud;
    int m_State = Armed;
    std::shared_ptr<AnimationInstance> m_IdleAnimation;
    std::shared_ptr<AnimationInstance> m_SaveAnimation;
    float m_ReactivateDistanceX = 240.0f;
    float m_ReactivateDistanceY = 160.0f;
    std::weak_ptr<RuxPlayerBehaviour> m_Player;
    // The hero's x less the checkpoint's at the last sub-step, while known.
    bool m_HeroSideKnown = false;
    float m_HeroOffsetX = 0.0f;
};

} // namespace App
