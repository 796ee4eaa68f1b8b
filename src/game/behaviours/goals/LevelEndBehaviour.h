#pragma once

#include "game/physics/BoxPhysicsBehaviour.h"

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;
class RuxPlayerBehaviour;

// The goal of a level: a solid, immovable box. The hero landing on its top
// completes the level once: a fanfare, the hero's completion, the body off,
// and a "bounce" before the box returns to the animation it started with.
class LevelEndBehaviour : public BoxPhysicsBehaviour {
public:
    LevelEndBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

protected:
    b2BodyDef CreateBodyDef() override;
    void OnPostStep(ZUtil::TimeStep const& step) override;
    void OnPostSolve(bool isA, b2Contact* contact) override;

private:
    bool m_Touched = false;
    std::shared_ptr<AnimationInstance> m_IdleAnimation;
    std::shared_ptr<AnimationInstance> m_BounceAnimation;
    std::weak_ptr<RuxPlayerBehaviour> m_Player;
};

} // namespace App
