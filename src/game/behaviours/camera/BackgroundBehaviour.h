#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"

#include <box2d/box2d.h>

namespace App {

class LevelTask;

// Drifts a decoration (clouds, distant birds) at a constant velocity and
// wraps it around the visible part of its layer, with a margin beyond the
// window's edges so it leaves the view before it reappears on the other side.
class BackgroundBehaviour : public Behaviour<Actor> {
public:
    BackgroundBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;
    // An axis whose wrap window has no width (camera span off and no margin,
    // or layer values that make it NaN) does not wrap.
    void LateUpdate(float value) override;

private:
    LevelTask* m_Level;
    b2Vec2 m_Move{-1.0f, 0.0f};
    float m_Speed = 30.0f;
    b2Vec2 m_Wrap{0.0f, 0.0f};
    bool m_UseCameraX = true;
    bool m_UseCameraY = true;
    bool m_Wraps[2] = {true, true};
};

} // namespace App
