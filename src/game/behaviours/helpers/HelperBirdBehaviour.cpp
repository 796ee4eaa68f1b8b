/*
 * Runs a bird through three states: Resting until the player touches it, Riding while it carries
 * the player, and Returning on its way home. A touch in OnPreSolve queues BeginRide, which gives
 * the player a forced speed; from then on the player moves and LateUpdate places the bird beside
 * it. A solid contact or an enemy's hit only ends that forced speed. LateUpdate notices that it is
 * gone and calls StartReturn, and Update then flies the bird back until it rests again.
 */
#include "game/behaviours/helpers/HelperBirdBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"
#include "game/behaviours/common/DeferredCall.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/common/MoverHelpers.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/objects/ObjectMath.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionFilter.h"
#include "game/physics/CollisionWorld.h"

#include <algorithm>
#include <cmath>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {
// Pixels per second on the way home.
constexpr float ReturnSpeed = 150.0f;
// Seconds the bird takes from its resting place to the player at the start of a ride.
constexpr float GlideTime = 0.1f;
} // namespace

HelperBirdBehaviour::HelperBirdBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                         LevelTask* level)
    : Behaviour(id, data), m_Level(level)
{
}

HelperBirdBehaviour::~HelperBirdBehaviour() = default;

void HelperBirdBehaviour::OnStart()
{
    std::shared_ptr<Actor> const actor = GetOwner();
    if (!actor) {
        return;
    }
    if (std::shared_ptr<BasePhysicsBehaviour> const physics = MoverHelpers::BindPhysics(*actor, *this)) {
        if (b2Fixture* const fixture = physics->GetFixture()) {
            b2Filter filter = fixture->GetFilterData();
            // Only the category changes and the fixture keeps its own mask, so whatever accepts
            // the Player category now accepts the bird too. This is how a riding bird meets the
            // obstacles that end the ride.
            filter.categoryBits = CollisionCategory::Player;
            fixture->SetFilterData(filter);
        }
        m_Physics = physics;
    } else {
        LogMissing(*this, *actor, "no physics behaviour with a body; it cannot be ridden");
    }
    if (std::shared_ptr<RuxPlayerBehaviour> const player = m_Level->FindBehaviour<RuxPlayerBehaviour>()) {
        if (std::shared_ptr<Actor> const playerActor = player->GetActor()) {
            // Drawn in front of the player, while a bird the level already puts higher keeps its
            // place. The effect below is put in front of the bird in the same way.
            actor->SetZIndex(std::max(actor->GetZIndex(), playerActor->GetZIndex() + 1));
        }
        m_Player = player;
    }
    if (std::uint64_t const effectId = GetProperties().GetUInt64("effect", 0); effectId != 0) {
        auto effect = std::dynamic_pointer_cast<ParticleEffect>(m_Level->FindOrCreateObject(effectId, actor->GetLayer()));
        if (effect) {
            effect->SetDrawOrder(std::max(effect->GetDrawOrder(), actor->GetZIndex() + 1));
            m_Effect = effect;
        } else {
            LogMissing(*this, *actor, "\"effect\" names no particle effect; nothing bursts");
        }
    }
    // Home is where the level placed the bird, until SetRestPosition names another spot.
    m_RestPosition = actor->GetPosition();
    m_RestAnimation = actor->GetCurrentAnimation();
    m_FlyingAnimation = NeededAnimation(*this, *actor, "flying");
    m_ManicAnimation = NeededAnimation(*this, *actor, "manic");

    Properties const& properties = GetProperties();
    // Reads a number and falls back to the default when the data holds one that is not finite, so
    // that no NaN reaches the positions or the player's speed.
    auto const read = [&](char const* key, float fallback) {
        return CheckFinite(*this, actor.get(), key, properties.GetFloat(key, fallback), fallback);
    };
    m_FollowOffset.Set(read("followOffsetX", 0.0f), read("followOffsetY", 0.0f));
    m_MaxFlySpeed = read("maxFlySpeed", 100.0f);
    m_FlyAcceleration = read("flyAcceleration", 1000.0f);
}

void HelperBirdBehaviour::SetRestPosition(b2Vec2 const& position)
{
    m_RestPosition = position;
    // A resting bird has to set off for its new home. One that is already returning just heads for
    // the new place, and a riding one goes there after the ride.
    if (m_State == Resting) {
        m_State = Returning;
        if (std::shared_ptr<Actor> const actor = GetOwner()) {
            actor->SetCurrentAnimation(m_ManicAnimation);
        }
    }
}

void HelperBirdBehaviour::OnPreStep(ZUtil::TimeStep const&)
{
    std::shared_ptr<BasePhysicsBehaviour> const physics = m_Physics.lock();
    if (physics && physics->GetBody() != nullptr && physics->GetBody()->GetType() != b2_staticBody) {
        // The bird is moved by Return and LateUpdate alone; clearing the velocity before each
        // sub-step keeps gravity and impacts from building up a motion of its own.
        physics->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    }
}

// Inside the step: contacts are disabled or let through and the ride is
// queued; nothing else changes here.
void HelperBirdBehaviour::OnPreSolve(bool side, b2Contact* contact)
{
    if (m_Physics.expired()) {
        return;
    }
    b2Fixture* const other = side ? contact->GetFixtureB() : contact->GetFixtureA();
    PhysicsObject* const object = CollisionWorld::GetPhysicsObject(other->GetBody());
    std::shared_ptr<RuxPlayerBehaviour> const player = m_Player.lock();
    if (player && object != nullptr && object == static_cast<PhysicsObject*>(player.get())) {
        // The player never collides with the bird, in any state; the touch only serves to start a
        // ride.
        contact->SetEnabled(false);
        if (m_State == Resting) {
            m_Level->GetCollisionWorld()->AddPostStepCallback(DeferredCall(
                GetOwner(), this, [](HelperBirdBehaviour& bird, ZUtil::TimeStep const& step) { bird.BeginRide(step); }));
        }
        return;
    }
    // Without a rider the bird passes through everything. While riding, the contact stays enabled,
    // and so OnPostSolve gets to hear of it.
    if (m_State != Riding) {
        contact->SetEnabled(false);
    }
}

void HelperBirdBehaviour::BeginRide(ZUtil::TimeStep const&)
{
    std::shared_ptr<Actor> const actor = GetOwner();
    // Checked again because several contacts may each have queued a ride before the first of them
    // ran.
    if (m_State != Resting || !actor) {
        return;
    }
    m_State = Riding;
    actor->SetCurrentAnimation(m_FlyingAnimation);
    // Restarts the glide in LateUpdate, and the line below allows one collision sound for this
    // ride.
    m_RideTime = 0.0f;
    m_CollisionSounded = false;
    actor->PlaySound("bird", 1.0f, 1.0f);
    if (std::shared_ptr<RuxPlayerBehaviour> const player = m_Player.lock()) {
        player->BeginForcedSpeed(m_MaxFlySpeed, m_FlyAcceleration);
    }
    if (std::shared_ptr<ParticleEffect> const effect = m_Effect.lock()) {
        effect->SetPosition(actor->GetPosition());
        effect->Explode(0);
    }
}

// Only solid contacts arrive, so only while riding and never the player's.
void HelperBirdBehaviour::OnPostSolve(bool, b2Contact*)
{
    if (m_State != Riding) {
        return;
    }
    if (std::shared_ptr<RuxPlayerBehaviour> const player = m_Player.lock()) {
        // The state stays Riding here; the next LateUpdate finds the forced speed gone and starts
        // the return. Until then more contacts can arrive, which is why the sound has a flag of
        // its own.
        player->EndForcedSpeed();
    }
    if (!m_CollisionSounded) {
        m_CollisionSounded = true;
        if (std::shared_ptr<Actor> const actor = GetOwner()) {
            actor->PlaySound("bird", 1.0f, 1.0f);
        }
    }
}

void HelperBirdBehaviour::OnEnemyKilled(b2Vec2 const&, b2Vec2 const&, float) {}

// Another bird's rider keeps its lift: only the bird that carries the player ends it.
void HelperBirdBehaviour::OnHitByEnemy()
{
    if (m_State != Riding) {
        return;
    }
    if (std::shared_ptr<RuxPlayerBehaviour> const player = m_Player.lock()) {
        player->EndForcedSpeed();
    }
}

void HelperBirdBehaviour::Update(ZUtil::TimeStep const& ts)
{
    std::shared_ptr<Actor> const actor = GetOwner();
    if (!actor) {
        return;
    }
    float const delta = ts.GetDelta();
    if (m_State == Riding) {
        m_RideTime += delta;
    } else if (m_State == Returning) {
        Return(*actor, delta);
    }
}

// Moves the bird towards its resting place in a straight line, clamping each axis on its own so
// that it cannot overshoot. From (0, 0) to (30, 40) with a delta of 0.1 the step is 15 long, or
// (9, 12): the bird reaches (27, 36) after three calls and stops at (30, 40) in the fourth.
void HelperBirdBehaviour::Return(Actor& actor, float delta)
{
    b2Vec2 const p = actor.GetPosition();
    b2Vec2 const direction = MoverHelpers::Normalised(m_RestPosition - p);
    float const s = delta * ReturnSpeed;
    b2Vec2 const step = s * direction;
    auto const approach = [](float from, float to, float by) {
        if (to > from) {
            return std::min(from + by, to);
        }
        if (to < from) {
            return std::max(from - by, to);
        }
        return from;
    };
    float const x = approach(p.x, m_RestPosition.x, std::fabs(step.x));
    float const y = approach(p.y, m_RestPosition.y, std::fabs(step.y));
    if (AlmostEqual(x, m_RestPosition.x) && AlmostEqual(y, m_RestPosition.y)) {
        // Puts the bird exactly on the spot, since the test above also accepts a position that is
        // only almost equal.
        actor.SetPosition(m_RestPosition);
        m_State = Resting;
        actor.SetCurrentAnimation(m_RestAnimation);
        return;
    }
    actor.SetPosition(b2Vec2(x, y));
    // Mirrors the bird when it flies left; a purely vertical step keeps it facing right.
    actor.SetScale(b2Vec2(step.x < 0.0f ? -1.0f : 1.0f, 1.0f));
}

void HelperBirdBehaviour::LateUpdate(float value)
{
    std::shared_ptr<Actor> const actor = GetOwner();
    if (!actor) {
        return;
    }
    std::shared_ptr<RuxPlayerBehaviour> const player = m_Player.lock();
    std::shared_ptr<Actor> const playerActor = player ? player->GetActor() : nullptr;
    // All three conditions are needed to stay with the player. If the player is gone or its forced
    // speed has ended, StartReturn below sends a riding bird home, and in the other states it does
    // nothing.
    if (playerActor && player->HasForcedSpeed() && m_State == Riding) {
        // The player's body reaches its actor first, whatever the order of objects.
        playerActor->LateUpdate(value);
        actor->SetScale(playerActor->GetScale());
        b2Vec2 const target = playerActor->GetPosition() + m_FollowOffset;
        float const t = m_RideTime / GlideTime;
        if (t <= 0.0f) {
            actor->SetPosition(m_RestPosition);
        } else if (t < 1.0f) {
            // Blends from the resting place to the moving target: 0.025 seconds into the ride t is
            // 0.25, so the bird is a quarter of the way there. From 0.1 seconds on it sits exactly
            // at the offset from the player.
            actor->SetPosition(t * target + (1.0f - t) * m_RestPosition);
        } else {
            actor->SetPosition(target);
        }
        return;
    }
    StartReturn();
}

void HelperBirdBehaviour::StartReturn()
{
    if (m_State != Riding) {
        return;
    }
    m_State = Returning;
    if (std::shared_ptr<Actor> const actor = GetOwner()) {
        actor->SetCurrentAnimation(m_ManicAnimation);
    }
}

void HelperBirdBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::st8, m_State);
    // Saved along with the state because SetRestPosition can move it during play, and a returning
    // bird needs to know where to go.
    scope.Set(Keys::rstP, m_RestPosition);
}

void HelperBirdBehaviour::RestoreState(SaveStateScope& scope)
{
    m_State = scope.Get<int>(Keys::st8);
    m_RestPosition = scope.Get<b2Vec2>(Keys::rstP);
}

} // namespace App
