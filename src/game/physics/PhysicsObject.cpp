#include "game/physics/PhysicsObject.h"

#include "game/physics/PhysicsObjectEventListener.h"
#include "util/Exceptions.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <algorithm>

namespace App {

namespace Keys = ZUtil::Keys;

PhysicsObject::PhysicsObject(std::uint64_t id) : m_Id(id) {}

PhysicsObject::~PhysicsObject()
{
    // Listeners stay listed while the body goes: Box2D ends its contacts now,
    // and they hear those end-contacts without calling back into us later.
    for (PhysicsObjectEventListener* listener : m_Listeners) {
        listener->ClearSource();
    }
    if (m_Body != nullptr) {
        m_Body->GetWorld()->DestroyBody(m_Body);
    }
    m_Body = nullptr;
    m_Listeners.clear();
}

void PhysicsObject::AttachBody(b2Body* body)
{
    if (m_Body != nullptr) {
        throw ZUtil::InvalidOperationException("A PhysicsObject can have only one body.");
    }
    m_Body = body;
}

void PhysicsObject::DetachBody(b2Body* body)
{
    if (m_Body == nullptr || m_Body != body) {
        throw ZUtil::InvalidOperationException("Detached body does not match previously attached body.");
    }
    // A body left behind must not lead the world's events back to this object.
    if (body->GetUserData().pointer == reinterpret_cast<std::uintptr_t>(this)) {
        body->GetUserData().pointer = 0;
    }
    m_Body = nullptr;
    m_AppliedForce.SetZero();
    m_AppliedTorque = 0.0f;
}

void PhysicsObject::AddListener(PhysicsObjectEventListener* listener)
{
    // Refuses a listener that already has a source before listing it, so a
    // failed registration leaves the list as it was.
    listener->SetSource(this);
    m_Listeners.push_back(listener);
}

void PhysicsObject::RemoveListener(PhysicsObjectEventListener* listener)
{
    std::erase(m_Listeners, listener);
    // A listener that kept us as its source after leaving the list would call
    // back into us from its destructor even after we are gone.
    if (listener != nullptr && listener->GetSource() == this) {
        listener->ClearSource();
    }
}

void PhysicsObject::SaveState(SaveStateScope& scope)
{
    if (m_Body == nullptr) {
        throw ZUtil::SerializationException();
    }
    scope.Set(Keys::type, static_cast<int>(m_Body->GetType()));
    scope.Set(Keys::actd, m_Body->IsEnabled());
    scope.Set(Keys::pos, m_Body->GetPosition());
    scope.Set(Keys::angl, m_Body->GetAngle());
    scope.Set(Keys::lVel, m_Body->GetLinearVelocity());
    scope.Set(Keys::aVel, m_Body->GetAngularVelocity());
    scope.Set(Keys::grvt, m_Body->GetGravityScale());
    scope.Set(Keys::forc, m_AppliedForce);
    scope.Set(Keys::torq, m_AppliedTorque);
}

void PhysicsObject::RestoreState(SaveStateScope& scope)
{
    if (m_Body == nullptr) {
        throw ZUtil::SerializationException();
    }
    auto const type = static_cast<b2BodyType>(scope.Get<int>(Keys::type));
    if (type != m_Body->GetType()) {
        // Box2D drops a body's accumulated force when its type changes.
        m_Body->SetType(type);
        m_AppliedForce.SetZero();
        m_AppliedTorque = 0.0f;
    }
    m_Body->SetEnabled(scope.Get<bool>(Keys::actd));
    m_Body->SetTransform(scope.Get<b2Vec2>(Keys::pos), scope.Get<float>(Keys::angl));
    m_Body->SetLinearVelocity(scope.Get<b2Vec2>(Keys::lVel));
    m_Body->SetAngularVelocity(scope.Get<float>(Keys::aVel));
    m_Body->SetGravityScale(scope.Get<float>(Keys::grvt));
    auto const force = scope.Get<b2Vec2>(Keys::forc);
    auto const torque = scope.Get<float>(Keys::torq);
    if (m_Body->GetType() == b2_dynamicBody) {
        m_Body->SetAwake(true);
        ReplaceAppliedForces(force, torque);
    }
}

// Box2D can only add to a body's force: adding the difference from what the
// record says it holds leaves it holding exactly the saved force.
void PhysicsObject::ReplaceAppliedForces(b2Vec2 const& force, float torque)
{
    m_Body->ApplyForceToCenter(force - m_AppliedForce, false);
    m_Body->ApplyTorque(torque - m_AppliedTorque, false);
    m_AppliedForce = force;
    m_AppliedTorque = torque;
}

// Mirrors b2Body: only an awake dynamic body (or one the call wakes) accumulates.
bool PhysicsObject::AccumulatesForce(bool wake) const
{
    return m_Body != nullptr && m_Body->GetType() == b2_dynamicBody && (wake || m_Body->IsAwake());
}

void PhysicsObject::ApplyForce(b2Vec2 const& force, b2Vec2 const& point, bool wake)
{
    if (!AccumulatesForce(wake)) {
        return;
    }
    m_AppliedTorque += b2Cross(point - m_Body->GetWorldCenter(), force);
    m_AppliedForce += force;
    m_Body->ApplyForce(force, point, wake);
}

void PhysicsObject::ApplyForceToCenter(b2Vec2 const& force, bool wake)
{
    if (!AccumulatesForce(wake)) {
        return;
    }
    m_AppliedForce += force;
    m_Body->ApplyForceToCenter(force, wake);
}

void PhysicsObject::ApplyTorque(float torque, bool wake)
{
    if (!AccumulatesForce(wake)) {
        return;
    }
    m_AppliedTorque += torque;
    m_Body->ApplyTorque(torque, wake);
}

void PhysicsObject::ClearAppliedForces()
{
    m_AppliedForce.SetZero();
    m_AppliedTorque = 0.0f;
}

// Walks the list by index: a listener added by a handler is heard too, and a
// removal cannot run the walk off the end.
template <typename Event>
void PhysicsObject::Dispatch(Event const& event)
{
    for (std::size_t i = 0; i < m_Listeners.size(); ++i) {
        event(*m_Listeners[i]);
    }
}

void PhysicsObject::PreStep(ZUtil::TimeStep const& step)
{
    OnPreStep(step);
    Dispatch([&](PhysicsObjectEventListener& listener) { listener.OnPreStep(step); });
}

void PhysicsObject::PostStep(ZUtil::TimeStep const& step)
{
    OnPostStep(step);
    Dispatch([&](PhysicsObjectEventListener& listener) { listener.OnPostStep(step); });
}

void PhysicsObject::BeginContact(bool side, b2Contact* contact)
{
    OnBeginContact(side, contact);
    Dispatch([&](PhysicsObjectEventListener& listener) { listener.OnBeginContact(side, contact); });
}

void PhysicsObject::EndContact(bool side, b2Contact* contact)
{
    OnEndContact(side, contact);
    Dispatch([&](PhysicsObjectEventListener& listener) { listener.OnEndContact(side, contact); });
}

void PhysicsObject::PreSolve(bool side, b2Contact* contact)
{
    OnPreSolve(side, contact);
    Dispatch([&](PhysicsObjectEventListener& listener) { listener.OnPreSolve(side, contact); });
}

void PhysicsObject::PostSolve(bool side, b2Contact* contact)
{
    OnPostSolve(side, contact);
    Dispatch([&](PhysicsObjectEventListener& listener) { listener.OnPostSolve(side, contact); });
}

void PhysicsObject::OnPreStep(ZUtil::TimeStep const&) {}
void PhysicsObject::OnPostStep(ZUtil::TimeStep const&) {}
void PhysicsObject::OnBeginContact(bool, b2Contact*) {}
void PhysicsObject::OnEndContact(bool, b2Contact*) {}
void PhysicsObject::OnPreSolve(bool, b2Contact*) {}
void PhysicsObject::OnPostSolve(bool, b2Contact*) {}

} // namespace App
