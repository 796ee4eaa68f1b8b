#pragma once

#include "game/behaviours/common/IKillableEnemyAffector.h"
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
class ParticleEffect;
class RuxPlayerBehaviour;

// A bird that waits at its resting place until the player touches it, then
// carries the player: the player gets a forced upward speed and the bird
// sits at an offset from it, facing its way. The ride ends when the bird
// hits something solid, touches something deadly, or the player loses the
// forced speed; the bird then flies back to its resting place at 150 pixels
// per second and settles there. Perches move the resting place.
class HelperBirdBehaviour : public Behaviour<Actor>,
                            public IKillableEnemyAffector,
                            private PhysicsObjectEventListener {
public:
    enum State : int { Resting = 0, Riding = 1, Returning = 2 };

    HelperBirdBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~HelperBirdBehaviour() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Update(ZUtil::TimeStep const& ts) override;
    void LateUpdate(float value) override;

    // The kills of the bird are nobody's concern.
    void OnEnemyKilled(b2Vec2 const& contactPoint, b2Vec2 const& reboundDirection, float jumpBoost) override;
    // Something deadly touched the bird: the ride it gives ends.
    void OnHitByEnemy() override;

    b2Vec2 GetRestPosition() const { return m_RestPosition; }
    // A resting bird flies to the new place; a riding or returning one goes
    // there when its ride ends, or heads there at once.
    void SetRestPosition(b2Vec2 const& position);
    void StartReturn();
    // Run after the sub-step in which the player touched the resting bird.
    void BeginRide(ZUtil::TimeStep const& step);

    State GetState() const { return static_cast<State>(m_State); }

private:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void OnPreSolve(bool side, b2Contact* contact) override;
    void OnPostSolve(bool side, b2Contact* contact) override;
    void Return(Actor& actor, float delta);

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    std::weak_ptr<RuxPlayerBehaviour> m_Player;
    std::weak_ptr<ParticleEffect> m_Effect;
    std::shared_ptr<AnimationInstance> m_RestAnimation;
    std::shared_ptr<AnimationInstance> m_FlyingAnimation;
    std::shared_ptr<AnimationInstance> m_ManicAnimation;
    b2Vec2 m_RestPosition{0.0f, 0.0f};
    int m_State = Resting;
    b2Vec2 m_FollowOffset{0.0f, 0.0f};
    float m_MaxFlySpeed = 100.0f;
    float m_FlyAcceleration = 1000.0f;
    float m_RideTime = 0.0f;
    // The collision that ends a ride plays its sound once, not at every
    // solved contact of every sub-step until the ride has ended.
    bool m_CollisionSounded = false;
};

} // namespace App
