#include "game/physics/CollisionWorld.h"

#include "game/physics/PhysicsObject.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <utility>

namespace App {

CollisionWorld::CollisionWorld(LevelTask* level)
    : m_Level(level), m_World(std::make_unique<b2World>(MetresPerPixel * Gravity))
{
    m_World->SetContactListener(this);
}

CollisionWorld::~CollisionWorld()
{
    m_PostStepCallbacks.clear();
    // Objects that outlive the world must not destroy their freed bodies later.
    for (b2Body* body = m_World->GetBodyList(); body != nullptr; body = body->GetNext()) {
        PhysicsObject* object = GetPhysicsObject(body);
        if (object != nullptr && object->GetBody() == body) {
            object->DetachBody(body);
        }
    }
    m_World.reset();
}

PhysicsObject* CollisionWorld::GetPhysicsObject(b2Body* body)
{
    return reinterpret_cast<PhysicsObject*>(body->GetUserData().pointer);
}

b2Body* CollisionWorld::CreateBody(PhysicsObject* object, b2BodyDef const& def)
{
    b2Body* body = m_World->CreateBody(&def);
    body->GetUserData().pointer = reinterpret_cast<std::uintptr_t>(object);
    try {
        object->AttachBody(body);
    } catch (...) {
        // The object already owns a body: a second one would be stepped and
        // reported to it, and outlive it pointing at it.
        m_World->DestroyBody(body);
        throw;
    }
    return body;
}

void CollisionWorld::AddPostStepCallback(PostStepCallback const& callback) { m_PostStepCallbacks.push_back(callback); }

// Box2D lists the newest body first. The next body is taken before the visit,
// so a hook may destroy its own body.
template <typename Visit>
void CollisionWorld::ForEachPhysicsObject(Visit const& visit)
{
    b2Body* body = m_World->GetBodyList();
    while (body != nullptr) {
        b2Body* next = body->GetNext();
        if (PhysicsObject* object = GetPhysicsObject(body)) {
            visit(*object);
        }
        body = next;
    }
}

void CollisionWorld::Step(ZUtil::TimeStep const& frameStep)
{
    ZUtil::TimeStep const subStep(1, frameStep.GetRealDelta(), frameStep.GetStepDelta());
    for (int i = 0; i < frameStep.GetStepCount(); ++i) {
        SubStep(subStep);
    }
}

void CollisionWorld::SubStep(ZUtil::TimeStep const& subStep)
{
    ForEachPhysicsObject([&](PhysicsObject& object) { object.PreStep(subStep); });
    m_World->Step(subStep.GetStepDelta(), VelocityIterations, PositionIterations);
    m_World->ClearForces();
    // Cleared in a pass of its own: a post-step hook may push any body for the next step.
    ForEachPhysicsObject([](PhysicsObject& object) { object.ClearAppliedForces(); });
    ForEachPhysicsObject([&](PhysicsObject& object) { object.PostStep(subStep); });
    RunPostStepCallbacks(subStep);
}

void CollisionWorld::RunPostStepCallbacks(ZUtil::TimeStep const& subStep)
{
    std::vector<PostStepCallback> const queued = std::exchange(m_PostStepCallbacks, {});
    for (PostStepCallback const& callback : queued) {
        if (callback) {
            callback(subStep);
        }
    }
}

// Owners that are also objects or behaviours have save and restore members of
// the same name for their own state; the body's state is always the physics
// object's, hence the qualified calls.
void CollisionWorld::SaveState(SaveStateScope& scope)
{
    ForEachPhysicsObject([&](PhysicsObject& object) {
        SaveStateScope child = scope.GetChild(object.GetId());
        object.PhysicsObject::SaveState(child);
    });
}

void CollisionWorld::RestoreState(SaveStateScope& scope)
{
    ForEachPhysicsObject([&](PhysicsObject& object) {
        SaveStateScope child = scope.GetChild(object.GetId());
        if (child.Has(ZUtil::Keys::type)) {
            object.PhysicsObject::RestoreState(child);
        }
    });
}

// Fixture A's object hears first, told it is side A; then fixture B's.
template <typename Forward>
void CollisionWorld::ForwardContact(b2Contact* contact, Forward const& forward)
{
    PhysicsObject* const a = GetPhysicsObject(contact->GetFixtureA()->GetBody());
    PhysicsObject* const b = GetPhysicsObject(contact->GetFixtureB()->GetBody());
    if (a != nullptr) {
        forward(*a, true);
    }
    if (b != nullptr) {
        forward(*b, false);
    }
}

void CollisionWorld::BeginContact(b2Contact* contact)
{
    ForwardContact(contact, [contact](PhysicsObject& object, bool side) { object.BeginContact(side, contact); });
}

void CollisionWorld::EndContact(b2Contact* contact)
{
    ForwardContact(contact, [contact](PhysicsObject& object, bool side) { object.EndContact(side, contact); });
}

void CollisionWorld::PreSolve(b2Contact* contact, b2Manifold const*)
{
    ForwardContact(contact, [contact](PhysicsObject& object, bool side) { object.PreSolve(side, contact); });
}

void CollisionWorld::PostSolve(b2Contact* contact, b2ContactImpulse const*)
{
    ForwardContact(contact, [contact](PhysicsObject& object, bool side) { object.PostSolve(side, contact); });
}

} // namespace App
