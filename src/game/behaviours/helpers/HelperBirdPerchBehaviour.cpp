/*
 * Moves the helper bird's resting place when the player touches this actor, and plays a ringing
 * animation as the answer. Start-up caches the bird, the perch point and both animations; a player
 * contact then compares the perch point with the bird's rest position and, if they differ, hands
 * it over. The per-frame update ends the ring by switching back to the idle animation.
 */
#include "game/behaviours/helpers/HelperBirdPerchBehaviour.h"

#include "game/behaviours/common/OwnerPhysics.h"
#include "util/TimeStep.h"
#include "game/behaviours/helpers/HelperBirdBehaviour.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

#include <cstdint>
#include <cstring>

namespace App {

namespace {

// Floats within 100 units in the last place, compared as sign-magnitude integers.
bool AlmostEqual(float a, float b)
{
    // Negative floats are mirrored so that integer order follows float order and -0.0 and +0.0
    // both map to 0. The 64-bit result keeps the subtraction below from overflowing for values of
    // opposite sign.
    auto ordered = [](float f) {
        std::int32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits < 0 ? static_cast<std::int64_t>(INT32_MIN) - bits : static_cast<std::int64_t>(bits);
    };
    std::int64_t const difference = ordered(a) - ordered(b);
    // The tolerance grows with the value: between 256 and 512 one step is 1/32768, so 100 steps
    // are about 0.003 units.
    return (difference < 0 ? -difference : difference) <= 100;
}

} // namespace

HelperBirdPerchBehaviour::HelperBirdPerchBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                   LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

void HelperBirdPerchBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    std::shared_ptr<BasePhysicsBehaviour> physics =
        OwnerPhysics(actor.get(), *this, *this, BodyNeed::AnyPhysics, "no physics behaviour; it stays inert");
    if (!physics) {
        return;
    }
    if (b2Fixture* fixture = physics->GetFixture()) {
        // A sensor still reports contacts but gives no collision response, so the player passes
        // through the perch.
        fixture->SetSensor(true);
    }
    if (m_Level != nullptr) {
        m_Bird = m_Level->FindBehaviour<HelperBirdBehaviour>();
    }
    m_Physics = physics;
    // Computed once here, so moving the actor later does not move the perch point.
    m_PerchPoint = actor->GetPosition() +
                   b2Vec2(GetProperties().GetFloat("offsetX", 0.0f), GetProperties().GetFloat("offsetY", 0.0f));
    m_IdleAnimation = actor->GetCurrentAnimation();
    m_RingingAnimation = actor->GetAnimationInstance("ringing", "ringing");
}

void HelperBirdPerchBehaviour::OnBeginContact(bool isA, b2Contact* contact)
{
    b2Fixture* other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
    if (dynamic_cast<RuxPlayerBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody())) == nullptr) {
        return;
    }
    std::shared_ptr<HelperBirdBehaviour> bird = m_Bird.lock();
    if (!bird) {
        return;
    }
    b2Vec2 const rest = bird->GetRestPosition();
    // A bird that already rests here causes no ring, so repeated touches stay silent.
    if (AlmostEqual(rest.x, m_PerchPoint.x) && AlmostEqual(rest.y, m_PerchPoint.y)) {
        return;
    }
    bird->SetRestPosition(m_PerchPoint);
    std::shared_ptr<Actor> actor = GetOwner();
    if (actor && m_RingingAnimation) {
        m_RingingAnimation->Restart();
        actor->SetCurrentAnimation(m_RingingAnimation);
        actor->PlaySound("ringing", 1.0f, 1.0f);
    }
}

void HelperBirdPerchBehaviour::Update(ZUtil::TimeStep const& ts)
{
    (void)ts;
    std::shared_ptr<Actor> actor = GetOwner();
    // Comparing with the current animation leaves alone any other animation that has replaced the
    // ring.
    if (actor && m_RingingAnimation && m_IdleAnimation && actor->GetCurrentAnimation() == m_RingingAnimation &&
        m_RingingAnimation->IsAtEnd()) {
        m_IdleAnimation->Restart();
        actor->SetCurrentAnimation(m_IdleAnimation);
    }
}

} // namespace App
