#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;
class BasePhysicsBehaviour;
class LevelTask;
class MoverDetector;

// Sends the body of its actor's first physics behaviour in a straight line at
// a constant speed and bounces it like a billiard ball: when its detector
// runs into something, the component of the direction that points into the
// obstacle flips. The actor shows "left" while moving left, else "right".
class DiagonalBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    DiagonalBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~DiagonalBehaviour() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    // Moves the actor (and with it the body) and the detector; pixels.
    void SetPosition(b2Vec2 const& position);

    b2Vec2 GetDirection() const { return m_Direction; }
    float GetSpeed() const { return m_Speed; }
    std::shared_ptr<MoverDetector> GetDetector() const { return m_Detector; }

private:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void OnDetectorHit(b2Vec2 const& normal);

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    b2Vec2 m_Direction{0.0f, 0.0f};
    float m_Speed = 0.0f;
    bool m_FirstStepDone = false;
    std::shared_ptr<MoverDetector> m_Detector;
    std::shared_ptr<AnimationInstance> m_LeftAnimation;
    std::shared_ptr<AnimationInstance> m_RightAnimation;
};

} // namespace App
