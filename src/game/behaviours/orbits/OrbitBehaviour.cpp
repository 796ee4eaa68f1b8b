/*
 * Moves an actor around a circle, by steering its physics body from step to step. Start-up takes
 * the actor's position as the centre, reads the path and places the actor on it. Before each
 * physics step the elapsed time advances and gives a target point, and the body gets the velocity
 * that leads there. The path, the centre and the time fully determine that point, so these are
 * what is saved.
 */
#include "game/behaviours/orbits/OrbitBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/CollisionWorld.h"
#include "game/physics/PhysicsObject.h"

namespace App {

OrbitBehaviour::OrbitBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

void OrbitBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    if (std::shared_ptr<PhysicsObject> physics = FirstBehaviourOf<PhysicsObject>(*actor)) {
        physics->AddListener(this);
        m_Physics = physics;
    } else {
        // Its steps come from the body's pre-step; without one it never moves.
        LogMissing(*this, *actor, "no physics behaviour; it stays in place");
    }
    Properties const& properties = GetProperties();
    m_Path.radius = properties.GetFloat("radius", 100.0f);
    m_Path.period = properties.GetFloat("period", 1.0f);
    m_Path.startAngle = properties.GetFloat("startAngle", 0.0f);
    m_Path.CheckData(*this, *actor);
    // The centre must be read before PlaceOnOrbit moves the actor away from it.
    m_Centre = actor->GetPosition();
    m_Time = 0.0f;
    PlaceOnOrbit();
}

// The elapsed time is kept, so a changed orbit carries on from the current phase; Reset is what
// returns it to the start angle.
void OrbitBehaviour::SetOrbit(b2Vec2 const& centre, float radius, float period, float startAngle)
{
    m_Path.radius = radius;
    m_Path.period = period;
    m_Path.startAngle = startAngle;
    m_Centre = centre;
    PlaceOnOrbit();
}

void OrbitBehaviour::Reset()
{
    m_Time = 0.0f;
    PlaceOnOrbit();
}

void OrbitBehaviour::PlaceOnOrbit()
{
    if (std::shared_ptr<Actor> actor = GetOwner()) {
        actor->SetPosition(m_Path.PointAt(m_Centre, m_Time));
    }
}

void OrbitBehaviour::OnPreStep(ZUtil::TimeStep const& step)
{
    m_Time += step.GetDelta();
    b2Vec2 const target = m_Path.PointAt(m_Centre, m_Time);
    if (std::shared_ptr<PhysicsObject> physics = m_Physics.lock()) {
        b2Body* body = physics->GetBody();
        // Box2D does not move static bodies by velocity, so such a body stays where it was placed,
        // although the time has already advanced.
        if (body == nullptr || body->GetType() == b2_staticBody) {
            return;
        }
        float const k = step.GetInverseStepDelta();
        b2Vec2 const p = body->GetPosition();
        // The target is in pixels and the body in metres, hence the conversion. Dividing the
        // remaining distance by the step length lands the body on the target: 0.05 m in a step of
        // 1/60 s needs 3 m/s. Measuring from the body's real position corrects earlier drift.
        body->SetLinearVelocity(k * (CollisionWorld::MetresPerPixel * target - p));
    } else if (std::shared_ptr<Actor> actor = GetOwner()) {
        actor->SetPosition(target);
    }
}

void OrbitBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(ZUtil::Keys::rdus, m_Path.radius);
    scope.Set(ZUtil::Keys::perd, m_Path.period);
    scope.Set(ZUtil::Keys::sAng, m_Path.startAngle);
    scope.Set(ZUtil::Keys::cPnt, m_Centre);
    scope.Set(ZUtil::Keys::time, m_Time);
}

void OrbitBehaviour::RestoreState(SaveStateScope& scope)
{
    // No position is set here; the next pre-step steers a movable body from where it is to the
    // restored orbit point.
    m_Path.radius = scope.Get<float>(ZUtil::Keys::rdus);
    m_Path.period = scope.Get<float>(ZUtil::Keys::perd);
    m_Path.startAngle = scope.Get<float>(ZUtil::Keys::sAng);
    m_Centre = scope.Get<b2Vec2>(ZUtil::Keys::cPnt);
    m_Time = scope.Get<float>(ZUtil::Keys::time);
}

} // namespace App
