/*
 * Moves a platform along a straight segment by a clock, m_Time, from which phase, position and
 * direction of travel are all computed. OnStart creates the detector and passes the properties to
 * Configure, which sets the segment and the starting clock. Each OnPreStep gives the body the
 * velocity that takes it to the clock's point, swaps the animation after a turn and then advances
 * the clock. A detector hit during the world step rewrites the clock, and the following pre-step
 * picks up the new direction from it.
 */
#include "game/behaviours/platforms/OscillatingBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/MathUtil.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"
#include "game/behaviours/common/OwnerPhysics.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/platforms/MoverDetector.h"
#include "game/behaviours/common/MoverHelpers.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

namespace App {

namespace Keys = ZUtil::Keys;

OscillatingBehaviour::OscillatingBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                           LevelTask* level)
    : Behaviour(id, data), m_Level(level)
{
}

OscillatingBehaviour::~OscillatingBehaviour() = default;

void OscillatingBehaviour::OnStart()
{
    std::shared_ptr<Actor> const actor = GetOwner();
    std::shared_ptr<BasePhysicsBehaviour> const physics = OwnerPhysics(
        actor.get(), *this, *this, BodyNeed::WithBody, "no physics behaviour with a body; it stays in place");
    if (!physics) {
        return;
    }
    m_Physics = physics;
    m_Detector = MoverDetector::Create(*m_Level, *physics, actor->GetPosition(),
                                       [this](b2Vec2 const& normal) { OnDetectorHit(normal); });

    auto const read = [&](char const* key) { return WorldProperty(*this, actor.get(), key, 0.0f); };
    float const moveX = read("moveX");
    float const moveY = read("moveY");
    float const minMove = read("minMove");
    float const maxMove = read("maxMove");
    float const speed = read("speed");
    float const timeOffset = read("timeOffset");
    // Written as a negated comparison so that a NaN on either side also counts as a segment that
    // does not move.
    if (!(maxMove > minMove)) {
        LogDataFix(*this, actor.get(), "maxMove", "does not exceed \"minMove\"; the platform holds still");
    }
    Configure(actor->GetPosition(), b2Vec2(moveX, moveY), minMove, maxMove, speed, timeOffset);
}

// Guards the divisions by speed in Configure and OnDetectorHit: a true result means a segment with
// length and a speed above 0.
bool OscillatingBehaviour::Moves() const { return m_MaxMove > m_MinMove && m_Speed > 0.0f; }

// A segment without length has no period to wrap into: its phase stays 0.
float OscillatingBehaviour::Phase() const
{
    float const length = m_MaxMove - m_MinMove;
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    // One round trip covers 2L, with L the segment's length: phases up to L run forwards, those
    // above L run back.
    return ZUtil::PositiveModulo(m_Speed * m_Time, 2.0f * length);
}

b2Vec2 OscillatingBehaviour::TravelDirection() const
{
    // At a phase of exactly L the platform still counts as going forwards, which matches the fold
    // in GetPathPosition.
    return Phase() > m_MaxMove - m_MinMove ? -m_Direction : m_Direction;
}

b2Vec2 OscillatingBehaviour::GetPathPosition() const
{
    if (!Moves()) {
        std::shared_ptr<Actor> const actor = GetOwner();
        return actor ? actor->GetPosition() : m_Origin;
    }
    float const length = m_MaxMove - m_MinMove;
    float phase = Phase();
    // The way back is folded onto the way out. With minMove -50 and maxMove 150, L is 200: phase
    // 250 folds to 150, which is the point 100 pixels along the direction from the origin.
    if (phase > length) {
        phase = 2.0f * length - phase;
    }
    return m_Origin + (m_MinMove + phase) * m_Direction;
}

void OscillatingBehaviour::Configure(b2Vec2 const& origin, b2Vec2 const& move, float minMove, float maxMove,
                                     float speed, float timeOffset)
{
    std::shared_ptr<Actor> const actor = GetOwner();
    m_Origin = origin;
    m_Direction = MoverHelpers::Normalised(move);
    // The ends and the speed must be stored before the start is worked out, because Moves reads
    // these fields.
    m_MaxMove = maxMove;
    m_MinMove = minMove;
    m_Speed = speed;

    // The start puts the platform at the point of its segment nearest the origin.
    float start = 0.0f;
    // A segment wholly ahead of the origin starts at its minMove end, one wholly behind it at its
    // maxMove end, and one that spans it at the origin itself. With minMove -50, maxMove 150 and
    // speed 100 the start is 0.5 seconds: phase 50, offset 0.
    if (!Moves() || minMove > 0.0f) {
        start = 0.0f;
    } else if (maxMove < 0.0f) {
        start = (maxMove - minMove) / speed;
    } else {
        start = -minMove / speed;
    }
    m_Time = start + timeOffset;

    if (!actor) {
        return;
    }
    struct Pair {
        bool chosen;
        char const* forwards;
        char const* backwards;
    };
    // A component of a unit vector above 0.9 means within about 26 degrees of that axis, so at
    // most one row is chosen. A diagonal direction chooses none and leaves the animation pointers
    // as they were.
    Pair const pairs[] = {{m_Direction.x > 0.9f, "right", "left"},
                          {-m_Direction.x > 0.9f, "left", "right"},
                          {m_Direction.y > 0.9f, "up", "down"},
                          {-m_Direction.y > 0.9f, "down", "up"}};
    for (Pair const& pair : pairs) {
        if (pair.chosen) {
            m_ForwardAnimation = MoverHelpers::Animation(*actor, "forwards", pair.forwards);
            m_BackwardAnimation = MoverHelpers::Animation(*actor, "backwards", pair.backwards);
        }
    }
    // Recorded together with the clip shown, so that OnPreStep restarts an animation at a turn and
    // not at the first step.
    m_CurrentDirection = TravelDirection();
    ShowAnimationFor(*actor, m_CurrentDirection);
}

void OscillatingBehaviour::ShowAnimationFor(Actor& actor, b2Vec2 const& travel)
{
    // Exact comparison works here because TravelDirection returns either m_Direction itself or its
    // negation.
    std::shared_ptr<AnimationInstance> const& animation =
        travel == m_Direction ? m_ForwardAnimation : m_BackwardAnimation;
    if (animation) {
        animation->Restart();
        actor.SetCurrentAnimation(animation);
    }
}

void OscillatingBehaviour::Reset()
{
    std::shared_ptr<Actor> const actor = GetOwner();
    if (!actor) {
        return;
    }
    m_Time = m_MinMove <= 0.0f && m_MaxMove >= 0.0f && m_Speed > 0.0f ? -m_MinMove / m_Speed : 0.0f;
    b2Vec2 const position = GetPathPosition();
    actor->SetPosition(position);
    // The detector is a body of its own, so placing the actor does not place it; both get the same
    // position and angle.
    if (m_Detector) {
        m_Detector->Place(position, actor->GetAngle());
    }
}

void OscillatingBehaviour::OnPreStep(ZUtil::TimeStep const& step)
{
    std::shared_ptr<Actor> const actor = GetOwner();
    if (!actor) {
        return;
    }
    b2Body* const body = MoverHelpers::LiveBody(m_Physics);
    // When this returns false the step ends here: the velocity stays as it is and the clock does
    // not advance, so no part of the path is skipped.
    if (!MoverHelpers::BeginMoverStep(*actor, step, GetProperties(), m_Speed, m_FirstStepDone, body,
                                      m_Detector.get())) {
        return;
    }
    float const dt = step.GetDelta();
    // A step of no length would divide by zero, and Box2D ignores a velocity set on a static body.
    if (body != nullptr && body->GetType() != b2_staticBody && dt > 0.0f) {
        b2Vec2 const target = GetPathPosition();
        // Aims at the path's point itself instead of adding up speed, so an error left by one step
        // is made good in the next. The gap is taken in pixels: 2 pixels in 0.02 seconds give 100
        // pixels per second, converted to metres for Box2D.
        b2Vec2 const velocity =
            (1.0f / dt) * (target - CollisionWorld::PixelsPerMetre * body->GetPosition());
        body->SetLinearVelocity(CollisionWorld::MetresPerPixel * velocity);
    }
    b2Vec2 const travel = TravelDirection();
    // Catches both kinds of turn, the clock passing an end of the segment and a detector hit since
    // the last pre-step.
    if (travel != m_CurrentDirection) {
        ShowAnimationFor(*actor, travel);
        m_CurrentDirection = travel;
    }
    m_Time += dt;
}

// Inside the world step: only the clock changes. Mapping the phase p to 2L - p
// keeps the position and turns the direction of travel.
void OscillatingBehaviour::OnDetectorHit(b2Vec2 const& normal)
{
    if (!Moves()) {
        return;
    }
    // The normal points away from the obstacle, so a negative product means the platform is
    // heading into it. After the reversal the product is positive, and a second contact with the
    // same normal in the same step does not turn the platform back again.
    if (b2Dot(normal, TravelDirection()) < 0.0f) {
        // With L 100, speed 50 and clock 1 the phase is 50, going forwards. The clock becomes 3,
        // the phase 150, which folds to the same point going back.
        m_Time = 2.0f * (m_MaxMove - m_MinMove) / m_Speed - m_Time;
    }
}

void OscillatingBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::sPos, m_Origin);
    scope.Set(Keys::dirn, m_Direction);
    scope.Set(Keys::oldD, m_CurrentDirection);
    scope.Set(Keys::sped, m_Speed);
    scope.Set(Keys::up_mov, m_MaxMove);
    scope.Set(Keys::us_mov, m_MinMove);
    scope.Set(Keys::time, m_Time);
    scope.Set(Keys::n1tck, m_FirstStepDone);
}

// Reads back each key that SaveState writes, into the same field; the two lists must change
// together.
void OscillatingBehaviour::RestoreState(SaveStateScope& scope)
{
    m_Origin = scope.Get<b2Vec2>(Keys::sPos);
    m_Direction = scope.Get<b2Vec2>(Keys::dirn);
    m_CurrentDirection = scope.Get<b2Vec2>(Keys::oldD);
    m_Speed = scope.Get<float>(Keys::sped);
    m_MaxMove = scope.Get<float>(Keys::up_mov);
    m_MinMove = scope.Get<float>(Keys::us_mov);
    m_Time = scope.Get<float>(Keys::time);
    m_FirstStepDone = scope.Get<bool>(Keys::n1tck);
}

} // namespace App
