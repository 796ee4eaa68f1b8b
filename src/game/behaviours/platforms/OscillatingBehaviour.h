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

// Moves the body of its actor's first physics behaviour back and forth along
// a segment at a constant speed (a triangle wave of time) by setting the
// body's velocity before every physics sub-step. A detector body riding with
// the platform reverses it on the spot when it runs into a fixed fixture or
// another mover's detector. The actor shows "forwards" or "backwards" by the
// direction of travel.
class OscillatingBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    OscillatingBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~OscillatingBehaviour() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    // Sets the time law: origin and direction in pixels, the signed ends of
    // the segment along the direction, the speed and a phase shift in seconds.
    // A segment whose maxMove does not exceed minMove holds the platform still.
    void Configure(b2Vec2 const& origin, b2Vec2 const& move, float minMove, float maxMove, float speed,
                   float timeOffset);
    // Back to the start of the law, the actor and detector placed there.
    void Reset();
    // The law's point for the current clock, or the actor's position when the
    // law does not move.
    b2Vec2 GetPathPosition() const;

    float GetTime() const { return m_Time; }
    b2Vec2 GetCurrentDirection() const { return m_CurrentDirection; }
    std::shared_ptr<MoverDetector> GetDetector() const { return m_Detector; }

private:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    bool Moves() const;
    float Phase() const;
    // The direction of travel for the current phase.
    b2Vec2 TravelDirection() const;
    void OnDetectorHit(b2Vec2 const& normal);
    void ShowAnimationFor(Actor& actor, b2Vec2 const& travel);

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    b2Vec2 m_Origin{0.0f, 0.0f};
    b2Vec2 m_Direction{0.0f, 0.0f};
    float m_MaxMove = 0.0f;
    float m_MinMove = 0.0f;
    float m_Speed = 0.0f;
    float m_Time = 0.0f;
    std::shared_ptr<MoverDetector> m_Detector;
    b2Vec2 m_CurrentDirection{0.0f, 0.0f};
    bool m_FirstStepDone = false;
    std::shared_ptr<AnimationInstance> m_ForwardAnimation;
    std::shared_ptr<AnimationInstance> m_BackwardAnimation;
};

} // namespace App
