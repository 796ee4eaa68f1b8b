#pragma once

#include "game/physics/CirclePhysicsBehaviour.h"

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;

// A fixed round bumper, 32 pixels in radius whatever its picture: the player
// bounces off it at least "jumpPower" high, other dynamic bodies are launched
// away "physicsPower" high after the step, and each hit plays "pinball" and
// flashes the "hit" animation.
class PinballBouncerBehaviour : public CirclePhysicsBehaviour {
public:
    static constexpr float Radius = 32.0f;

    PinballBouncerBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    // Back to the idle look once the hit animation has run out.
    void Update(ZUtil::TimeStep const& ts) override;

protected:
    b2BodyDef CreateBodyDef() override;
    b2Fixture* CreateFixtures() override;
    void OnPreSolve(bool side, b2Contact* contact) override;

private:
    void ShowHit();
    // After the step: the body of that physics object, if it still exists,
    // gets the launch along the normal.
    void Launch(std::uint64_t physicsId, b2Vec2 const& normal);

    float m_JumpPower = 200.0f;
    float m_PhysicsPower = 200.0f;
    // Pixels per second; 0 when "physicsPower" gives nothing to launch with.
    float m_LaunchSpeed = 0.0f;
    std::shared_ptr<AnimationInstance> m_IdleAnimation;
    std::shared_ptr<AnimationInstance> m_HitAnimation;
    std::weak_ptr<PinballBouncerBehaviour> m_Self;
};

} // namespace App
