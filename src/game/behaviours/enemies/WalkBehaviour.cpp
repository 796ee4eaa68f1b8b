/*
 * Drives an actor back and forth by setting the horizontal velocity of its physics body and
 * turning it round at ledges and walls. OnStart hangs sensor fixtures on the body, and the contact
 * callbacks pass their events to four counters. Within a sub-step, OnPreStep spends m_CanWalk to
 * set the speed, OnPostSolve earns it back from support below and turns at walls, and OnPostStep
 * turns at ledges, so that order matters. WalkRight and WalkLeft change the direction flag and the
 * animation together.
 */
#include "game/behaviours/enemies/WalkBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/BehaviourLinks.h"
#include "game/objects/DataChecks.h"
#include "game/behaviours/common/ContactFixtures.h"
#include "game/level/AnimationInstance.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <cmath>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

// Pixels: the sensors are 8 wide; the wall sensors leave this much free at top and bottom.
constexpr float SensorHalfWidth = 4.0f;
// Keeps the floor under the walker out of the wall sensors: a body 32 tall gets wall sensors 24
// tall, which begin 4 above its feet.
constexpr float WallMargin = 4.0f;
// A wall sensor thinner than this (pixels) cannot be told from nothing.
constexpr float SmallestWallHalfHeight = 1.0f;
// The support below must lie within about 18 degrees of straight down.
constexpr float SupportNormal = 0.95f;

} // namespace

WalkBehaviour::WalkBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

void WalkBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    std::shared_ptr<BasePhysicsBehaviour> physics = actor ? FirstBehaviourOf<BasePhysicsBehaviour>(*actor) : nullptr;
    if (physics) {
        physics->Start();
    }
    // The callbacks do nothing until m_Physics is set, so returning here leaves the walker inert.
    // The body is asked for only after Start.
    if (!physics || physics->GetBody() == nullptr) {
        if (actor) {
            LogMissing(*this, *actor, "no physics behaviour with a body; it stays inert");
        }
        return;
    }
    physics->AddListener(this);
    m_Physics = physics;
    CreateSensors(*physics);

    Properties const& properties = GetProperties();
    m_WalkSpeed = CheckedFloatProperty(properties, "walkSpeed", 75.0f, 0.0f, 1.0e5f, actor->GetId(), GetClassName());
    m_ReverseAtEdge = properties.GetInt("reverseAtEdge", 1) != 0;
    m_WalkRightAnimation = actor->GetAnimationInstance("walkRight", "walkRight");
    m_WalkLeftAnimation = actor->GetAnimationInstance("walkLeft", "walkLeft");
    if (properties.GetInt("walkLeft", 0) != 0) {
        WalkLeft(true);
    } else {
        // Forced because m_WalkingRight is already true at first: an unforced call would return
        // before showing the animation.
        WalkRight(true);
    }
}

void WalkBehaviour::CreateSensors(BasePhysicsBehaviour& physics)
{
    PhysicsRect const& bounds = physics.GetBounds();
    b2Vec2 const centre(0.5f * (bounds.left + bounds.right), 0.5f * (bounds.bottom + bounds.top));
    float const hw = 0.5f * (bounds.right - bounds.left);
    float const hh = 0.5f * (bounds.top - bounds.bottom);
    b2Body& body = *physics.GetBody();

    // A body 8 pixels tall or less leaves no room for the margins: its wall
    // sensors then cover the middle half of its sides instead.
    float wallHalfHeight = hh - WallMargin;
    // This applies below a height of 10: at 9 the half height is 4.5, the margin leaves 0.5, and
    // the sensor gets a half height of 2.25 instead.
    if (wallHalfHeight < SmallestWallHalfHeight) {
        wallHalfHeight = 0.5f * hh;
        std::shared_ptr<Actor> actor = GetOwner();
        if (wallHalfHeight < 0.5f * SmallestWallHalfHeight) {
            LogDataFix(*this, actor.get(), "adjustTop",
                           "leaves a body too flat for wall sensors; walking without turning at walls");
        } else {
            LogDataFix(*this, actor.get(), "adjustTop",
                           "leaves a body 8 pixels tall or less; wall sensors cover the middle of its sides");
        }
    }
    // A body less than 2 pixels tall gets no wall sensors. The ground probes below are added
    // regardless, so it can still turn at ledges.
    if (wallHalfHeight >= 0.5f * SmallestWallHalfHeight) {
        b2Vec2 const wall(SensorHalfWidth, wallHalfHeight);
        m_LeftWall.SetFixture(AddSensorBox(body, b2Vec2(centre.x - hw, centre.y), wall));
        m_RightWall.SetFixture(AddSensorBox(body, b2Vec2(centre.x + hw, centre.y), wall));
    }
    // The probes sit just outside the bottom corners, reaching 4 above and 4 below the feet. For a
    // body from x 0 to 32 they span -8 to 0 and 32 to 40, so the walker turns when its leading
    // side reaches the ledge.
    b2Vec2 const probe(SensorHalfWidth, SensorHalfWidth);
    m_LeftGround.SetFixture(AddSensorBox(body, b2Vec2(centre.x - hw - SensorHalfWidth, centre.y - hh), probe));
    m_RightGround.SetFixture(AddSensorBox(body, b2Vec2(centre.x + hw + SensorHalfWidth, centre.y - hh), probe));
}

void WalkBehaviour::Show(std::shared_ptr<AnimationInstance> const& instance)
{
    // Without an animation the actor keeps its present look; the caller has already changed the
    // direction.
    if (!instance) {
        return;
    }
    instance->Restart();
    if (std::shared_ptr<Actor> actor = GetOwner()) {
        actor->SetCurrentAnimation(instance);
    }
}

void WalkBehaviour::WalkRight(bool force)
{
    if (m_WalkingRight && !force) {
        return;
    }
    m_WalkingRight = true;
    Show(m_WalkRightAnimation);
}

void WalkBehaviour::WalkLeft(bool force)
{
    if (!m_WalkingRight && !force) {
        return;
    }
    m_WalkingRight = false;
    Show(m_WalkLeftAnimation);
}

b2Body* WalkBehaviour::GetActiveBody() const
{
    // The body is looked up afresh on each call, so callers must not keep the pointer beyond their
    // own sub-step callback.
    std::shared_ptr<BasePhysicsBehaviour> physics = m_Physics.lock();
    b2Body* body = physics ? physics->GetBody() : nullptr;
    return body != nullptr && body->IsEnabled() ? body : nullptr;
}

void WalkBehaviour::OnPreStep(ZUtil::TimeStep const&)
{
    b2Body* body = GetActiveBody();
    if (body == nullptr || !m_CanWalk) {
        return;
    }
    b2Vec2 velocity = body->GetLinearVelocity();
    float const vx = velocity.x * CollisionWorld::PixelsPerMetre;
    // A walker pushed faster than it walks keeps its speed until it slows down.
    if (vx < -m_WalkSpeed || vx > m_WalkSpeed) {
        return;
    }
    // Only the horizontal part is replaced, so falling or rising goes on undisturbed.
    velocity.x = (m_WalkingRight ? m_WalkSpeed : -m_WalkSpeed) * CollisionWorld::MetresPerPixel;
    body->SetLinearVelocity(velocity);
    // Spent here and earned again in OnPostSolve: without this a walker that steps off the ground
    // would still be driven in the air.
    m_CanWalk = false;
}

void WalkBehaviour::OnBeginContact(bool side, b2Contact* contact)
{
    if (m_Physics.expired()) {
        return;
    }
    for (ContactCounter* counter : {&m_RightWall, &m_LeftWall, &m_RightGround, &m_LeftGround}) {
        counter->BeginContact(side, contact);
    }
}

void WalkBehaviour::OnEndContact(bool side, b2Contact* contact)
{
    if (m_Physics.expired()) {
        return;
    }
    for (ContactCounter* counter : {&m_RightWall, &m_LeftWall, &m_RightGround, &m_LeftGround}) {
        counter->EndContact(side, contact);
    }
}

void WalkBehaviour::OnPreSolve(bool side, b2Contact* contact)
{
    if (m_Physics.expired()) {
        return;
    }
    for (ContactCounter* counter : {&m_RightWall, &m_LeftWall, &m_RightGround, &m_LeftGround}) {
        counter->PreSolve(side, contact);
    }
}

void WalkBehaviour::OnPostSolve(bool side, b2Contact* contact)
{
    std::shared_ptr<BasePhysicsBehaviour> physics = m_Physics.lock();
    if (!physics) {
        return;
    }
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // The world normal points from fixture A to fixture B, so it is flipped to be positive when
    // the support lies below the walker. Flat ground gives 1; a 30 degree slope gives about 0.87,
    // too little to walk on.
    float const up = side ? -manifold.normal.y : manifold.normal.y;
    if (up > SupportNormal) {
        m_CanWalk = true;
    }
    b2Fixture* own = OwnFixture(side, contact);
    b2Fixture* other = OtherFixture(side, contact);
    // Support counts through whichever fixture carries the walker, but only contacts of the main
    // fixture may turn it.
    if (own != physics->GetFixture()) {
        return;
    }
    // The main fixture must press on the same fixture that the side sensor touches, so merely
    // coming near a wall turns nothing. If one fixture touches both sensors, the second check has
    // the last word and the walker goes left.
    if (m_LeftWall.IsTouching(other)) {
        WalkRight(false);
    }
    if (m_RightWall.IsTouching(other)) {
        WalkLeft(false);
    }
}

void WalkBehaviour::OnPostStep(ZUtil::TimeStep const&)
{
    if (GetActiveBody() == nullptr || !m_CanWalk || !m_ReverseAtEdge) {
        return;
    }
    std::uint32_t const left = m_LeftGround.GetCount();
    std::uint32_t const right = m_RightGround.GetCount();
    // Ground on the left only means the ledge is on the right, and the other way round. With
    // ground under both probes or neither, as on a ledge no wider than the body, the direction
    // stays.
    if (left > 0 && right == 0) {
        WalkLeft(false);
    } else if (left == 0 && right > 0) {
        WalkRight(false);
    }
}

void WalkBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::sped, m_WalkSpeed);
    scope.Set(Keys::rv_at_E, m_ReverseAtEdge);
    scope.Set(Keys::wlkR, m_WalkingRight);
    scope.Set(Keys::cnWk, m_CanWalk);
}

void WalkBehaviour::RestoreState(SaveStateScope& scope)
{
    m_WalkSpeed = scope.Get<float>(Keys::sped);
    m_ReverseAtEdge = scope.Get<bool>(Keys::rv_at_E);
    m_WalkingRight = scope.Get<bool>(Keys::wlkR);
    m_CanWalk = scope.Get<bool>(Keys::cnWk);
    // The actor brings back the look it showed; while that is a walking look
    // it must be the restored direction's, not the other one.
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    std::shared_ptr<AnimationInstance> const& shown = actor->GetCurrentAnimation();
    std::shared_ptr<AnimationInstance> const& wanted = m_WalkingRight ? m_WalkRightAnimation : m_WalkLeftAnimation;
    // Set directly and not through Show, which would restart the animation. Any look other than
    // the two walking ones is left alone.
    if (wanted && shown != wanted && (shown == m_WalkRightAnimation || shown == m_WalkLeftAnimation)) {
        actor->SetCurrentAnimation(wanted);
    }
}

} // namespace App
