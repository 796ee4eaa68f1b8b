/*
 * Makes an actor hop towards a followed object, driven by the physics step and by contact events.
 * Solved contacts that push the body upward put the other fixture into a ground set, and ended
 * contacts take it out again. The pre-step reads that set: with ground underfoot the jump clock
 * runs and, past the delay, launches the body; in the air the clock is cleared or, in the special
 * mode, wrapped. The start must have found a physics behaviour first, since without one the
 * pre-step and the post-solve return at once.
 */
#include "game/behaviours/enemies/EnemyJumperBehaviour.h"

#include "game/behaviours/common/OwnerPhysics.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/common/BehaviourChecks.h"
#include "game/ui/ObjectLookups.h"
#include "game/behaviours/common/LaunchSpeed.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <cmath>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

// Within about 18 degrees of straight up.
constexpr float GroundNormalY = 0.95f;
constexpr float DefaultJumpHeight = 60.0f;

} // namespace

EnemyJumperBehaviour::EnemyJumperBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                           LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

EnemyJumperBehaviour::~EnemyJumperBehaviour() = default;

void EnemyJumperBehaviour::OnStart()
{
    std::shared_ptr<Actor> owner = GetOwner();
    std::shared_ptr<BasePhysicsBehaviour> physics =
        OwnerPhysics(owner.get(), *this, *this, BodyNeed::AnyPhysics, "no physics behaviour; it stays inert");
    if (!physics) {
        return;
    }
    Properties const& properties = GetProperties();
    m_Target = FindObjectByDataIdFromProperty(*m_Level, *this, "followClass");
    m_PhysicsBehaviour = physics;
    if (b2Body* body = physics->GetBody()) {
        // A body at rest for the whole delay would otherwise fall asleep, and Box2D stops solving
        // the contacts that mark the ground.
        body->SetSleepingAllowed(false);
        body->SetAwake(true);
    }
    // These reach the body's velocity.
    m_JumpDelay = CheckFinite(*this, owner.get(), "jumpDelay", properties.GetFloat("jumpDelay", 1.0f), 1.0f);
    m_JumpXVelocity = WorldProperty(*this, owner.get(), "jumpXVelocity", 100.0f);
    m_JumpHeight = properties.GetFloat("jumpHeight", DefaultJumpHeight);
    // A height of 0 or less has no launch speed, and one too large none that
    // is finite.
    if (!(m_JumpHeight > 0.0f)) {
        LogDataFix(*this, owner.get(), "jumpHeight", "must be a number above 0, using 60");
        m_JumpHeight = DefaultJumpHeight;
    }
    m_JumpHeight = BoundWorldValue(*this, owner.get(), "jumpHeight", m_JumpHeight, DefaultJumpHeight);
    m_StandingAnimation = NeededAnimation(*this, *owner, "standing");
    m_JumpingAnimation = NeededAnimation(*this, *owner, "jumping");
    if (m_StandingAnimation) {
        owner->SetCurrentAnimation(m_StandingAnimation);
        m_StandingAnimation->Restart();
    }
}

void EnemyJumperBehaviour::SaveState(SaveStateScope& scope)
{
    // The delay is saved along with the clock because StartJumping can replace the value read from
    // the data. The ground fixtures are not saved; solved contacts fill that set.
    scope.Set(Keys::spcl, m_SpecialMode);
    scope.Set(Keys::jmpD, m_JumpDelay);
    scope.Set(Keys::jmpY, m_JumpHeight);
    scope.Set(Keys::jXVl, m_JumpXVelocity);
    scope.Set(Keys::cnJT, m_JumpTimer);
}

void EnemyJumperBehaviour::RestoreState(SaveStateScope& scope)
{
    m_SpecialMode = scope.Get<bool>(Keys::spcl);
    m_JumpDelay = scope.Get<float>(Keys::jmpD);
    m_JumpHeight = scope.Get<float>(Keys::jmpY);
    m_JumpXVelocity = scope.Get<float>(Keys::jXVl);
    m_JumpTimer = scope.Get<float>(Keys::cnJT);
}

void EnemyJumperBehaviour::StartJumping(float timer, float delay)
{
    m_SpecialMode = true;
    m_JumpTimer = timer;
    m_JumpDelay = delay;
}

void EnemyJumperBehaviour::StopJumping() { m_SpecialMode = false; }

void EnemyJumperBehaviour::OnPreStep(ZUtil::TimeStep const& step)
{
    std::shared_ptr<BasePhysicsBehaviour> physics = m_PhysicsBehaviour.lock();
    std::shared_ptr<Actor> owner = GetOwner();
    b2Body* body = physics ? physics->GetBody() : nullptr;
    if (body == nullptr || !body->IsEnabled() || !owner) {
        return;
    }
    std::shared_ptr<IObject> target = m_Target.lock();
    // With no target, or one at exactly the same x, this is false and the hop goes left.
    bool const facingRight = target && target->GetPosition().x > owner->GetPosition().x;
    float const dt = step.GetDelta();

    if (m_GroundFixtures.empty()) {
        if (!m_SpecialMode) {
            // The clock starts afresh on landing, so the actor stands for the full delay after
            // each flight.
            m_JumpTimer = 0.0f;
        } else {
            m_JumpTimer += dt;
            if (m_JumpTimer > m_JumpDelay) {
                // Flight time counts here: with a delay of 1.0, a launch at 1.01 wraps to about 0,
                // and a flight of 0.6 leaves only about 0.4 to stand.
                m_JumpTimer -= m_JumpDelay;
            }
        }
        return;
    }
    if (m_JumpTimer <= m_JumpDelay) {
        owner->SetCurrentAnimation(m_StandingAnimation);
    } else {
        float const vx = facingRight ? m_JumpXVelocity : -m_JumpXVelocity;
        float const vy = GetLaunchSpeed(m_JumpHeight, 0.0f, CollisionWorld::Gravity.y);
        if (body->GetType() != b2_staticBody) {
            // The set empties only when the contacts end, so this launch velocity is set again on
            // each step until the body has left the ground.
            body->SetLinearVelocity(CollisionWorld::MetresPerPixel * b2Vec2(vx, vy));
        }
        owner->SetCurrentAnimation(m_JumpingAnimation);
    }
    m_JumpTimer += dt;
}

void EnemyJumperBehaviour::OnPostSolve(bool isA, b2Contact* contact)
{
    if (m_PhysicsBehaviour.expired()) {
        return;
    }
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // Box2D's normal points from fixture A to fixture B. Flipping it when this body is A makes it
    // point from the other fixture to this one, so a value near 1 means the other lies underneath.
    float const normalY = isA ? -manifold.normal.y : manifold.normal.y;
    if (normalY > GroundNormalY) {
        m_GroundFixtures.insert(isA ? contact->GetFixtureB() : contact->GetFixtureA());
    }
}

void EnemyJumperBehaviour::OnEndContact(bool isA, b2Contact* contact)
{
    // Erasing a fixture that never counted as ground, such as a wall, changes nothing.
    m_GroundFixtures.erase(isA ? contact->GetFixtureB() : contact->GetFixtureA());
}

} // namespace App
