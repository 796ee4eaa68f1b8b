/*
 * Moves a body at constant speed along a direction that changes only by mirroring its axes.
 * OnStart binds the physics behaviour and creates a detector that reports obstacles through a
 * callback. The callback runs inside the world step and changes only m_Direction; the next
 * pre-step turns that into a velocity. Speed and direction are kept apart, so a bounce cannot
 * change the speed.
 */
#include "game/behaviours/platforms/DiagonalBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/platforms/MoverDetector.h"
#include "game/behaviours/common/MoverHelpers.h"
#include "game/level/LevelTask.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

namespace App {

namespace Keys = ZUtil::Keys;

DiagonalBehaviour::DiagonalBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                     LevelTask* level)
    : Behaviour(id, data), m_Level(level)
{
}

DiagonalBehaviour::~DiagonalBehaviour() = default;

void DiagonalBehaviour::OnStart()
{
    std::shared_ptr<Actor> const actor = GetOwner();
    if (!actor) {
        return;
    }
    if (!FirstBehaviourOf<BasePhysicsBehaviour>(*actor)) {
        LogMissing(*this, *actor, "no physics behaviour; it stays in place");
        // Leaves before a detector exists, so later code has to allow for a null m_Detector.
        return;
    }
    Properties const& properties = GetProperties();
    float const moveX = CheckFinite(*this, actor.get(), "moveX", properties.GetFloat("moveX", -1.0f), -1.0f);
    float const moveY = CheckFinite(*this, actor.get(), "moveY", properties.GetFloat("moveY", -1.0f), -1.0f);
    // Only the ratio of moveX to moveY counts: 3 and 4 become (0.6, 0.8), which at speed 100 is 60
    // and 80 pixels per second.
    m_Direction = MoverHelpers::Normalised(b2Vec2(moveX, moveY));
    m_Speed = CheckFinite(*this, actor.get(), "speed", properties.GetFloat("speed", 100.0f), 100.0f);

    std::shared_ptr<BasePhysicsBehaviour> const physics = MoverHelpers::BindPhysics(*actor, *this);
    if (!physics) {
        LogMissing(*this, *actor, "its physics behaviour makes no body; it stays in place");
        return;
    }
    m_Physics = physics;
    // The handler holds a bare this, so a detector shared through GetDetector must not report hits
    // after this behaviour is gone.
    m_Detector = MoverDetector::Create(*m_Level, *physics, actor->GetPosition(),
                                       [this](b2Vec2 const& normal) { OnDetectorHit(normal); });
    m_LeftAnimation = NeededAnimation(*this, *actor, "left");
    m_RightAnimation = NeededAnimation(*this, *actor, "right");
}

void DiagonalBehaviour::SetPosition(b2Vec2 const& position)
{
    std::shared_ptr<Actor> const actor = GetOwner();
    if (!actor) {
        return;
    }
    actor->SetPosition(position);
    if (m_Detector) {
        // The detector has a body of its own; left behind, it would be dragged back by the joint
        // that ties it to the platform.
        m_Detector->Place(position, actor->GetAngle());
    }
}

void DiagonalBehaviour::OnPreStep(ZUtil::TimeStep const& step)
{
    std::shared_ptr<Actor> const actor = GetOwner();
    if (!actor) {
        return;
    }
    b2Body* const body = MoverHelpers::LiveBody(m_Physics);
    // On false neither the velocity nor the animation is set here for this sub-step.
    if (!MoverHelpers::BeginMoverStep(*actor, step, GetProperties(), m_Speed, m_FirstStepDone, body,
                                      m_Detector.get())) {
        return;
    }
    if (body != nullptr && body->GetType() != b2_staticBody) {
        // Set anew each sub-step, which applies a flipped direction and undoes any change a
        // collision made to the speed.
        body->SetLinearVelocity(CollisionWorld::MetresPerPixel * m_Speed * m_Direction);
    }
    actor->SetCurrentAnimation(m_Direction.x >= 0.0f ? m_RightAnimation : m_LeftAnimation);
}

// Inside the world step: each axis that points into the obstacle flips.
void DiagonalBehaviour::OnDetectorHit(b2Vec2 const& normal)
{
    // The normal points from the obstacle to the platform. Moving along (0.6, -0.8) onto a floor
    // with normal (0, 1) flips y alone and gives (0.6, 0.8). The sign test matters because a
    // contact can report in several steps: once the platform moves away, the same normal no longer
    // flips it back.
    if ((normal.x > 0.0f && m_Direction.x < 0.0f) || (normal.x < 0.0f && m_Direction.x > 0.0f)) {
        m_Direction.x = -m_Direction.x;
    }
    if ((normal.y > 0.0f && m_Direction.y < 0.0f) || (normal.y < 0.0f && m_Direction.y > 0.0f)) {
        m_Direction.y = -m_Direction.y;
    }
}

void DiagonalBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::dirn, m_Direction);
    scope.Set(Keys::sped, m_Speed);
    scope.Set(Keys::n1tck, m_FirstStepDone);
}

void DiagonalBehaviour::RestoreState(SaveStateScope& scope)
{
    // The velocity is not restored here; the next pre-step derives it from direction and speed.
    m_Direction = scope.Get<b2Vec2>(Keys::dirn);
    m_Speed = scope.Get<float>(Keys::sped);
    m_FirstStepDone = scope.Get<bool>(Keys::n1tck);
}

} // namespace App
