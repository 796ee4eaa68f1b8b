/*
 * Keeps a ball in the air between two frogs by giving it, at each touch, the velocity that brings
 * it to the other frog's catch point on time. OnStart sets the frogs jumping half a period apart,
 * works out both catch points and makes the first throw. After that OnPreSolve spots a frog's
 * touch and queues PassTo, which throws again after the sub-step. m_Timer, advanced in OnPostStep,
 * ties the flights to the frogs' rhythm, and m_Running turns the contact handling off once the
 * ball has hit anything else.
 */
#include "game/behaviours/helpers/FrogBallBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/ui/ObjectLookups.h"
#include "util/MathUtil.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"
#include "game/behaviours/common/DeferredCall.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/enemies/EnemyJumperBehaviour.h"
#include "game/behaviours/common/LaunchSpeed.h"
#include "game/behaviours/common/MoverHelpers.h"
#include "game/level/LevelTask.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

// In pixels per second squared, with y pointing up; Throw converts to metres only when it hands
// the velocity to Box2D.
constexpr float Gravity = -500.0f;
using ZUtil::Pi;
constexpr float DefaultPeriod = 2.0f;
// A pass that comes later than the flight it should end would have a flight
// of no time, or of negative time: it gets the shortest flight that still
// gives a finite throw.
constexpr float ShortestFlight = 0.01f;

// The id of the first behaviour that is a physics object, or 0 if there is none, which PassOnTouch
// takes as no frog at all.
std::uint64_t PhysicsIdOf(Actor const& frog)
{
    for (auto const& behaviour : frog.GetBehaviours()) {
        if (auto const* physics = dynamic_cast<PhysicsObject const*>(behaviour.get())) {
            return physics->GetId();
        }
    }
    return 0;
}

std::shared_ptr<EnemyJumperBehaviour> JumperOf(Actor const& frog)
{
    for (auto const& behaviour : frog.GetBehaviours()) {
        if (auto jumper = std::dynamic_pointer_cast<EnemyJumperBehaviour>(behaviour)) {
            return jumper;
        }
    }
    return nullptr;
}

} // namespace

FrogSpecialBallBehaviour::FrogSpecialBallBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                   LevelTask* level)
    : Behaviour(id, data), m_Level(level)
{
}

FrogSpecialBallBehaviour::~FrogSpecialBallBehaviour() = default;

void FrogSpecialBallBehaviour::OnStart()
{
    std::shared_ptr<Actor> const ball = GetOwner();
    if (!ball) {
        return;
    }
    // Its body must exist before the first throw, wherever the data lists it.
    m_Physics = MoverHelpers::BindPhysics(*ball, *this);
    if (m_Physics.expired()) {
        LogMissing(*this, *ball, "no physics behaviour with a body; it is not thrown");
    }
    Properties const& properties = GetProperties();
    m_Period = properties.GetFloat("period", DefaultPeriod);
    // Written as a negated comparison so that NaN, for which every comparison is false, is caught
    // as well.
    if (!(m_Period > 0.0f) || !std::isfinite(m_Period)) {
        LogDataFix(*this, ball.get(), "period", "is not a positive number; using 2");
        m_Period = DefaultPeriod;
    }
    std::shared_ptr<Actor> const left = FindObjectFromProperty<Actor>(*m_Level, *this, "frogLeft");
    std::shared_ptr<Actor> const right = FindObjectFromProperty<Actor>(*m_Level, *this, "frogRight");
    if (!left || !right) {
        LogMissing(*this, *ball, "\"frogLeft\" or \"frogRight\" names no actor; it is not thrown");
        return;
    }
    // The frogs are started before their ids, jumpers and jump height are read, wherever they
    // stand in the level's order.
    left->Start();
    right->Start();
    m_LeftFrogId = PhysicsIdOf(*left);
    m_RightFrogId = PhysicsIdOf(*right);
    std::shared_ptr<EnemyJumperBehaviour> const leftJumper = JumperOf(*left);
    std::shared_ptr<EnemyJumperBehaviour> const rightJumper = JumperOf(*right);
    if (!leftJumper || !rightJumper) {
        LogMissing(*this, *ball, "a frog it names has no EnemyJumperBehaviour; it is not thrown");
        return;
    }
    // The first flight is timed by the left frog's rise, which needs a height to rise to.
    float const height = leftJumper->GetJumpHeight();
    if (!(height > 0.0f) || !std::isfinite(height)) {
        LogDataFix(*this, ball.get(), "frogLeft",
                       "names a frog without a positive jump height; the ball is not thrown");
        return;
    }
    m_Running = true;
    leftJumper->StartJumping(m_Period * 0.5f, m_Period);
    rightJumper->StartJumping(0.0f, m_Period);
    float const ballHalfHeight = ball->GetHalfSize().y;
    // Each catch point lies at the frog's inner edge, the left frog's right side and the right
    // frog's left side, raised by the jump height and half the ball's height. It is fixed here
    // from where the frogs stand at the start.
    m_LeftCatch = left->GetPosition() + b2Vec2(left->GetHalfSize().x, height + ballHalfHeight);
    m_RightCatch =
        right->GetPosition() + b2Vec2(-right->GetHalfSize().x, rightJumper->GetJumpHeight() + ballHalfHeight);
    m_LeftJumper = leftJumper;
    m_RightJumper = rightJumper;
    float const launch = GetLaunchSpeed(height, 0.0f, Gravity);
    // Starts the timer below zero by half the time of the rise, which lengthens the first flight.
    // A launch speed of 300 gives -0.5 * -300 / -500 = -0.3, so with a period of 2 the first
    // flight takes 1 + 0.3 = 1.3 seconds. It must be set before Throw, which reads it through
    // FlightTime.
    m_Timer = -0.5f * (0.0f - launch) / Gravity;
    Throw(m_RightCatch, m_LeftCatch);
}

float FrogSpecialBallBehaviour::FlightTime() const
{
    // With a period of 2, a timer of 0.1 leaves 0.9 seconds, while a timer of 1.2 would leave -0.2
    // and gets the minimum instead.
    return std::max(m_Period * 0.5f - m_Timer, ShortestFlight);
}

void FrogSpecialBallBehaviour::Throw(b2Vec2 const& from, b2Vec2 const& to)
{
    std::shared_ptr<BasePhysicsBehaviour> const physics = m_Physics.lock();
    std::shared_ptr<Actor> const ball = GetOwner();
    if (!physics || !ball) {
        return;
    }
    ball->SetPosition(from);
    float const t = FlightTime();
    b2Body* const body = physics->GetBody();
    b2Vec2 const d = to - from;
    if (body != nullptr && body->GetType() != b2_staticBody) {
        // Solves d = v * t + g * t * t / 2 for v. For a target 200 to the right at the same height
        // and t = 1, that is 200 across and 250 up; after a second gravity has taken back exactly
        // the 250 gained.
        body->SetLinearVelocity(CollisionWorld::MetresPerPixel * b2Vec2(d.x / t, d.y / t - t * 0.5f * Gravity));
    }
    float const spin = std::uniform_real_distribution<float>(-3.0f * Pi, 3.0f * Pi)(*m_Level->GetRandomEngine());
    if (body != nullptr && body->GetType() != b2_staticBody) {
        body->SetAngularVelocity(spin);
    }
}

void FrogSpecialBallBehaviour::PassTo(ZUtil::TimeStep const&, b2Vec2 const& target)
{
    // Half a period is taken off instead of setting the timer to zero, so an early or late catch
    // is made up in the next flight. With a period of 2, a touch at 1.05 leaves 0.05 and the next
    // flight takes 0.95 seconds.
    m_Timer -= 0.5f * m_Period;
    if (std::shared_ptr<Actor> const ball = GetOwner()) {
        Throw(ball->GetPosition(), target);
    }
}

void FrogSpecialBallBehaviour::PassOnTouch(b2Contact* contact, std::uint64_t frogId, std::uint64_t otherId,
                                           b2Vec2 const& target)
{
    if (frogId == 0 || frogId != otherId) {
        return;
    }
    // A touch can last several sub-steps; remembering the last frog queues one pass for it, and
    // the next has to come from the other frog.
    if (m_LastFrog != frogId) {
        m_LastFrog = frogId;
        m_Level->GetCollisionWorld()->AddPostStepCallback(
            DeferredCall(GetOwner(), this, [target](FrogSpecialBallBehaviour& ball, ZUtil::TimeStep const& step) {
                ball.PassTo(step, target);
            }));
    }
    // Box2D enables a contact again at every step, so this is repeated for each touch, even when
    // no new pass is queued.
    contact->SetEnabled(false);
}

// Inside the step: a frog's touch queues the pass and never collides.
void FrogSpecialBallBehaviour::OnPreSolve(bool side, b2Contact* contact)
{
    if (!m_Running) {
        return;
    }
    b2Fixture* const other = side ? contact->GetFixtureB() : contact->GetFixtureA();
    PhysicsObject const* const object = CollisionWorld::GetPhysicsObject(other->GetBody());
    if (object == nullptr) {
        return;
    }
    // At most one of the two calls acts, the one whose frog has the touching object's id; its
    // target is the other frog's catch point.
    PassOnTouch(contact, m_LeftFrogId, object->GetId(), m_RightCatch);
    PassOnTouch(contact, m_RightFrogId, object->GetId(), m_LeftCatch);
}

// Only solid contacts arrive: anything but a frog ends the game.
void FrogSpecialBallBehaviour::OnPostSolve(bool, b2Contact*)
{
    if (!m_Running) {
        return;
    }
    std::shared_ptr<EnemyJumperBehaviour> const left = m_LeftJumper.lock();
    std::shared_ptr<EnemyJumperBehaviour> const right = m_RightJumper.lock();
    if (left && right) {
        left->StopJumping();
        right->StopJumping();
    }
    // From here on OnPreSolve returns before it disables anything, so the ball collides with the
    // frogs like any other body.
    m_Running = false;
}

void FrogSpecialBallBehaviour::OnPostStep(ZUtil::TimeStep const& step) { m_Timer += step.GetDelta(); }

void FrogSpecialBallBehaviour::SaveState(SaveStateScope& scope)
{
    // Just the values that change during play are saved; the period, the frog ids and the catch
    // points come from OnStart.
    scope.Set(Keys::actv, m_Running);
    scope.Set(Keys::ltFg, m_LastFrog);
    scope.Set(Keys::timr, m_Timer);
}

void FrogSpecialBallBehaviour::RestoreState(SaveStateScope& scope)
{
    m_Running = scope.Get<bool>(Keys::actv);
    m_LastFrog = scope.Get<std::uint64_t>(Keys::ltFg);
    m_Timer = scope.Get<float>(Keys::timr);
}

} // namespace App
