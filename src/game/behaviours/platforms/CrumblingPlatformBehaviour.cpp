/*
 * Runs a platform through a cycle of present, gone and present again. A contact with the player
 * only sets a flag during the world step; the post-step acts on it, plays the effects and switches
 * the platform off. Update then counts the timer down and brings the platform back. m_Intact and
 * m_Timer together hold the state: a negative timer means a finished countdown when the platform
 * is gone, and nothing when it is present.
 */
#include "game/behaviours/platforms/CrumblingPlatformBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/MathUtil.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"

#include <cmath>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {
// Only the sign matters: below zero, Update counts nothing down.
constexpr float PresentTimer = -5.0f;
constexpr float DefaultAwayTime = 3.0f;
} // namespace

CrumblingPlatformBehaviour::CrumblingPlatformBehaviour(std::uint64_t id,
                                                       std::shared_ptr<BehaviourData const> const& data,
                                                       LevelTask* level)
    : BoxPhysicsBehaviour(id, data, level)
{
}

b2BodyDef CrumblingPlatformBehaviour::CreateBodyDef()
{
    b2BodyDef def = MakeActorBodyDef();
    // Kinematic, so that neither gravity nor the weight of what lands on it moves the platform.
    def.type = b2_kinematicBody;
    return def;
}

b2Fixture* CrumblingPlatformBehaviour::CreateFixtures()
{
    b2Fixture* const fixture = BoxPhysicsBehaviour::CreateFixtures();
    PhysicsRect const& bounds = GetBounds();
    // The one-way edge is the top side of the bounds, from left to right, in metres. It needs the
    // fixture, so the base class has to make that first.
    m_Edge.SetEdge(fixture, CollisionWorld::MetresPerPixel * b2Vec2(bounds.left, bounds.top),
                   CollisionWorld::MetresPerPixel * b2Vec2(bounds.right, bounds.top));
    return fixture;
}

void CrumblingPlatformBehaviour::OnStart()
{
    BoxPhysicsBehaviour::OnStart();
    std::shared_ptr<Actor> const actor = GetOwner();
    if (!actor) {
        return;
    }
    m_OnAnimation = NeededAnimation(*this, *actor, "on");
    // Platforms at different places show the animation in different phases.
    // A clip without length has no phase to choose.
    if (m_OnAnimation && m_OnAnimation->GetEndTime() > 0.0f) {
        b2Vec2 const position = actor->GetPosition();
        // A platform at (100, 600) starts at (600 - 100) / 500 = 1 second, which a clip of 0.4
        // seconds wraps to 0.2.
        m_OnAnimation->SetTime(
            ZUtil::PositiveModulo((position.y - position.x) / 500.0f, m_OnAnimation->GetEndTime()));
    }
    // Comes after the animation is looked up, because Reappear hands it to the actor.
    Reappear();

    m_Effect = ResolveNamedBurst(*this, *actor, "effect", actor->GetZIndex(), false);
}

void CrumblingPlatformBehaviour::Reappear()
{
    m_Intact = true;
    if (std::shared_ptr<Actor> const actor = GetOwner()) {
        actor->SetVisible(true);
        actor->SetCurrentAnimation(m_OnAnimation);
    }
    SetPhysicsActive(true);
    m_Timer = PresentTimer;
}

void CrumblingPlatformBehaviour::Crumble()
{
    m_Intact = false;
    std::shared_ptr<Actor> const actor = GetOwner();
    if (actor) {
        actor->SetVisible(false);
    }
    SetPhysicsActive(false);
    float const away = actor ? actor->GetProperties().GetFloat("Time", DefaultAwayTime) : DefaultAwayTime;
    // An infinite time would never run out, so a value that is not finite gives the default. A
    // negative one brings the platform back at the next Update.
    m_Timer = std::isfinite(away) ? away : DefaultAwayTime;
}

void CrumblingPlatformBehaviour::OnBeginContact(bool side, b2Contact* contact) { m_Edge.BeginContact(side, contact); }

void CrumblingPlatformBehaviour::OnEndContact(bool side, b2Contact* contact) { m_Edge.EndContact(side, contact); }

// Box2D does not solve a contact that is disabled in pre-solve, so such a contact brings no
// OnPostSolve and does not crumble the platform.
void CrumblingPlatformBehaviour::OnPreSolve(bool side, b2Contact* contact) { m_Edge.PreSolve(side, contact); }

// Only solid contacts arrive here; only the player's count.
void CrumblingPlatformBehaviour::OnPostSolve(bool side, b2Contact* contact)
{
    // When side is true this platform is fixture A, so the other party is B.
    b2Fixture* const other = side ? contact->GetFixtureB() : contact->GetFixtureA();
    PhysicsObject* const object = CollisionWorld::GetPhysicsObject(other->GetBody());
    if (dynamic_cast<RuxPlayerBehaviour*>(object) != nullptr) {
        // Only noted here: Box2D locks the world during its step, and a body cannot be switched
        // off until the step is over. Several contacts in one step still make one burst.
        m_Touched = true;
    }
}

void CrumblingPlatformBehaviour::OnPostStep(ZUtil::TimeStep const& step)
{
    BoxPhysicsBehaviour::OnPostStep(step);
    if (!m_Touched) {
        return;
    }
    m_Touched = false;
    std::shared_ptr<Actor> const actor = GetOwner();
    if (actor) {
        actor->PlaySound("zebbinCloud", 1.0f, 1.0f);
        if (std::shared_ptr<ParticleEffect> const effect = m_Effect.lock()) {
            effect->SetPosition(actor->GetPosition());
            effect->Explode(0);
        }
    }
    Crumble();
}

void CrumblingPlatformBehaviour::Update(ZUtil::TimeStep const& ts)
{
    if (m_Timer >= 0.0f) {
        // Time 1 with steps of 0.5 runs 1, 0.5, 0, -0.5, and the Update after that calls Reappear;
        // the absence is a little longer than Time.
        m_Timer -= ts.GetDelta();
    } else if (!m_Intact) {
        Reappear();
    }
}

void CrumblingPlatformBehaviour::SaveState(SaveStateScope& scope)
{
    BoxPhysicsBehaviour::SaveState(scope);
    scope.Set(Keys::hit, m_Touched);
    scope.Set(Keys::on, m_Intact);
    scope.Set(Keys::cntr, m_Timer);
}

void CrumblingPlatformBehaviour::RestoreState(SaveStateScope& scope)
{
    BoxPhysicsBehaviour::RestoreState(scope);
    // A touch saved before its post-step still crumbles the platform after loading, and a
    // countdown goes on from the time that was left.
    m_Touched = scope.Get<bool>(Keys::hit);
    m_Intact = scope.Get<bool>(Keys::on);
    m_Timer = scope.Get<float>(Keys::cntr);
}

} // namespace App
